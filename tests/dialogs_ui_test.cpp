// The headless dialog layer: templates, modal and modeless dialogs, data
// exchange, message maps, controls and popup menus, driven by script lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "common/resource_scope.h"
#include "dialogs_console.h"
#include "host/aced.h"
#include "host/adui.h"
#include "win/dialog.h"
#include "win/filedialog.h"
#include "win/menu.h"
#include "win/module.h"

namespace fs = std::filesystem;

namespace {
// A resource folder of its own, current for the test's dialogs.
class TestResources {
 public:
  // Registering ties the folder to the handle, and only then is the handle made current. The
  // folder name holds just the process id, so two instances alive at once would share it.
  TestResources() {
    folder_ = fs::temp_directory_path() / ("qzdlg-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "dialog");
    win::RegisterResourceFolder(Handle(), folder_.string());
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(Handle());
  }
  // The former handle goes back first, so that no dialog looks for its template in a folder that
  // is being removed.
  ~TestResources() {
    AfxSetResourceHandle(previous_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // A template is found by its number: id 900 becomes dialog/900.dlg. It can be added after the
  // folder is registered, as long as that is before the dialog is created.
  void Add(int id, const std::string& text) const {
    std::ofstream(folder_ / "dialog" / (std::to_string(id) + ".dlg"), std::ios::binary) << text;
  }
  // The address of a static serves as a handle that is unique in the process and stays the same
  // between calls.
  static HINSTANCE Handle() {
    static int marker;
    return &marker;
  }

 private:
  fs::path folder_;
  HINSTANCE previous_ = nullptr;
};

// The ids must agree with the exchange and message map of OptionsDlg. Ids 1 and 2 are IDOK and
// IDCANCEL, which the base class handles; -1 marks a control that is not addressed by id.
const char kOptions[] = R"(# a dialog of every kind of control
DIALOG 900 200 150
CAPTION "选项"
FONT 9 "宋体"
STYLE POPUP CAPTION SYSMENU MODALFRAME
CONTROL 1000 EDIT 10 10 60 12 ""
CONTROL 1001 CHECKBOX 10 30 60 10 "删除原有线"
CONTROL 1002 COMBOBOX 10 50 60 40 "" DROPDOWNLIST SORT
CONTROL 1003 LISTVIEW 80 10 100 60 "" REPORT SINGLESEL
CONTROL 1004 TREEVIEW 80 80 100 40 "" HASLINES
CONTROL 1005 PUSHBUTTON 10 70 50 14 "应用"
CONTROL -1 GROUPBOX 5 5 70 90 "合并选项"
CONTROL 1006 PUSHBUTTON 10 90 50 14 "隐藏" HIDDEN
CONTROL 1 DEFPUSHBUTTON 10 120 50 14 "确定"
CONTROL 2 PUSHBUTTON 70 120 50 14 "取消"
)";

class OptionsDlg : public CAcUiDialog {
 public:
  OptionsDlg() : CAcUiDialog(900, nullptr) {}
  CString m_text = L"0.000";
  int m_delete = 1;
  CComboBox m_combo;
  CListCtrl m_list;
  CTreeCtrl m_tree;
  // The handlers only count and record, so that a test can read after the dialog has closed how
  // often each one ran.
  int applied = 0, selChanges = 0, doubleClicks = 0, turns = 0, userMessages = 0;
  int clickedRow = -1;
  CString chosen;

  // The base call must come first: it runs the data exchange that attaches m_combo, m_list and
  // m_tree to their windows. Before it the calls below would have no control to act on.
  BOOL OnInitDialog() override {
    CAcUiDialog::OnInitDialog();
    // The items are added out of order on purpose. The SORT flag puts them as 丙, 乙, 甲, so 甲 ends
    // at index 2 although it was added second.
    m_combo.AddString(L"丙");
    m_combo.AddString(L"甲");
    m_combo.AddString(L"乙");
    m_list.InsertColumn(0, L"序号", LVCFMT_LEFT, 80);
    m_list.InsertColumn(1, L"标高", LVCFMT_LEFT, 80);
    // The first column counts from 1 and the second is i * 3000, so the row at index 1 reads "2 |
    // 3000".
    for (int i = 0; i < 3; ++i) {
      m_list.InsertItem(i, std::to_wstring(i + 1).c_str());
      m_list.SetItemText(i, 1, std::to_wstring(i * 3000).c_str());
    }
    HTREEITEM root = m_tree.InsertItem(L"数据库信息");
    HTREEITEM layers = m_tree.InsertItem(L"图层", root);
    m_tree.InsertItem(L"0", layers);
    // Only the root is expanded. The tree therefore lists 图层 with a plus sign and leaves out its
    // child "0".
    m_tree.Expand(root, TVE_EXPAND);
    return TRUE;
  }
  // Counts the passes of the modal loop and leaves the decision to go on to the base class.
  BOOL ContinueModal() override {
    ++turns;
    return CAcUiDialog::ContinueModal();
  }

 protected:
  // Runs in both directions: it fills the controls when the dialog opens and stores them in the
  // members on OK or UpdateData(TRUE). Cancel does not store, so m_text and m_delete then keep
  // their old values.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1000, m_text);
    DDX_Check(pDX, 1001, m_delete);
    DDX_Control(pDX, 1002, m_combo);
    DDX_Control(pDX, 1003, m_list);
    DDX_Control(pDX, 1004, m_tree);
  }
  void OnApply() { ++applied; }
  // The text is fetched by the current index while the dialog is open; after closing, the combo
  // box has no window to ask.
  void OnSelChange() {
    ++selChanges;
    m_combo.GetLBText(m_combo.GetCurSel(), chosen);
  }
  void OnListDblClk(NMHDR*, LRESULT* result) {
    ++doubleClicks;
    clickedRow = m_list.GetSelectionMark();
    *result = 1;
  }
  // Adding up the wParam tells which messages have arrived, and the fixed 7 shows that the
  // handler's result gets back to the sender.
  LRESULT OnUser(WPARAM w, LPARAM) {
    userMessages += static_cast<int>(w);
    return 7;
  }
  DECLARE_MESSAGE_MAP()
};

// Each entry ties a control id and notification to a handler. A changed id in the template must be
// changed here and in DoDataExchange too.
BEGIN_MESSAGE_MAP(OptionsDlg, CAcUiDialog)
ON_BN_CLICKED(1005, OnApply)
ON_CBN_SELCHANGE(1002, OnSelChange)
ON_NOTIFY(NM_DBLCLK, 1003, OnListDblClk)
ON_MESSAGE(WM_USER + 5, OnUser)
END_MESSAGE_MAP()

TEST(DialogLayer, ModalDialogTakesItsActionsFromTheScript) {
  TestResources res;
  res.Add(900, kOptions);
  // A control can be named by its id or its caption, and "#2" picks the second row. The click on
  // 1006 aims at a hidden button: it is refused in the output but does not count as a fault.
  qztest::ScriptConsole console({L"@text 1000 1.25", L"@uncheck 删除原有线", L"@select 1002 乙", L"@select 1003 #2",
                                 L"@dblclick 1003", L"@click 应用", L"@click 1006", L"@click 确定"});
  OptionsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(console.faults.empty()) << console.faults.front();
  EXPECT_EQ(dlg.m_text, L"1.25");
  EXPECT_EQ(dlg.m_delete, 0);
  EXPECT_EQ(dlg.chosen, L"乙");
  EXPECT_EQ(dlg.selChanges, 1);
  EXPECT_EQ(dlg.doubleClicks, 1);
  // Row "#2" of the script counts from 1, the selection mark from 0.
  EXPECT_EQ(dlg.clickedRow, 1);
  EXPECT_EQ(dlg.applied, 1);
  // The script has eight lines and the loop must turn at least once for each; further turns are
  // allowed.
  EXPECT_GE(dlg.turns, 8);
  // DoModal destroys the window but not the object, which is why the members can still be read.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  std::string t = console.Utf8();
  // What the user saw: the caption and controls, the sorted combo box, the
  // actions, the changed controls, and no hidden button.
  for (const char* seen : {"\n[对话框 选项]\n  1000 编辑框: 0.000\n  1001 复选框 [√] 删除原有线\n",
                           "\n  1002 组合框:  {丙 | 乙 | 甲}", "\n      - 数据库信息\n        + 图层\n",
                           "\n  - 分组框: 合并选项", "\n@uncheck 删除原有线\n  1001 复选框 [ ] 删除原有线",
                           "\n@select 1003 #2\n  1003 列表: [序号 | 标高]\n        1 | 0\n      * 2 | 3000",
                           "\n@click 1006\n  (1006 不可用，操作无效)", "\n@click 确定\n[关闭 选项]"})
    EXPECT_NE(t.find(seen), std::string::npos) << seen << "\n" << t;
  // This searches for the caption; the id 1006 does appear, in the line that refuses the click.
  EXPECT_EQ(t.find("隐藏"), std::string::npos) << "a hidden control is not listed";
}
}  // namespace

namespace {
TEST(DialogLayer, ClosingEndingAndMalformedScripts) {
  TestResources res;
  res.Add(900, kOptions);
  struct Case {
    std::vector<std::wstring> lines;
    INT_PTR result;
    size_t faults;
  } cases[] = {
      {{L"@close"}, IDCANCEL, 0},            // the system menu's close
      {{}, IDCANCEL, 0},                     // the script ran out
      {{L"TGetXml"}, IDCANCEL, 1},           // a command while the dialog waits
      {{L"@click 4711"}, IDCANCEL, 1},       // no such control
      {{L"@select 1002 丁"}, IDCANCEL, 1},   // no such item
      {{L"@frobnicate 1"}, IDCANCEL, 1},     // no such action
      {{L"@text 1000 x", L"@click 2"}, IDCANCEL, 0},
  };
  for (const auto& c : cases) {
    // Each case gets a new console and a new dialog, so neither faults nor member values carry
    // over.
    qztest::ScriptConsole console(c.lines);
    OptionsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), c.result) << win::Utf8FromWide(c.lines.empty() ? L"" : c.lines[0]);
    // Every case ends in IDCANCEL, so the fault count is what tells an orderly close, or an
    // exhausted script, from a line that the dialog could not carry out.
    EXPECT_EQ(console.faults.size(), c.faults) << console.Utf8();
    EXPECT_EQ(dlg.m_text, L"0.000") << "cancel keeps the members";
  }
}

TEST(DialogLayer, MessagesReachTheMapAndTheWindowProcedures) {
  TestResources res;
  res.Add(900, kOptions);
  qztest::ScriptConsole console;
  OptionsDlg dlg;
  // Create runs OnInitDialog although the window is never shown here, so the combo box and tree
  // are already filled.
  ASSERT_TRUE(dlg.Create(900, nullptr));
  // SendMessage calls the handler at once and returns its 7. The count goes to 3 here and reaches
  // 5 only when the posted 2 is pumped.
  EXPECT_EQ(dlg.SendMessage(WM_USER + 5, 3, 0), 7);
  dlg.PostMessage(WM_USER + 5, 2, 0);
  EXPECT_EQ(dlg.userMessages, 3) << "a posted message waits for the queue";
  win::PumpPostedMessages();
  EXPECT_EQ(dlg.userMessages, 5);
  // Sorted insertion, exact search and selection by message.
  HWND combo = ::GetDlgItem(dlg.m_hWnd, 1002);
  // A start index of -1 searches from the first item. The answer 2 is the sorted place of 甲.
  EXPECT_EQ(::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"甲")), 2);
  // Index 5 lies beyond the three items: the call reports CB_ERR and leaves nothing selected.
  EXPECT_EQ(::SendMessageW(combo, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(dlg.m_combo.GetCurSel(), -1);
  // InsertString keeps the given position even in a sorted combo box, whereas AddString would have
  // sorted 戊 in.
  dlg.m_combo.InsertString(0, L"戊");
  dlg.m_combo.SetCurSel(0);
  CString text;
  dlg.m_combo.GetWindowText(text);
  EXPECT_EQ(text, L"戊");
  // Run-time classes follow the bases.
  EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CDialog)));
  EXPECT_TRUE(dlg.m_combo.IsKindOf(RUNTIME_CLASS(CComboBox)));
  EXPECT_FALSE(dlg.m_combo.IsKindOf(RUNTIME_CLASS(CDialog)));
  // Button 1005 has no member attached, so FromHandle supplies the object, and its class follows
  // the kind of control.
  EXPECT_STREQ(CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, 1005))->GetRuntimeClass()->m_lpszClassName, "CButton");
  // Tree hit-testing finds the item a double click is aimed at.
  HTREEITEM root = dlg.m_tree.GetRootItem();
  HTREEITEM layers = dlg.m_tree.GetChildItem(root);
  // ItemPoint and HitTest are inverses here: the point made for an item must lead back to the same
  // item.
  EXPECT_EQ(dlg.m_tree.HitTest(CTreeCtrl::ItemPoint(layers)), layers);
  EXPECT_EQ(dlg.m_tree.GetItemText(dlg.m_tree.GetChildItem(layers)), L"0");
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_combo.m_hWnd, nullptr) << "controls go with their dialog";
}

TEST(DialogLayer, ModelessDialogActsBetweenPromptsAndHidesForPicks) {
  TestResources res;
  res.Add(900, kOptions);
  qztest::ScriptConsole console;
  OptionsDlg dlg;
  ASSERT_TRUE(dlg.Create(900, acedGetAcadFrame()));
  EXPECT_EQ(win::ui::ActiveDialog(), nullptr) << "not shown before ShowWindow";
  // The frame takes the focus before the dialog is shown; the later check relies on this to prove
  // that neither showing nor acting on the dialog moved it.
  acedGetAcadFrame()->SetFocus();
  dlg.ShowWindow(SW_SHOW);
  std::string error;
  EXPECT_TRUE(win::DispatchDialogAction(L"@uncheck 1001", error)) << error;
  EXPECT_TRUE(win::DispatchDialogAction(L"@text 1000 2", error)) << error;
  // A modeless dialog that stays open has had no OK to store its controls, so the exchange is
  // asked for explicitly.
  dlg.UpdateData(TRUE);
  EXPECT_EQ(dlg.m_delete, 0);
  EXPECT_EQ(dlg.m_text, L"2");
  EXPECT_EQ(CWnd::GetFocus(), acedGetAcadFrame()) << "actions leave the focus with the frame";

  // The dialog hides so that the user can pick in the drawing, and CompleteEditorCommand shows it
  // again. The two calls belong together; without the second the dialog would take no more
  // actions.
  dlg.BeginEditorCommand();
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_FALSE(win::DispatchDialogAction(L"@click 应用", error)) << "a hidden dialog takes no action";
  dlg.CompleteEditorCommand();
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_TRUE(win::DispatchDialogAction(L"@click 应用", error)) << error;
  // One click counts, the one after the dialog came back; the click refused while it was hidden
  // did not reach OnApply.
  EXPECT_EQ(dlg.applied, 1);
  dlg.DestroyWindow();
  EXPECT_FALSE(win::DispatchDialogAction(L"@click 应用", error));
  EXPECT_EQ(win::ui::ActiveDialog(), nullptr);
}

TEST(DialogLayer, PopupMenuTakesTheScriptedChoice) {
  qztest::ScriptConsole console;
  CMenu menu, sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 4, L"D:\\A.zpr");
  sub.AppendMenu(MF_STRING, 5, L"D:\\B.zpr");
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING | MF_CHECKED, 0, L"Tower");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 1, L"打开工程...");
  // Detach hands the submenu to its parent, which then destroys it. Without it the destructors of
  // both CMenu objects would destroy the same handle.
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"最近工程");
  menu.AppendMenu(MF_STRING | MF_GRAYED, 2, L"保存工程");
  // An item is found by its text without regard to case, by a path with " > ", by its text inside
  // a submenu, or by "#" and its id. Escape, an empty choice and a greyed item return 0 without a
  // fault; an unknown item or a line that is no menu action returns 0 with one.
  struct Case {
    const wchar_t* line;
    int id;
    size_t faults;
  } cases[] = {
      {L"@menu 打开工程...", 1, 0}, {L"@menu 最近工程 > d:\\b.zpr", 5, 0}, {L"@menu D:\\A.zpr", 4, 0},
      {L"@menu #5", 5, 0},          {L"@menu", 0, 0},                        {L"@menu <esc>", 0, 0},
      {L"@menu 保存工程", 0, 0},     {L"@menu 关闭", 0, 1},                   {L"@click 1", 0, 1},
      {L"保存工程", 0, 1},
  };
  for (const auto& c : cases) {
    // The console serves all cases, so its faults are cleared to make each count that of one line.
    console.faults.clear();
    // The line must be queued before the menu opens, because TrackPopupMenu takes its choice from
    // the script.
    console.Add(c.line);
    // TPM_RETURNCMD makes the call return the chosen id. Zero means no choice, so the item with id
    // 0 could not be told from a cancelled menu.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), c.id) << win::Utf8FromWide(c.line);
    EXPECT_EQ(console.faults.size(), c.faults) << win::Utf8FromWide(c.line);
  }
  EXPECT_NE(console.Utf8().find("\n[菜单]\n  √ Tower  #0\n  ----\n  打开工程...  #1\n  最近工程 >\n      D:\\A.zpr  #4"),
            std::string::npos)
      << console.Utf8();
}

TEST(DialogLayer, TemplatesAreCheckedWhenLoaded) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"CAPTION \"x\"", "line 1: the template must start with DIALOG"},
      {"DIALOG 900 10", "line 1: DIALOG id width height"},
      {"DIALOG 900 10 10\nCONTROL 1 SLIDER 0 0 1 1 \"\"", "line 2: unknown control kind SLIDER"},
      {"DIALOG 900 10 10\nCONTROL 1 EDIT 0 0 1 1 \"x", "line 2: unterminated string"},
      {"DIALOG 900 10 10\nCONTROL 1 EDIT 0 0 1 1 \"\" SHINY", "line 2: unknown control flag SHINY"},
      {"", "empty template"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(win::ParseDialogTemplate(win::WideFromUtf8(c.text), error)) << c.text;
    // The whole text is compared, including the line number, which counts from 1. An empty
    // template has no line to name.
    EXPECT_EQ(error, c.error);
  }
  // A quote inside a text is doubled.
  std::string error;
  // Without the C++ escapes the label reads "say ""hi""", and the parser keeps one quote of each
  // pair.
  auto t = win::ParseDialogTemplate(L"DIALOG 7 1 1\nCONTROL -1 LTEXT 0 0 1 1 \"say \"\"hi\"\"\"", error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->controls.at(0).text, L"say \"hi\"");

  // Without resources for the current handle, a dialog does not open.
  qztest::ScriptConsole console;
  HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(nullptr);
  OptionsDlg dlg;
  // Constructing the dialog needs no template; it is looked up in DoModal, which returns -1, a
  // value distinct from IDOK and IDCANCEL.
  EXPECT_EQ(dlg.DoModal(), -1);
  AfxSetResourceHandle(before);
  EXPECT_NE(console.Utf8().find("[对话框 900 无法创建"), std::string::npos);
}
}  // namespace

namespace {
TEST(DialogLayer, FileDialogOpensInItsInitialFolder) {
  // The single script line answers the file name prompt.
  qztest::ScriptConsole console({L"tower.txt"});
  // The first FALSE asks for a save dialog. No default extension is given, so the typed .txt stays
  // although the filter names *.db.
  CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"sqlite文件|*.db||",
                  acedGetAcadFrame(), 0, FALSE);
  // m_ofn keeps only a pointer to the text, so the string must live until DoModal has returned.
  std::wstring folder = L"D:\\out\\";
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  dlg.m_ofn.lpstrTitle = L"导出PKPM";
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetPathName(), L"D:\\out\\tower.txt");
  EXPECT_EQ(dlg.GetFileTitle(), L"tower");
  EXPECT_EQ(dlg.m_pParentWnd, acedGetAcadFrame());
  EXPECT_EQ(console.Utf8(), "\n[导出PKPM sqlite文件] 位置: D:\\out\\ 文件名: tower.txt");
}
}  // namespace

// The test program stands in for the module: its own instance handle.
HINSTANCE ModuleInstance() { return GetModuleHandleOf(reinterpret_cast<const void*>(&ModuleInstance)); }

namespace {
TEST(DialogLayer, ModuleResourceScopePutsBackTheHandle) {
  // The address of a local serves as a handle that surely differs from the module's own.
  int other = 0;
  AfxSetResourceHandle(&other);
  try {
    TModuleResourceScope scope;
    EXPECT_EQ(AfxGetResourceHandle(), ModuleInstance());
    std::string error;
    EXPECT_TRUE(win::LoadDialogTemplate(AfxGetResourceHandle(), 111, error)) << error;
    // Leaving by an exception shows that the destructor of the scope restores the handle, with no
    // call needed on the way out.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(AfxGetResourceHandle(), &other) << "restored on unwinding too";
  // The handle points at a local of this test and must not stay current after it.
  AfxSetResourceHandle(nullptr);
}
}  // namespace
