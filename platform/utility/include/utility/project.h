#pragma once
// The package's project model: a project file (.zpr) lists the floors of a
// building, each floor a drawing file named relative to the project.
//
// The file is UTF-8 text (written with a BOM; text that is no UTF-8 is read
// as CP936), in sections of key=value lines:
//   [工程]        版本=1, first in the file
//   [楼层N]       one floor entry each, in the file's order: 层号 (floor
//                 numbers: "3", "2-5", "-1", "1,3"), 层高 (height, drawing
//                 units), 图纸 (drawing file), and for a framed region of
//                 its drawing 区域=1 with 基点, 角点1, 角点2 ("x,y,z").
// A floor section without keys is an empty entry.
#include <memory>
#include <vector>

#include "host/acge.h"
#include "kernel/tlist.h"
#include "kernel/twcstring.h"

class CWnd;

class TProjectItem {
 public:
  virtual ~TProjectItem() = default;
  // The item's file, relative to the project (a floor's drawing).
  const CString& GetName() const { return m_strName; }
  virtual bool IsEmpty() const { return m_strName.IsEmpty(); }

  CString m_strName;
};

class TProjectFloor : public TProjectItem {
 public:
  // The floor-number text ("2-5"), the entry's label in messages.
  const CString& GetLayerNo() const { return m_strLayerNo; }
  // The floor numbers the entry stands for; false when the text does not expand.
  bool GetLayerIndexList(std::vector<int>& numbers) const;
  double GetHeight() const { return m_dHeight; }
  bool IsRegion() const { return m_bRegion; }
  const AcGePoint3d& GetBasePoint() const { return m_basePoint; }
  const AcGePoint3d& GetCorner1() const { return m_corner1; }
  const AcGePoint3d& GetCorner2() const { return m_corner2; }
  bool IsEmpty() const override { return m_strName.IsEmpty() && m_strLayerNo.IsEmpty() && !m_bHasHeight; }

  CString m_strLayerNo;
  double m_dHeight = 0.0;
  bool m_bHasHeight = false;
  bool m_bRegion = false;
  AcGePoint3d m_basePoint, m_corner1, m_corner2;
};

class TProjectGroup {
 public:
  explicit TProjectGroup(const wchar_t* name) : m_strName(name) {}
  const CString& GetName() const { return m_strName; }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The item at `index`; null for an empty entry or outside the group.
  TProjectItem* GetItem(int index) const;
  void Add(std::unique_ptr<TProjectItem> item) { m_items.push_back(std::move(item)); }

 private:
  CString m_strName;
  std::vector<std::unique_ptr<TProjectItem>> m_items;
};

class TProject {
 public:
  TProject() = default;
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Opens a project file; on failure the open project stays as it was and
  // GetLoadError says why.
  bool Load(const wchar_t* path);
  const CString& GetLoadError() const { return m_strLoadError; }
  // Writes the open project back to its file.
  bool Save();
  bool SaveAs(const wchar_t* path);
  void Close();
  // True when `path` names the open project's file.
  bool Is(const wchar_t* path) const;
  // The file an export reads that `path` names: the project file or one of
  // its drawings (empty when it names none of them). An export refuses
  // such an output.
  CString FindInput(const wchar_t* path) const;
  // The project file's name ("Tower.zpr"); false when no project is open.
  bool GetProjectName(CString& name) const;
  CString GetFileFullName() const { return m_strFile; }
  // Full path of a file named relative to the project.
  CString GetDwgFullName(const wchar_t* name) const;
  // The group of that name ("楼层"); null when there is none.
  TProjectGroup* GetGroup(const wchar_t* name) const;
  TProjectGroup* AddGroup(const wchar_t* name);

  // The export dialog that shows the project, told when the project changes.
  void SetCurrentDialog(CWnd* dialog) { m_pCurDialog = dialog; }
  CWnd* GetCurrentDialog() const { return m_pCurDialog; }
  // Tells the package's project views (the current dialog, with
  // WM_USER+100) that the project changed.
  void RefreshQZProjectBar();
  // Counts successful loads; a view compares it to know the project changed.
  unsigned GetLoadSerial() const { return m_nLoadSerial; }

  // Parses project text; false, with the line at fault, when malformed.
  static bool Parse(const std::wstring& text, std::vector<std::unique_ptr<TProjectGroup>>& groups, std::wstring& error);

 private:
  CString m_strFile;
  std::vector<std::unique_ptr<TProjectGroup>> m_groups;
  CWnd* m_pCurDialog = nullptr;
  unsigned m_nLoadSerial = 0;
  CString m_strLoadError;
};

extern TProject g_project;

// Floor numbers of a floor-number text: numbers and ranges ("-2", "2-5",
// "-3--1") separated by ",", "，" or blanks. False when the text is empty or
// malformed, a range runs backwards or spans more than 10000 floors.
bool StrToIntList(const wchar_t* text, std::vector<int>& numbers);

// One floor of the project, as the export walks it.
struct XFloorData {
  int nLayerNo = 0;
  TWCString strDwgFile;  // full path of the floor's drawing
  double dHeight = 0.0;
  bool bRegion = false;  // the floor is the region inside a frame of its drawing
  AcGePoint3d ptBase, ptCorner1, ptCorner2;
};

// One item per floor number of the open project's floor table, lowest floor
// first; RTNORM, or RTERROR when no project or no floor table is open.
int GetFloorData(TDPtrList<XFloorData>& floors);
// RTNORM when the list holds floors, no number twice, no floor 0 and no
// height below 1e-6; RTERROR otherwise.
int CheckFloorData(const TDPtrList<XFloorData>& floors);
