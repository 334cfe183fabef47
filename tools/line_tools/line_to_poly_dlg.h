/*
 * Keeps the four switches as ints that the click handlers flip between 0 and 1, so the command can
 * read them without querying the window; m_precision only supplies the initial text and does not
 * follow the user's edits.
 */
#pragma once
// Options of TLineToPoly, shown modeless while the user picks.
#include "utility/modeless.h"

class TLineToPolyDlg : public CModelessDialog {
  DECLARE_DYNAMIC(TLineToPolyDlg)
 public:
  enum { IDD = 130 };
  explicit TLineToPolyDlg(CWnd* parent = nullptr);

  int m_sameColour = 0;
  int m_sameLayer = 0;
  int m_sameLinetype = 0;
  int m_deleteExisting = 1;
  CString m_precision;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnDeleteExisting() { m_deleteExisting = !m_deleteExisting; }
  void OnSameLayer() { m_sameLayer = !m_sameLayer; }
  void OnSameColour() { m_sameColour = !m_sameColour; }
  void OnSameLinetype() { m_sameLinetype = !m_sameLinetype; }
  DECLARE_MESSAGE_MAP()
};
