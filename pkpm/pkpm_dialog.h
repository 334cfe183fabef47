#pragma once
// The PKPM flavour of the project export dialog: the data check of the
// open project, then the export button writes the PKPM exchange database.
#include "export/export_dialog.h"
#include "pkpm/pkpm_records.h"

class QZ2PkpmDlg : public CQZExportDlg {
  DECLARE_DYNAMIC(QZ2PkpmDlg)
 public:
  QZ2PkpmDlg();
  ~QZ2PkpmDlg() override;

  TPkpmExportData m_data;

  // The template database in the support folder; empty (after a message)
  // when it is missing.
  CString GetPkpmTemplatePath();
  // The per-floor callback of AssembleFloors.
  static void ExportFloorEntities(TPickEntSet* entities, ExportFloorRecord* floor);

 protected:
  void OnExportPkpm();
  DECLARE_MESSAGE_MAP()
};

// The data of the export that is running; null outside an export.
extern TPkpmExportData* g_pCurPkpmData;
// Floors handed to the callback so far in this export: the storey id of
// the floor at hand.
extern int32_t g_nPkpmFloorIndex;
