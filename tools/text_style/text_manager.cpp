/*
 * Edits a text file of whitespace-separated rows in a grid dialog and writes it back on OK.
 * TTextManager runs the dialog; OnInitDialog sets the path, builds the columns, loads the rows,
 * then fills the combo with the name that the load found. Constructing the grid gathers SHX font
 * names for its drop-downs, and choosing a style in a row pulls that style's fonts and ratios from
 * the drawing. m_winFontFlags runs parallel to the grid rows, so loading and editing have to keep
 * the two in step. SaveTextStandard rewrites the file and may then call InitTextStyles.
 */
#include "tools/text_style/text_manager.h"

#include <algorithm>
#include <cwchar>

#include "common/resource_scope.h"
#include "common/support.h"
#include "host/aced.h"
#include "host/dbsymtb.h"
#include "kernel/textstyles.h"
#include "tools/commands.h"
#include "win/afx.h"
#include "win/file.h"
#include "win/format.h"
#include "win/gdi.h"
#include "win/number_formats.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
// Its dot keeps GetStandardFilePath from appending ".zts".
const wchar_t kDefaultStandard[] = L"TextStyleDef.DAT";
const wchar_t kHeaderWord[] = L"文字样式标准";
// Both words are stored in the file as well as shown in the grid, and are compared literally, so
// changing them breaks the reading of existing files.
const wchar_t kYes[] = L"是";
const wchar_t kNo[] = L"否";
const int kColumnCount = 10;
// Indexes into kColumns and into StandardLine::texts. The two ratio columns, 6 and 7, are reached
// as kColWidthFactor + 1 and + 2.
enum { kColStyle = 1, kColWinFont = 2, kColChinese = 3, kColWestern = 4, kColWidthFactor = 5 };

struct ColumnDef {
  const wchar_t* title;
  int width;
};
const ColumnDef kColumns[kColumnCount] = {
    {L"文字关键字", 90}, {L"样式名称", 100}, {L"Windows字体", 75}, {L"中文字体", 80}, {L"西文字体", 80},
    {L"中文宽高比", 65}, {L"宽度比例", 55},  {L"高度比例", 55},    {L"字高", 35},     {L"备注", 160},
};

bool Contains(const TWCStringList& list, const wchar_t* name) { return list.Find(name) >= 0; }

// Orders by character code, not by locale. The sorted copy is made first because the list is then
// emptied and refilled.
void SortOrdinal(TWCStringList& list) {
  std::vector<TWCString> items(list.begin(), list.end());
  std::sort(items.begin(), items.end(), [](const TWCString& a, const TWCString& b) { return wcscmp(a, b) < 0; });
  list.RemoveAll();
  for (const auto& s : items) list.Add(s);
}

// Adds each TrueType face once to the list that `names` points to.
int EnumTrueTypeFaceProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM names) {
  auto& fontNames = *reinterpret_cast<TWCStringList*>(names);
  // With DEFAULT_CHARSET a face is reported once per character set it supports, hence the check
  // for names already listed.
  if ((fontType & TRUETYPE_FONTTYPE) && logFont->lfFaceName[0] && _wcsicmp(logFont->lfFaceName, L"marlett") != 0 &&
      !Contains(fontNames, logFont->lfFaceName))
    fontNames.Add(logFont->lfFaceName);
  // A nonzero result keeps the enumeration going.
  return 1;
}

// One line of a standard: the ten columns, or the header's name.
struct StandardLine {
  // When set, only texts[1] is filled, with the standard's name.
  bool header = false;
  CString texts[kColumnCount];
  // Columns 5 to 8 as scanned; SplitStandardLine also puts them into texts as formatted text.
  float reals[4] = {0, 0, 0, 0};
};

StandardLine SplitStandardLine(const CString& line) {
  StandardLine out;
  static const int kField = 256;
  // Zeroed because swscanf stops at the first field it can't match: a short line leaves the
  // remaining texts empty and the remaining numbers 0, and a header line fills just t0 and t1.
  wchar_t t0[kField] = {}, t1[kField] = {}, t2[kField] = {}, t3[265] = {}, t4[kField] = {}, t9[kField] = {};
  // The field widths keep each token inside its buffer; a longer token
  // goes on as the next one.
  swscanf(line, L"%255ls%255ls%255ls%264ls%255ls%f%f%f%f%255ls", t0, t1, t2, t3, t4, &out.reals[0], &out.reals[1],
          &out.reals[2], &out.reals[3], t9);
  if (wcscmp(t0, kHeaderWord) == 0) {
    out.header = true;
    out.texts[1] = t1;
    return out;
  }
  const wchar_t* texts[] = {t0, t1, t2, t3, t4};
  for (int i = 0; i < 5; ++i) out.texts[i] = texts[i];
  for (int i = 0; i < 4; ++i) out.texts[5 + i] = win::RealText(out.reals[i], win::kTextStyleStandard);
  out.texts[9] = t9;
  return out;
}

void ReadShxFolder(const TWCString& folder, TTextStyleGrid& grid) {
  TWCStringList files;
  QrnExport::FindFiles(folder, L"*.SHX", files, 1, 0);
  for (const auto& f : files) {
    CString name = f;
    name.MakeUpper();
    CFile file;
    // The names are joined without a separator, so the folder has to end in one. A file that can't
    // be opened is skipped.
    if (!file.Open(folder + f, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) continue;
    char head[16] = {};
    UINT got = file.Read(head, 16);
    file.Close();
    if (got < 16) continue;
    // An SHX file starts with text such as "AutoCAD-86 bigfont"; the first 11 characters are the
    // prefix and its space, so the five after it tell the kind: "shape", "unifo" or "bigfo". Other
    // kinds are left out.
    std::string kind(head + 11, 5);
    for (char& c : kind) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    TWCStringList* list = kind == "shape" || kind == "unifo" ? &grid.m_shxFonts : kind == "bigfo" ? &grid.m_bigFonts : nullptr;
    if (list && !Contains(*list, name)) list->Add(name);
  }
}

// Cuts at the first dot, so "TXT.SHX" becomes "TXT".
void CutAtDot(TWCStringList& list) {
  for (int i = 0; i < list.GetCount(); ++i) {
    int dot = list[i].Find(L'.');
    if (dot >= 0) list[i] = list[i].Left(dot);
  }
}

// The combo box text of the standard being edited.
CString CurrentStandardEntry(const CTextManagerDlg& dialog) {
  return win::Format(L"当前标准(%s)", dialog.m_strStandardName.GetString()).c_str();
}
}  // namespace

// Brings a style's font file to the form of the grid's font lists: "txt.shx" gives "TXT".
CString ShxFileTitleUpper(const wchar_t* text) {
  CString title = TSplitpathOperator(text).m_fname;
  return title.MakeUpper();
}

// A null name counts as empty. "abc" gives "abc.zts" in the folder, while a name with a dot is
// kept as it is.
CString GetStandardFilePath(const wchar_t* name) {
  CString path = GetSupportFolder();
  CString n = name ? name : L"";
  if (n.IsEmpty()) return path;
  if (n.Find(L'.') < 0) n += L".zts";
  return path + n;
}

bool ReadTextStyleProps(const wchar_t* name, bool& isWindowsFont, CString& chineseFont, CString& westernFont,
                        double& widthFactor, double& widthRatio, double& heightRatio) {
  AcDbObjectId id = QrnExport::GetTextStyleId(name);
  if (id.isNull()) return false;
  AcDbTextStyleTableRecord* style = nullptr;
  if (acdbOpenObject(style, id, AcDb::kForRead) != Acad::eOk) return false;
  widthFactor = style->xScale();
  // Windows fonts keep both ratios at 1.0; an SHX style may override them from its extended data
  // below.
  widthRatio = heightRatio = 1.0;
  const wchar_t* typeface = nullptr;
  bool bold = false, italic = false;
  int charset = 0, pitch = 0;
  style->font(typeface, bold, italic, charset, pitch);
  if (typeface && *typeface) {
    isWindowsFont = true;
    chineseFont = typeface;
    westernFont.Empty();
  } else {
    isWindowsFont = false;
    chineseFont = style->bigFontFileName();
    westernFont = style->fileName();
    if (resbuf* data = style->xData(L"_QRN")) {
      // The first node of the chain holds the application name, so the values start at the second:
      // height ratio, then width ratio, each a real (1040). If only one is present, the width
      // ratio stays 1.0.
      const resbuf* first = data->rbnext;
      if (first && first->restype == 1040) {
        heightRatio = first->resval.rreal;
        if (first->rbnext && first->rbnext->restype == 1040) widthRatio = first->rbnext->resval.rreal;
      }
      // The caller owns the chain that xData returns and has to free it.
      acutRelRb(data);
    }
    chineseFont = ShxFileTitleUpper(chineseFont);
    westernFont = ShxFileTitleUpper(westernFont);
  }
  style->close();
  return true;
}

// Duplicates are dropped by full file name while reading; extensions are cut and the lists sorted
// only once all folders are in.
void CollectShxFonts(TTextStyleGrid& grid) {
  TWCStringList folders;
  QrnExport::GetSearchPath(folders);
  for (const auto& folder : folders) ReadShxFolder(folder, grid);
  CutAtDot(grid.m_bigFonts);
  CutAtDot(grid.m_shxFonts);
  SortOrdinal(grid.m_bigFonts);
  SortOrdinal(grid.m_shxFonts);
}

TTextStyleGrid::TTextStyleGrid() : WDGrid(0, 100) { CollectShxFonts(*this); }

bool TTextStyleGrid::OnCellButtonClick(WDGridCell*, CString&) { return false; }
bool TTextStyleGrid::OnCellButtonTip(WDGridCell*, CString&) { return false; }

void TTextStyleGrid::SetWesternFontReadOnly(WDGridRow* row, bool readOnly) {
  row->GetCell(kColWestern)->SetReadOnly(readOnly);
}

// An index outside the flag list is ignored.
void TTextStyleGrid::SetWinFontFlag(int row, const CString& flag) {
  if (row >= 0 && row < m_winFontFlags.GetCount()) m_winFontFlags[row] = flag;
}

void TTextStyleGrid::OnCellComboInit(WDGridCell* cell, CComboBox* combo) {
  auto add = [combo](const wchar_t* text) { combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); };
  switch (cell->GetCol()) {
    case kColStyle:
      for (const auto& name : TSymbolStringList(L"Style")) add(name);
      break;
    case kColWinFont:
      add(kYes);
      add(kNo);
      break;
    case kColChinese: {
      int row = cell->GetRow()->GetIndex();
      // The flag decides what the Chinese font column offers: TrueType faces for "是", big-font SHX
      // names otherwise.
      if (row >= 0 && row < m_winFontFlags.GetCount() && m_winFontFlags[row] == kYes) {
        LOGFONTW logFont;
        logFont.lfCharSet = DEFAULT_CHARSET;
        HDC dc = GetDC(m_hWnd);
        TWCStringList fontNames;
        EnumFontFamiliesExW(dc, &logFont, &EnumTrueTypeFaceProc, reinterpret_cast<LPARAM>(&fontNames), 0);
        ReleaseDC(m_hWnd, dc);
        SortOrdinal(fontNames);
        for (const auto& face : fontNames) add(face);
      } else {
        for (const auto& name : m_bigFonts) add(name);
      }
      break;
    }
    case kColWestern:
      for (const auto& name : m_shxFonts) add(name);
      break;
    default:
      break;
  }
}

// A new Windows-font answer updates the flag and the lock on column 4. A new style name refills
// columns 2 to 7 from the drawing; a name the drawing lacks leaves the other cells alone.
bool TTextStyleGrid::OnEndEdit(WDGridCell* cell, const CString& newText) {
  WDGridRow* row = cell->GetRow();
  int index = row->GetIndex();
  if (cell->GetCol() == kColWinFont) {
    SetWinFontFlag(index, newText);
    SetWesternFontReadOnly(row, newText == kYes);
    Refresh();
  } else if (cell->GetCol() == kColStyle) {
    bool windowsFont = false;
    CString chinese, western;
    double widthFactor = 1, widthRatio = 1, heightRatio = 1;
    if (ReadTextStyleProps(newText, windowsFont, chinese, western, widthFactor, widthRatio, heightRatio)) {
      if (windowsFont) {
        // Column 4 is locked but keeps its previous text.
        row->SetCellText(kColWinFont, kYes);
        SetWesternFontReadOnly(row, true);
      } else {
        row->SetCellText(kColWinFont, kNo);
        row->SetCellText(kColWestern, western);
        SetWesternFontReadOnly(row, false);
      }
      // Taken from the cell just set, so the next drop-down of column 3 offers the matching kind
      // of font.
      SetWinFontFlag(index, row->GetCellText(kColWinFont));
      row->SetCellText(kColChinese, chinese);
      row->SetCellText(kColWidthFactor, win::RealText(widthFactor, win::kTextStyleStandard));
      row->SetCellText(kColWidthFactor + 1, win::RealText(widthRatio, win::kTextStyleStandard));
      row->SetCellText(kColWidthFactor + 2, win::RealText(heightRatio, win::kTextStyleStandard));
      Refresh();
    }
  }
  return true;
}

void TTextStyleGrid::OnBeforeRefresh(WDGridCell* cell, WDCellPaint& paint) {
  if (cell->GetCol() != kColWestern) return;
  // Color index 254, a light gray, marks a locked cell; 7 is the normal foreground color.
  paint.textColor = static_cast<COLORREF>(acedGetRGB(cell->IsReadOnly() ? 254 : 7));
  paint.transparent = true;
}

IMPLEMENT_DYNAMIC(CTextManagerDlg, CAcUiDialog)
BEGIN_MESSAGE_MAP(CTextManagerDlg, CAcUiDialog)
ON_BN_CLICKED(1020, OnSetCurrentStandard)
ON_BN_CLICKED(1021, OnNewStandard)
ON_CBN_SELCHANGE(1008, OnStandardChanged)
END_MESSAGE_MAP()

CTextManagerDlg::CTextManagerDlg(CWnd* parent) : CAcUiDialog(134, parent) {}

void CTextManagerDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 1008, m_cbStandard);
}

void InitGridColumns(CTextManagerDlg& dialog) {
  TTextStyleGrid& grid = dialog.m_grid;
  grid.SetTreeLine(1);
  grid.ModifyGridStyle(0, 0x8186);
  grid.FitLastCol();
  for (const auto& c : kColumns) grid.AppendColumn(c.title, c.width);
  grid.SetColumnFlags(0, WDGRID_COL_READONLY);
  grid.SetColumnBkColor(0, GetSysColor(COLOR_BTNFACE));
  // Columns 1 to 4 get drop-downs, filled by OnCellComboInit when opened.
  for (int col = kColStyle; col <= kColWestern; ++col) grid.SetColumnFlags(col, WDGRID_COL_COMBO);
}

BOOL CTextManagerDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  m_strStandardPath = GetStandardFilePath(kDefaultStandard);
  InitGridColumns(*this);
  if (!m_grid.Create(this, 1010, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP))
    return FALSE;
  // Has to precede FillStandardCombo, whose first entry contains the standard name read from the
  // file.
  ReloadGrid(*this);
  FillStandardCombo(*this);
  // The standard being edited, wherever the sorted list put it.
  int current = m_cbStandard.FindStringExact(-1, CurrentStandardEntry(*this));
  m_cbStandard.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(current < 0 ? 0 : current), 0);
  return TRUE;
}

void CTextManagerDlg::OnOK() {
  SaveTextStandard(*this);
  CAcUiDialog::OnOK();
}

// Appends to whatever the grid holds, so ReloadGrid clears it first. A missing file is created
// empty, which gives no rows. Without a header line m_strStandardName keeps its value; with
// several, the last one wins.
bool LoadTextStandard(CTextManagerDlg& dialog) {
  if (dialog.m_strStandardPath.IsEmpty()) dialog.m_strStandardPath = GetStandardFilePath(kDefaultStandard);
  const CString& path = dialog.m_strStandardPath;
  if (!win::FileExists(path.str())) {
    CFile created;
    if (created.Open(path, CFile::modeCreate | CFile::modeWrite)) created.Close();
  }
  CStdioFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeText)) {
    AfxMessageBox(win::Format(L"打开文件 \"%s\" 失败", path.GetString()).c_str());
    return false;
  }
  CString line;
  while (file.ReadString(line)) {
    StandardLine parsed = SplitStandardLine(line);
    if (parsed.header) {
      dialog.m_strStandardName = parsed.texts[1];
      continue;
    }
    auto* row = new WDGridRow(&dialog.m_grid);
    for (int col = 0; col < kColumnCount; ++col) row->SetCellText(col, parsed.texts[col]);
    dialog.m_grid.AppendRow(row);
  }
  file.Close();
  return true;
}

void ReloadGrid(CTextManagerDlg& dialog) {
  TTextStyleGrid& grid = dialog.m_grid;
  grid.Clear();
  // Emptied together with the rows, then refilled with one flag per row, because the flags are
  // looked up by row index.
  grid.m_winFontFlags.RemoveAll();
  LoadTextStandard(dialog);
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    WDGridRow* row = grid.GetRow(r);
    grid.m_winFontFlags.Add(row->GetCellText(kColWinFont));
    if (row->GetCellText(kColWinFont) == kYes) row->GetCell(kColWestern)->SetReadOnly(true);
  }
  grid.FitLastCol();
}

void FillStandardCombo(CTextManagerDlg& dialog) {
  CComboBox& combo = dialog.m_cbStandard;
  combo.SendMessage(CB_RESETCONTENT, 0, 0);
  // The default standard is a .DAT file that the *.zts search doesn't match, so this entry is what
  // represents it.
  combo.AddString(CurrentStandardEntry(dialog));
  TWCStringList files;
  QrnExport::FindFiles(GetStandardFilePath(L""), L"*.zts", files, 1, 0);
  for (const auto& f : files) {
    int dot = f.Find(L'.');
    combo.AddString(dot < 0 ? f : f.Left(dot));
  }
}

bool SaveTextStandard(CTextManagerDlg& dialog) {
  const CString& path = dialog.m_strStandardPath;
  CStdioFile file;
  // Opened without modeCreate, so the file has to exist already; LoadTextStandard creates it when
  // missing.
  if (!file.Open(path, CFile::modeWrite | CFile::typeText)) {
    AfxMessageBox(win::Format(L"无法保存，打开文件 \"%s\" 失败", path.GetString()).c_str());
    return false;
  }
  // Without this, text shorter than the old contents would leave their tail in the file.
  file.SetLength(0);
  CString text = win::Format(L"文字样式标准 %s\n", dialog.m_strStandardName.GetString()).c_str();
  TTextStyleGrid& grid = dialog.m_grid;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    WDGridRow* row = grid.GetRow(r);
    // Text that isn't a number counts as 0, so an empty cell is written as 0.00 and "0.7" as 0.70.
    auto real = [row](int col) { return static_cast<double>(static_cast<float>(_wtof(row->GetCellText(col)))); };
    // Rows are separated, not ended, by a newline; the first follows the one that closes the
    // header line.
    if (r) text += L"\n";
    text += win::Format(L"%s %s %s %s %s %.2f %.2f %.2f %.2f %s", row->GetCellText(0).GetString(),
                        row->GetCellText(1).GetString(), row->GetCellText(2).GetString(),
                        row->GetCellText(3).GetString(), row->GetCellText(4).GetString(), real(5), real(6), real(7),
                        real(8), row->GetCellText(9).GetString())
                .c_str();
  }
  file.WriteString(text);
  bool written = file.Good();
  file.Close();
  // Checked again after closing, since buffered text may reach the disk only then.
  if (!written || !file.Good()) {
    AfxMessageBox(win::Format(L"无法保存，写入文件 \"%s\" 失败", path.GetString()).c_str());
    return false;
  }
  // Only the standard of the drawing is applied to it.
  if (dialog.m_cbStandard.GetCurSel() >= 0) {
    CString selected;
    dialog.m_cbStandard.GetLBText(dialog.m_cbStandard.GetCurSel(), selected);
    if (selected == CurrentStandardEntry(dialog)) InitTextStyles(1);
  }
  return true;
}

void TTextManager() {
  // Declared before the dialog so that it is destroyed after it.
  TModuleResourceScope resources;
  CTextManagerDlg dialog(acedGetAcadFrame());
  dialog.DoModal();
}
