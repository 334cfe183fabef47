// TImportXml: a model exchange file rebuilt floor by floor in the current
// drawing, the floors laid side by side in named frames (import_layout.cpp).
#include <algorithm>
#include <cmath>
#include <string>

#include "host/aced.h"
#include "host/adsdef.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/commands.h"
#include "import/import_layout.h"
#include "import/xml_dom_file.h"
#include "kernel/dbconfig.h"
#include "kernel/dbfloorrect.h"
#include "utility/pipebase.h"
#include "win/afx.h"
#include "win/filedialog.h"
#include "win/wstr.h"

// Cancelling the dialog leaves the drawing untouched. Once a file is chosen, the steps depend on
// each other: the reader creates the entities, and its floor records then say which of them belong
// to which floor.
void TImportXml() {
  CFileDialog dialog(TRUE, L"qzl", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"支持文件(*.xml,*.qzl)|*.xml;*.qzl||", acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();

  MakeSureDbHasAssocReactor(acdbHostApplicationServices()->workingDatabase(), nullptr);

  CXMLDOMFile reader;
  if (!reader.Open(path)) {
    CString message;
    message.Format(L"载入文件 %s 失败!", path.GetString());
    AfxMessageBox(message);
    return;
  }
  acutPrintf(L"\n实体创建完成！");
  CString skipped = reader.SkippedReport();
  // The report goes through "%s" so that a percent sign in it is printed and not read as a format.
  if (!skipped.IsEmpty()) acutPrintf(L"%s", skipped.GetString());

  std::vector<FloorRecord> records;
  reader.GetFloorRecords(records);
  // Axes go first: the copies join the records' entity sets, so the layout counts them in the
  // extents and moves them with their floor.
  PropagateFloorAxes(records);
  LayoutImportedFloors(records);
  acutPrintf(L"\n楼层布局完成！");
  acutPrintf(L"\n正在构建构件关系，实体较多时可能需要较长时间，请耐心等待!");
  acutPrintf(L"\n");
}
