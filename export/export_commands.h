#pragma once
// The export dialog of the model exchange file and the writers behind it:
// the selection (or whole-drawing) writer and the project writer.
#include <map>

#include "export/drawing_walkers.h"
#include "export/export_dialog.h"

class TPickEntSet;

class CQZ2QzlDlg : public CQZExportDlg, public TXmlExportContext {
 public:
  explicit CQZ2QzlDlg(CWnd* parent = nullptr);
  ~CQZ2QzlDlg() override;
  BOOL OnInitDialog() override;

  // Set by TToRevit: the project export ends with the Revit hand-off.
  LONG m_nRevit = 0;
  // Set by IExportXml: the file the project writer writes.
  CString m_strOutputName;
  bool m_bShowResultDlg = true;
  // On while TGetPrjXml exports.
  bool m_bCommandLine = false;
  bool m_bShown = false;

 protected:
  void OnExport();
  DECLARE_MESSAGE_MAP()
};

// The selection writer: the picked entities as floor 1 of height 3000.0,
// an alignment point and an output file asked for.
void ExportSelectionXml(CQZ2QzlDlg& dialog, TPickEntSet& picks);

// What the project writer achieved.
enum class ProjectExportResult {
  Written,     // every floor drawing read, the file written and post-processed
  Incomplete,  // written, but floor drawings that could not be read are missing
  Failed       // nothing usable written (or post-processing failed), or stopped
};
// The project writer (the export button): every floor of the open
// project's floor table into one file, then the hand-off.
ProjectExportResult ExportProjectXml(CQZ2QzlDlg& dialog);
// TGetPrjXml's export: the project writer without a dialog on screen.
ProjectExportResult RunXmlExport(CQZ2QzlDlg& dialog);
// IExportXml's export: the floor-table check, then the project writer; a
// failed check writes its report beside the output name.
void RunExportForLisp(CQZ2QzlDlg& dialog);

// Floor number -> elevation: the sum of the heights of floors 1 to n-1
// above ground, minus those of floors n to -1 below; 0 for floor 0.
std::map<int, double> CalcFloorElevations(const std::map<int, double>& heights);
// The output name when set, else the project file with ".qzl".
void GetExportFileName(const CQZ2QzlDlg& dialog, CString& path);
