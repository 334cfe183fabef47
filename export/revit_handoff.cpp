// The Revit hand-off: the add-in manifest in Revit 2013's common add-ins
// folder before the project export, then the exported file handed over,
// the template model copied when the project has no model yet, and the
// model opened.
#include "common/file_name.h"
#include "common/support.h"
#include "export/revit_handoff.h"
#include "kernel/settings.h"
#include "modelfile/model_document.h"
#include "utility/project.h"
#include "win/filefind.h"
#include "win/path.h"
#include "win/shell.h"
#include "win/shlobj.h"
#include "win/wnd.h"

namespace {
CString CommonAppDataFolder() {
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_APPDATA, &list) != S_OK) return CString();
  wchar_t path[MAX_PATH] = L"";
  const BOOL found = SHGetPathFromIDListW(list, path);
  CoTaskMemFree(list);
  return found ? CString(path) : CString();
}

CString ManifestText() {
  const CString id = kernel::Setting(L"Revit", L"AddInId", L"6F1D3C2A-8B47-4E95-A0C3-5D27E914B68F").c_str();
  const CString vendor = kernel::Setting(L"Revit", L"VendorDescription", L"岚峤软件").c_str();
  CString text = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
  text += L"<RevitAddIns>\n";
  text += L"<AddIn Type=\"Application\">\n";
  text += L"<Name>导入岚峤建筑</Name>\n";
  text += L"<Assembly>" + GetSupportFolder() + L"QuorlenImport.dll</Assembly>\n";
  text += L"<AddInId>" + id + L"</AddInId>\n";
  text += L"<FullClassName>QuorlenImport.QzApp</FullClassName>\n";
  text += L"<VendorId>ADSK</VendorId>\n";
  text += L"<VendorDescription>" + vendor + L"</VendorDescription>\n";
  text += L"</AddIn>\n";
  text += L"</RevitAddIns>\n";
  return text;
}

// The project's Revit model: the project file with ".rvt".
CString RevitModelPath() { return WithFileExtension(g_project.GetFileFullName(), L".rvt"); }
}  // namespace

bool WriteRevitAddinManifest() {
  const CString folder = CommonAppDataFolder() + L"\\Autodesk\\Revit\\Addins\\2013";
  CFileFind find;
  const bool there = find.FindFile(folder) && find.IsDirectory();
  find.Close();
  if (!there) return false;
  return WriteModelFileText(folder + L"\\QuorlenImport.addin", ManifestText());
}

void HandOffToRevit(const CString& path) {
  const CString support = GetSupportFolder();
  // Failed copies are not reported: Revit shows what it finds.
  CopyFileW(path, support + L"revit.xml", FALSE);
  const CString model = RevitModelPath();
  // The template only starts a model that is not there yet: an existing
  // one is the user's work and is opened as it is.
  CopyFileW(support + L"Quorlen.rvt", model, TRUE);
  ShellExecuteW(nullptr, L"open", model, nullptr, nullptr, SW_SHOWNORMAL);
}
