#pragma once
// Dialogs of the class library, headless. A dialog is built from a template
// of the current resource handle's folder (see win::LoadDialogTemplate).
// Opening it prints its caption and controls to the transcript; a modal
// dialog then takes its actions from the script ("@click 1027", ...), a
// modeless one takes them from the script whenever the host reads a line.
#include <optional>
#include <string>
#include <vector>

#include "win/afx.h"
#include "win/controls.h"
#include "win/wnd.h"

class CDataExchange;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  // Creates the dialog modeless.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  // Asked on every turn of the modal loop; false ends the loop.
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  UINT GetTemplateId() const { return m_nIDTemplate; }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL CreateFromTemplate(CWnd* parent);

  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;
  int m_nModalResult = -1;
  bool m_bContinueModal = false;
  bool m_bModal = false;
  DECLARE_MESSAGE_MAP()
};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  bool m_bFailed = false;
  void Fail() { m_bFailed = true; }
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);

namespace win {
// A dialog template: caption, size and controls in dialog units.
struct DialogControl {
  int id = IDC_STATIC;
  std::wstring kind;  // keyword of the template format (PUSHBUTTON, EDIT, ...)
  std::wstring className;
  std::wstring text;
  int x = 0, y = 0, width = 0, height = 0;
  DWORD style = 0;
};
struct DialogTemplate {
  int id = 0;
  std::wstring caption;
  int width = 0, height = 0;
  std::wstring fontName;
  int fontSize = 0;
  DWORD style = 0;
  std::vector<DialogControl> controls;
};
// Parses a template's text; nothing, with a reason, when it is malformed.
std::optional<DialogTemplate> ParseDialogTemplate(const std::wstring& text, std::string& error);
// Loads template `id` from the resources of `module` (dialog/<id>.dlg in
// the folder registered for it).
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE module, int id, std::string& error);
// Resource folders of modules.
void RegisterResourceFolder(HINSTANCE module, const std::string& folder);
std::string ResourceFolder(HINSTANCE module);

// The host's main frame window.
CWnd* MainFrame();

namespace ui {
// Dialogs on screen, the most recent last.
std::vector<HWND> OpenDialogs();
// The dialog that the next action acts on: the latest visible one.
HWND ActiveDialog();
// One transcript line describing a control as a user sees it.
std::wstring DescribeControl(HWND control);
// Prints a dialog's caption and controls.
void PrintDialog(HWND dialog);
// Prints the controls of shown dialogs that changed since they were last printed.
void FlushChanges();
// Carries out one "@..." action line on the active dialog.
bool DoAction(const std::wstring& line, std::string& error);
// Controls of other libraries (the utility library's grid) that describe
// themselves and take script actions of their own.
struct ControlKind {
  // The control's state after its id ("表格: ...").
  std::wstring (*describe)(HWND control) = nullptr;
  // Carries out `@verb rest` on the control; false with a reason when the
  // script asked for something the control does not have.
  bool (*act)(HWND control, const std::wstring& verb, const std::wstring& rest, std::string& error) = nullptr;
  std::vector<std::wstring> verbs;
};
void RegisterControlKind(const std::wstring& className, const ControlKind& kind);
// Takes the next argument off an action's rest: a word, or a text in
// double quotes.
std::wstring TakeArgument(std::wstring& rest);
// Splits "@verb rest" into its verb and the rest, both trimmed.
void SplitAction(const std::wstring& line, std::wstring& verb, std::wstring& rest);
// Reads the next script line for a modal window; nothing at the end of the
// script. A line that is no dialog action is reported as a script error.
std::optional<std::wstring> ReadActionLine(const char* waiting, std::string& error);
}  // namespace ui
}  // namespace win
