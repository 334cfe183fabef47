// __DecryptQZL: an enciphered model file back to plain XML.
#include <algorithm>

#include "common/file_name.h"
#include "export/commands.h"
#include "host/aced.h"
#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
#include "win/afx.h"
#include "win/filedialog.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {
// The deciphered text is the document's xml form, whose declaration names
// no encoding; the file is written in the ANSI code page, so it says so.
CString DeclareAnsiEncoding(CString text) {
  text.Replace(L"\r\n", L"\n");  // the text-mode file puts CR LF back
  const wchar_t* decl = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  if (text.Left(5) != L"<?xml") return CString(decl) + L"\n" + text;
  int end = text.Find(L"?>");
  if (end < 0) return text;
  return CString(decl) + text.Mid(end + 2);
}
}  // namespace

void __DecryptQZL() {
  CFileDialog dialog(TRUE, L"qzl", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"支持文件(*.xml,*.qzl)|*.xml;*.qzl||", acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  CString output = WithFileExtension(path, L".xml");
  // A file that already bears the plain name is told by its content: plain
  // XML is not converted onto itself; a cipher text goes beside it, since
  // the output never replaces the file it is read from.
  const bool sameName = win::IsSameFile(output.str(), path.str()) || output.CompareNoCase(path) == 0;
  CString xml;
  switch (ReadModelFile(path, xml)) {
    case QzlForm::Unreadable:
      acutPrintf(L"\n无法打开文件 %s!", path.GetString());
      return;
    case QzlForm::Invalid:
      ReportInvalidModelFile(path);
      return;
    case QzlForm::PlainXml:  // written as plain XML: the same bytes under the new name
      if (sameName) {
        acutPrintf(L"\n%s 已是XML文件，不能转换为它自身!", path.GetString());
        return;
      }
      if (!CopyFileW(path, output, FALSE)) acutPrintf(L"\n无法写入文件 %s!", output.GetString());
      return;
    case QzlForm::Cipher:
      if (!IsWellFormedXml(xml)) {  // damaged: writing what it deciphers to would pass for a model file
        ReportInvalidModelFile(path);
        return;
      }
      if (sameName) output = path + L".xml";
      if (!WriteModelFileText(output, DeclareAnsiEncoding(xml))) acutPrintf(L"\n无法写入文件 %s!", output.GetString());
      return;
  }
}
