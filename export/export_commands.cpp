// The ways into the model export: TGetXml and TToRevit (a pick, the whole
// drawing, or the project through the export dialog), TGetPrjXml (the
// open project, no dialog) and the drawing-level function IExportXml.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/file_name.h"
#include "common/resource_scope.h"
#include "export/commands.h"
#include "export/export_commands.h"
#include "export/cable_lay.h"
#include "export/revit_handoff.h"
#include "export/viewer.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/dbents.h"
#include "kernel/selection.h"
#include "modelfile/model_document.h"
#include "modelfile/model_names.h"
#include "modelfile/model_stream.h"
#include "modelfile/post_process.h"
#include "modelfile/qzl_cipher.h"
#include "utility/project.h"
#include "win/afx.h"
#include "win/format.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/shell.h"
#include "win/wnd.h"
#include "win/wstr.h"

namespace {
// Turns entities picked in the drawing, or the floors of the open project, into one model file.
// The selection route builds the whole document in memory and then asks where to put it. The
// project route first sorts the floor items into maps, then reads one drawing after another and
// streams each collection to the file. Both take a dialog object even when no dialog is shown,
// because it carries the configuration, the mode flags and the output name. The project writer
// does not load the configuration itself: its callers must do so first.
const wchar_t kFloorGroup[] = L"楼层";

// The selection writer's output file, remembered while the module is loaded.
CString& LastSelectionPath() {
  static CString path = L"d:\\导出模型.qzl";
  return path;
}


std::vector<ModelFloor> FloorTable(const std::map<int, double>& heights, const std::map<int, int>& collections) {
  const std::map<int, double> elevations = CalcFloorElevations(heights);
  std::vector<ModelFloor> floors;
  for (const auto& [number, height] : heights) {
    ModelFloor f;
    f.number = number;
    f.height = height;
    f.elevation = elevations.at(number);
    // A floor number without a collection is listed with 0 instead of being left out.
    auto c = collections.find(number);
    f.collection = c == collections.end() ? 0 : c->second;
    floors.push_back(f);
  }
  return floors;
}

// Any entity type.
resbuf AnyEntityFilter() {
  // Zero initialisation also leaves the link to the next buffer null, which ends the filter list
  // after this one condition.
  resbuf filter{};
  filter.restype = 0;
  filter.resval.rstring = const_cast<wchar_t*>(L"*");
  return filter;
}

// Shared by the two pick commands. Cancelling ends the command, an empty answer or an error opens
// the project dialog, the keyword selects the whole drawing, and a normal pick goes straight to
// the selection writer.
void RunGetXml(bool revit) {
  TModuleResourceScope resources;
  TPickEntSet picks;
  resbuf filter = AnyEntityFilter();
  CString keyword;
  const int rc = SelectEntities(L"\n请选择实体[全图（A）]<选择工程>:", picks, &filter, L"A", &keyword);
  if (rc == RTCAN) return;
  CQZ2QzlDlg dialog;
  if (revit) dialog.m_nRevit = 1;
  if (rc == RTNONE || rc == RTERROR) {
    dialog.DoModal();
    return;
  }
  if (rc == RTKWORD) picks.Get(L"X", &filter);
  ExportSelectionXml(dialog, picks);
}

// One key of the project's floor table (a floor-number text).
struct FloorKey {
  CString drawing;
  // Position among the floor items, from 1; it doubles as the number of the collection written for
  // this drawing.
  int ordinal = 0;
  double height = 0.0;
  // Set for region floors alone; its absence makes the project writer walk the whole model space.
  // The base point then stays at the origin, so nothing is shifted.
  std::optional<std::pair<AcGePoint3d, AcGePoint3d>> corners;
  AcGePoint3d base;
};
}  // namespace

// ---- the dialog ----

BEGIN_MESSAGE_MAP(CQZ2QzlDlg, CQZExportDlg)
ON_BN_CLICKED(1028, OnExport)
END_MESSAGE_MAP()

CQZ2QzlDlg::CQZ2QzlDlg(CWnd* parent) : CQZExportDlg(parent) { m_strTitle = L"岚峤模型导出到QZL"; }

CQZ2QzlDlg::~CQZ2QzlDlg() = default;

BOOL CQZ2QzlDlg::OnInitDialog() {
  CQZExportDlg::OnInitDialog();
  LoadGetXmlConfig(m_config);
  // Tells the project writer that there is a window to close once the file is written.
  m_bShown = true;
  return TRUE;
}

void CQZ2QzlDlg::OnExport() { ExportProjectXml(*this); }

// ---- the writers ----

std::map<int, double> CalcFloorElevations(const std::map<int, double>& heights) {
  std::map<int, double> elevations;
  for (const auto& [n, height] : heights) {
    double sum = 0.0;
    if (n > 0) {
      // With heights 3000 for floor 1 and 3200 for floor 2, floor 3 starts at 6200 and floor 1 at
      // 0. The walk relies on the map being sorted by floor number.
      for (auto it = heights.lower_bound(1); it != heights.end() && it->first < n; ++it) sum += it->second;
    } else if (n < 0) {
      // Below ground the floor's own height counts too: with 3500 for floor -2 and 4000 for floor
      // -1, floor -1 lies at -4000 and floor -2 at -7500.
      for (auto it = heights.lower_bound(n); it != heights.end() && it->first <= -1; ++it) sum -= it->second;
    }
    elevations[n] = sum;
  }
  return elevations;
}

// An output that is one of the export's inputs (the project file, a floor
// drawing, the drawing being exported) would be overwritten with the model:
// refused, with a message.
static bool RefusedAsOutput(const CString& path) {
  CString input = g_project.FindInput(path);
  const wchar_t* current = nullptr;
  if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) db->getFilename(current);
  if (input.IsEmpty() && current && *current && win::IsSameFile(path.str(), current)) input = current;
  // With no project open, the project of the drawing being exported is
  // one of its inputs all the same: told by its floors naming the drawing.
  if (input.IsEmpty() && current && *current && !g_project.Is(path)) {
    constexpr std::uintmax_t kProjectFileMax = 4u << 20;  // larger: no project file
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(win::MapPath(path.str()), ec);
    TProject named;
    if (!ec && size <= kProjectFileMax && named.Load(path) && !named.FindInput(current).IsEmpty()) input = path;
  }
  if (input.IsEmpty()) return false;
  acutPrintf(L"\n%s 是导出要读取的文件，不能作为导出目标。", input.GetString());
  return true;
}

// A file there that is not a model file by its content (a drawing, a
// project, any other) is replaced only when the user says so.
static bool ReplacingConfirmed(const CString& path) {
  if (!win::FileExists(path.str())) return true;
  CString xml;
  const QzlForm form = ReadModelFile(path, xml);
  bool model = false;
  if (form == QzlForm::Cipher) {
    model = xml.Left(4096).Find(kXmlRoot) >= 0;
  } else if (form == QzlForm::PlainXml) {
    std::string head;
    model = win::ReadFileHead(path.str(), 4096, head) && head.find("<Quorlen_obj_data") != std::string::npos;
  }
  if (model) return true;
  if (AfxMessageBox(win::Format(L"%s 不是模型文件。\n要替换它吗？", path.GetString()).c_str(), MB_YESNO) == IDYES)
    return true;
  acutPrintf(L"\n%s 未被替换, 模型未导出。", path.GetString());
  return false;
}

// The project writer calls this twice, once to check the target and once to open it, so the result
// must depend on nothing that changes between the two calls.
void GetExportFileName(const CQZ2QzlDlg& dialog, CString& path) {
  if (!dialog.m_strOutputName.IsEmpty()) {
    path = dialog.m_strOutputName;
    return;
  }
  path = WithFileExtension(g_project.GetFileFullName(), L".qzl");
}

void ExportSelectionXml(CQZ2QzlDlg& dialog, TPickEntSet& picks) {
  LoadGetXmlConfig(dialog.m_config);
  const std::map<int, double> heights{{1, 3000.0}};
  const std::map<int, int> collections{{1, 1}};
  const CString head = XmlDocumentHead(L"11") + XmlFloorTable(FloorTable(heights, collections)) +
                       XmlEntityTableStart(false);
  // The collection is written as it is produced, before the output is
  // asked for: its temporary files are made in the temporary folder.
  wchar_t temp[MAX_PATH] = L"";
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  TModelFileStream stream(CString(length > 0 && length < MAX_PATH ? temp : L"") + L"qzexport.qzl");
  stream.WholeWhenNotPlain();
  stream.Open();  // when it cannot, Finish says so
  stream.BeginCollection();
  {
    CString start = XmlCollectionStart(1, false);
    stream.Append(start);
  }
  TContentCategories buffers;
  InitContentCategories(buffers);
  buffers.StreamFirst([&stream](CString& part) { stream.Append(part); });

  ads_point picked;
  AcGePoint3d alignment(0, 0, 0);
  if (acedGetPoint(nullptr, L"\n请选择楼层对齐点<坐标原点>: ", picked) == RTNORM)
    alignment.set(picked[0], picked[1], picked[2]);
  WriteSelectionXml(dialog, picks, buffers, alignment);

  CString section = kDxfCableLay;
  if (FindConfigCategory(dialog.m_config, section)) {
    CString cables;
    GetCableLayXml(cables, picks);
    if (!cables.IsEmpty()) buffers.Set(section, buffers.Get(section) + cables + L"\n");
  }
  TakeContentCategories(buffers, [&stream](CString& text) { stream.Append(text); });
  {
    CString end = XmlCollectionEnd();
    stream.Append(end);
  }
  stream.EndCollection();

  resbuf answer{};
  if (acedGetFileD(L"请指定导出文件目录及名称:", LastSelectionPath(), L"qzl", 33, &answer) != RTNORM) return;
  if (answer.restype != RTSTR || !answer.resval.rstring) return;
  const CString path = answer.resval.rstring;
  std::free(answer.resval.rstring);
  if (path.IsEmpty()) return;
  LastSelectionPath() = path;
  if (RefusedAsOutput(path) || !ReplacingConfirmed(path)) return;

  stream.WriteTo(path);
  switch (stream.Finish(head, XmlDocumentEnd())) {
    case ModelFileResult::NotWritten:
      acutPrintf(L"\n无法创建文件 %s, XML文件创建失败!", path.GetString());
      return;
    case ModelFileResult::NotProcessed:
      return;  // it said why; the file is not what was asked for
    case ModelFileResult::Written:
      break;
  }
  const CString folder = path.Left(LastPathSeparator(path) + 1);
  ShellExecuteW(nullptr, L"open", folder.IsEmpty() ? L"." : folder.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  if (dialog.m_bShowResultDlg) ShowOpenXmlDialog(path);
}

ProjectExportResult ExportProjectXml(CQZ2QzlDlg& dialog) {
  if (dialog.m_nRevit && !WriteRevitAddinManifest()) {
    AfxMessageBox(L"没检测到Revit2013版本");
    return ProjectExportResult::Failed;
  }
  const TProjectGroup* group = g_project.GetGroup(kFloorGroup);
  if (!group) {
    acutPrintf(L"\n工程没有可导出的楼层, XML文件未创建!");
    return ProjectExportResult::Failed;
  }
  {
    CString output;
    GetExportFileName(dialog, output);
    if (RefusedAsOutput(output)) return ProjectExportResult::Failed;
  }

  // Keys in text order; for each key and each floor number the first
  // floor item that names it wins.
  std::map<CString, FloorKey> keys;
  std::map<int, double> heights;
  std::map<int, int> collections;
  std::vector<CString> dropped;  // items whose numbers are unreadable or defined before
  int ordinal = 0;
  for (int i = 0; i < group->GetCount(); ++i) {
    const auto* floor = dynamic_cast<const TProjectFloor*>(group->GetItem(i));
    if (!floor) continue;
    ++ordinal;
    FloorKey key;
    key.drawing = g_project.GetDwgFullName(floor->GetName());
    key.ordinal = ordinal;
    key.height = floor->GetHeight();
    if (floor->IsRegion()) {
      key.corners.emplace(floor->GetCorner1(), floor->GetCorner2());
      key.base = floor->GetBasePoint();
    }
    std::vector<int> numbers;
    if (!floor->GetLayerIndexList(numbers)) {  // no floor would name its collection
      acutPrintf(L"\n楼层 %s 的层号无法识别, 该楼层未导出。", floor->GetLayerNo().GetString());
      dropped.push_back(floor->GetLayerNo());
      continue;
    }
    keys.emplace(floor->GetLayerNo(), key);
    CString taken;  // numbers an earlier item already defines
    for (int n : numbers) {
      const bool added = heights.emplace(n, floor->GetHeight()).second;
      collections.emplace(n, ordinal);
      if (!added) taken.AppendFormat(taken.IsEmpty() ? L"%d" : L"，%d", n);
    }
    if (!taken.IsEmpty()) {
      acutPrintf(L"\n楼层 %s 的层号 %s 与前面的楼层重复, 重复的层未按该楼层导出。", floor->GetLayerNo().GetString(),
                 taken.GetString());
      dropped.push_back(floor->GetLayerNo());
    }
  }
  if (heights.empty()) {
    acutPrintf(L"\n工程没有可导出的楼层, XML文件未创建!");
    return ProjectExportResult::Failed;
  }
  dialog.m_bSingleFloor = heights.size() == 1;
  dialog.m_axesOnce = true;  // every floor's axes go into one collection
  dialog.m_axesWritten.clear();

  CString name;
  g_project.GetProjectName(name);
  name = CString(win::ToLower(name.str()));
  if (int dot = name.Find(L'.'); dot >= 0) name = name.Left(dot);

  CString path;
  GetExportFileName(dialog, path);
  // Enciphered whatever the name, as every writer does (unless qrn.ini
  // asks for plain XML); readers tell the forms apart by content. Each
  // floor's collection is written as it is produced; the floor table,
  // which names the axis-grid collection, once the floors are done.
  TModelFileStream stream(path);
  stream.Open();  // when it cannot, Finish says so after the walk
  CString head = XmlDocumentHead(name) + XmlFloorTable(FloorTable(heights, collections)) + XmlEntityTableStart(true);
  CString axisGrid;
  std::vector<CString> unread;
  int largest = 0;
  acedSetStatusBarProgressMeter(L"正在导出...", 0, static_cast<int>(keys.size()));
  int step = 0;
  for (const auto& [text, key] : keys) {
    acedSetStatusBarProgressMeterPos(++step);
    largest = std::max(largest, key.ordinal);
    auto side = std::make_unique<AcDbDatabase>(false, true);
    if (side->readDwgFile(key.drawing, _SH_DENYNO, false, nullptr) != Acad::eOk) {
      acutPrintf(L"\n楼层 %s 的图纸 %s 无法读取, 该楼层未导出。", text.GetString(), key.drawing.GetString());
      unread.push_back(text);
      continue;
    }
    stream.BeginCollection();
    CString start = XmlCollectionStart(key.ordinal, true);
    stream.Append(start);
    {
      TContentCategories buffers;
      InitContentCategories(buffers);
      buffers.StreamFirst([&stream](CString& part) { stream.Append(part); });
      const int cut = LastPathSeparator(key.drawing);
      const CString folder = key.drawing.Left(cut + 1);
      const CString fileName = key.drawing.Mid(cut + 1);
      const TTransformStack stack{AcGeMatrix3d::translation(AcGeVector3d(-key.base.x, -key.base.y, 0.0))};
      if (!key.corners) {
        WriteModelSpaceXml(dialog, side.get(), stack, folder, buffers, fileName, key.height);
      } else {
        const AcGeMatrix3d composite = ComposeTransforms(stack);
        AcGePoint3d corner1 = key.corners->first, corner2 = key.corners->second;
        corner1.transformBy(composite);
        corner2.transformBy(composite);
        WriteModelSpaceRegionXml(dialog, side.get(), stack, folder, corner1, corner2, buffers, fileName, key.height);
      }
      side.reset();
      TakeContentCategories(buffers, [&stream](CString& text) { stream.Append(text); }, &axisGrid);
    }
    CString end = XmlCollectionEnd();
    stream.Append(end);
    stream.EndCollection();
  }
  const bool hasAxisGrid = !axisGrid.IsEmpty();
  if (hasAxisGrid) {
    CString collection = XmlCollectionStart(largest + 1, true) + axisGrid + XmlCollectionEnd();
    axisGrid.Empty();
    stream.AddCollection(collection);
  }
  if (hasAxisGrid) InsertAxisGridIndex(head, largest + 1);
  const ModelFileResult written = stream.Finish(head, XmlDocumentEnd());
  if (written == ModelFileResult::NotWritten) {
    acedRestoreStatusBar();
    acutPrintf(L"\nXML文件创建失败!'");
    return ProjectExportResult::Failed;
  }
  if (dialog.m_bShown) dialog.OnOK();
  acedRestoreStatusBar();
  if (written == ModelFileResult::NotProcessed) return ProjectExportResult::Failed;  // it said why

  if (!unread.empty()) {
    CString list;
    for (const CString& text : unread) list += (list.IsEmpty() ? L"" : L"，") + text;
    acutPrintf(L"\nXML文件 %s 不完整: 楼层 %s 的图纸无法读取, 其实体未导出!", path.GetString(), list.GetString());
  }
  if (!dropped.empty()) {
    CString list;
    for (const CString& text : dropped) list += (list.IsEmpty() ? L"" : L"，") + text;
    acutPrintf(L"\nXML文件 %s 不完整: 楼层 %s 的层号无法识别或重复!", path.GetString(), list.GetString());
  }
  const bool complete = unread.empty() && dropped.empty();
  if (dialog.m_bCommandLine) {
    if (complete) acutPrintf(L"\nXML导出成功!");
    OpenInWalkthroughViewer(path);
  } else if (dialog.m_nRevit) {
    HandOffToRevit(path);
  } else if (dialog.m_bShowResultDlg) {
    ShowOpenXmlDialog(path);
  }
  return complete ? ProjectExportResult::Written : ProjectExportResult::Incomplete;
}

ProjectExportResult RunXmlExport(CQZ2QzlDlg& dialog) {
  acutPrintf(L"\n正在导出XML...'");
  dialog.m_bCommandLine = true;
  LoadGetXmlConfig(dialog.m_config);
  const ProjectExportResult result = ExportProjectXml(dialog);
  // Switched off again so that a later export from the same object ends in the usual way.
  dialog.m_bCommandLine = false;
  return result;
}

void RunExportForLisp(CQZ2QzlDlg& dialog) {
  CString messages;
  // A project that fails the check is not exported at all; the messages go to a file named after
  // the output, so "a.qzl" gives "a.chk".
  if (dialog.CheckProjectFloors(messages)) {
    LoadGetXmlConfig(dialog.m_config);
    acutPrintf(L"\n正在导出xml...");
    if (ExportProjectXml(dialog) == ProjectExportResult::Written) acutPrintf(L"\n导出成功！");
    return;
  }
  const CString report = WithFileExtension(dialog.m_strOutputName, L".chk");
  dialog.WriteCheckReport(report, messages);
  AfxMessageBox(win::Format(L"工程文件有误具体情况请查看文件%s", report.GetString()).c_str());
}

// ---- the commands ----

void TGetXml() { RunGetXml(false); }

void TToRevit() { RunGetXml(true); }

void TGetPrjXml() {
  TModuleResourceScope resources;
  CString name;
  if (!g_project.GetProjectName(name)) {
    acutPrintf(L"\n请打开当前工程文件!");
    return;
  }
  CQZ2QzlDlg dialog;
  RunXmlExport(dialog);
}

int IExportXml() {
  // Declared before the dialog object, so it is destroyed after it and covers the dialog's whole
  // life.
  TModuleResourceScope resources;
  const resbuf* args = acedGetArgs();
  if (!args) {
    acutPrintf(L"\n无法获取参数信息!");
    return RTERROR;
  }
  const resbuf* second = args->rbnext;
  // The tests run from left to right: the second argument is known to exist before its type is
  // read, and both types are known to be strings before the string pointers are.
  if (args->restype != RTSTR || !second || second->restype != RTSTR || !args->resval.rstring ||
      !second->resval.rstring) {
    acutPrintf(L"\n无法获得工程名或xml文件名!");
    return RTERROR;
  }
  const CString project = args->resval.rstring, output = second->resval.rstring;
  if (output.IsEmpty()) {
    acutPrintf(L"\n无法获得工程名或xml文件名!");
    return RTERROR;
  }
  CQZ2QzlDlg dialog;
  // Exporting whatever project happens to be open would write the wrong
  // building under the asked-for name.
  if (!g_project.Is(project) && !g_project.Load(project)) {
    acutPrintf(L"\n无法打开工程文件 %s! (%s)", project.GetString(), g_project.GetLoadError().GetString());
    acedRetNil();
    return RTERROR;
  }
  // Names both the model file and, if the floor check fails, the report.
  dialog.m_strOutputName = output;
  dialog.m_bShowResultDlg = false;
  // The outcome is reported by messages alone; the Lisp caller gets nil either way.
  RunExportForLisp(dialog);
  acedRetNil();
  return RTNORM;
}
