// EDITFIELD through the console host: a wall's fields shown in the tree
// grid, edited (texts, drop-downs, picks, the named-object chooser) and
// written back on OK, on a drawing saved by the kernel and read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "entities_support.h"
#include "kernel/dbarch.h"
#include "kernel/entityfields.h"
#include "kernel/selection.h"
#include "support/host_run.h"

namespace fs = std::filesystem;
using qztest::RunCadhost;
using qztest::TempProfile;

namespace {
// Each test starts from a fresh drawing with one line and one wall whose fields cover the types
// the grid has to handle. SetUp saves it, Run edits it in a host process of its own, and Saved
// reads the same file back, so the checks see only what reached the disk.
class FieldEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = win::WideFromUtf8((profile_.path() / "f.dwg").string());
    qztest::Drawing d;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0));
    // The line goes in first because two of the wall's fields store its id.
    lineId_ = d.Add(line);
    auto* wall = new TDbWall();
    wall->GetWallData().SetPoints(TADSGePoint3d(0, 0, 0), TADSGePoint3d(1000, 0, 0));
    TEntityFields& f = wall->Fields();
    f.Add(TEntityField(L"厚度", TEntityField::kDouble)).SetData(120.0);
    f.Add(TEntityField(L"基点", TEntityField::kAcGePoint3d)).SetData(1.0, 2.0, 3.0);
    f.Add(TEntityField(L"图层", TEntityField::kAcDbHardPointerId))
        .SetData(static_cast<int64_t>(d.Layer(L"WALL").value()));
    f.Add(TEntityField(L"关联", TEntityField::kAcDbSoftPointerId)).SetData(static_cast<int64_t>(lineId_.value()));
    f.Add(TEntityField(L"可见", TEntityField::kBoolean)).SetData(true);
    f.Add(TEntityField(L"方向", TEntityField::kAcGeVector2d)).SetData(1.0, 0.0, 0.0);
    f.Add(TEntityField(L"空组", TEntityField::kGroup));
    TEntityField group(L"材料", TEntityField::kGroup);
    TEntityFields* sub = nullptr;
    // GetData hands out the group's own child list, so the child added through sub belongs to the
    // group before the group joins the wall's fields.
    group.GetData(sub);
    sub->Add(TEntityField(L"名称", TEntityField::kString)).SetData(L"砖");
    f.Add(group);
    f.Add(TEntityField(L"拥有", TEntityField::kAcDbHardOwnershipId)).SetData(static_cast<int64_t>(7));
    f.Add(TEntityField(L"字符", TEntityField::kChar)).SetData(static_cast<int64_t>(65));
    f.Add(TEntityField(L"三分之一", TEntityField::kDouble)).SetData(1.0 / 3);
    // In doubles this sum is 0.30000000000000004 and not 0.3, so a grid that rounds its text would
    // change the value on OK.
    f.Add(TEntityField(L"和", TEntityField::kDouble)).SetData(0.1 + 0.2);
    // One third has no finite decimal form, 1e-20 would vanish in fixed notation and -2.5e300
    // would need hundreds of digits: three ways for a short text to lose the value.
    f.Add(TEntityField(L"微点", TEntityField::kAcGePoint3d)).SetData(1.0 / 3, 1e-20, -2.5e300);
    // Pointers the grid cannot show: to an entity, and to nothing.
    f.Add(TEntityField(L"指向线", TEntityField::kAcDbHardPointerId)).SetData(static_cast<int64_t>(lineId_.value()));
    f.Add(TEntityField(L"失联", TEntityField::kAcDbSoftPointerId)).SetData(static_cast<int64_t>(0xFFFFF));
    wallId_ = d.Add(wall);
    d.SaveAs(path_);
  }
  // The "#" and handle answer the command's request for an entity, then the script works the
  // dialog. Since .QSAVE follows directly, a script has to close the dialog itself. The save runs
  // after Cancel too, so an edit that wrongly reached the wall would show up in the file.
  qztest::HostRun Run(const std::string& script) {
    return RunCadhost(profile_, "EDITFIELD\n#" + win::Utf8FromWide(wallId_.handle().text()) + "\n" + script +
                                    ".QSAVE\n",
                      {"/i", win::Utf8FromWide(path_)});
  }
  // The wall's fields as saved.
  TEntityFields Saved() {
    // The file is read anew on each call, so a result reflects the runs made up to then. A drawing
    // that cannot be read records a failure and gives an empty list.
    auto db = qztest::ReadDrawing(path_);
    EXPECT_NE(db, nullptr);
    if (!db) return {};
    TEntityFields out;
    AcDbObject* o = db->objectAt(wallId_.value());
    // The fields are assigned to a local list because db goes out of scope on return. If the
    // object is no TEntityBase, the list stays empty and the caller's lookups find nothing.
    if (auto* base = TEntityBase::Cast(o)) out = base->GetFields();
    return out;
  }
  std::string LineHandle() const { return win::Utf8FromWide(lineId_.handle().text()); }

  // Lives as long as the test, so several runs in one test work on the same drawing in its folder.
  TempProfile profile_;
  std::wstring path_;
  // The drawing they come from is gone when a test body runs. They still serve because the saved
  // file keeps the handles: as text for the script and as value() for the lookup in Saved.
  AcDbObjectId wallId_, lineId_;
};

TEST_F(FieldEditor, FieldsAreShownByType) {
  auto run = Run("@click 取消\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("表格: [名称\\项 | 值 | 类型]"), std::string::npos) << t;
  EXPECT_NE(t.find("1 厚度 | 120 | kDouble"), std::string::npos) << t;
  EXPECT_NE(t.find("2 基点 | X=1 Y=2 Z=3 | kAcGePoint3d"), std::string::npos);
  // A pointer to a named object shows as table and name, while one to an entity, as in the next
  // row, shows only the handle.
  EXPECT_NE(t.find("3 图层 | 图层:WALL | kAcDbHardPointerId"), std::string::npos);
  EXPECT_NE(t.find("4 关联 | " + LineHandle() + " | kAcDbSoftPointerId"), std::string::npos);
  EXPECT_NE(t.find("5 可见 | 是 | kBoolean"), std::string::npos);
  // SetUp passes three numbers, but a 2D vector shows just X and Y.
  EXPECT_NE(t.find("6 方向 | X=1 Y=0 | kAcGeVector2d"), std::string::npos);
  // Groups: the row gets the type text kGroup; an empty one keeps one empty child.
  EXPECT_NE(t.find("7 - 空组 |  | kGroup\n      8    |  | \n"), std::string::npos) << t;
  // Children take part in the numbering: the empty child of row 7 is row 8, so this group is row 9
  // and its child row 10. Scripts can use that number, as in "#10".
  EXPECT_NE(t.find("9 - 材料 |  | kGroup\n      10   名称 | 砖 | kString"), std::string::npos) << t;
}

TEST_F(FieldEditor, EditsAreWrittenBackOnOk) {
  // Order matters for 方向: its type becomes kInt32 before 42 is typed, and the refused kFoo before
  // it must leave the list usable. The last edit empties the name of row 10, the child of 材料.
  auto run = Run(
      "@cell 1005 厚度 值\n@edit 1005 12.5mm\n"
      "@cell 1005 基点 值\n@edit 1005 X=5 Y=6\n"
      "@cell 1005 可见 值\n@edit 1005 否\n"
      "@cell 1005 方向 类型\n@edit 1005 kFoo\n@edit 1005 kInt32\n"
      "@cell 1005 方向 值\n@edit 1005 42\n"
      "@cell 1005 材料 值\n@edit 1005 x\n"
      "@cell 1005 #10 名称\\项\n@edit 1005 \n"
      "@click 确定\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("(单元格不可编辑，操作无效)"), std::string::npos);  // a group's value
  EXPECT_NE(run.transcript.find("(下拉列表中没有 kFoo，操作无效)"), std::string::npos);  // the type list
  TEntityFields f = Saved();
  double d = 0, xyz[3] = {0, 0, 0};
  // Starts as true, the opposite of what is expected, so a GetData that writes nothing cannot
  // pass.
  bool b = true;
  int n = 0;
  ASSERT_NE(f.Find(L"厚度"), nullptr);
  f.Find(L"厚度")->GetData(d);
  // The unit typed after the number is dropped: "12.5mm" gives 12.5.
  EXPECT_EQ(d, 12.5);
  f.Find(L"基点")->GetData(xyz);
  EXPECT_EQ(xyz[0], 5);
  EXPECT_EQ(xyz[1], 6);
  // The typed text has no Z, which gives 0 and does not keep the old 3.
  EXPECT_EQ(xyz[2], 0);
  f.Find(L"可见")->GetData(b);
  EXPECT_FALSE(b);
  ASSERT_NE(f.Find(L"方向"), nullptr);
  EXPECT_EQ(f.Find(L"方向")->GetDataType(), TEntityField::kInt32);
  f.Find(L"方向")->GetData(n);
  EXPECT_EQ(n, 42);
  // The unnamed child is dropped; the empty group stays a group.
  ASSERT_NE(f.Find(L"材料"), nullptr);
  // The group lost its one child, and both no list and an empty list count as having none.
  EXPECT_TRUE(f.Find(L"材料")->GetFields() == nullptr || f.Find(L"材料")->GetFields()->IsEmpty());
  ASSERT_NE(f.Find(L"空组"), nullptr);
  EXPECT_TRUE(f.Find(L"空组")->IsGroup());
  // A field the grid cannot store is kept.
  ASSERT_NE(f.Find(L"拥有"), nullptr);
  EXPECT_EQ(f.Find(L"拥有")->GetDataType(), TEntityField::kAcDbHardOwnershipId);
}

// Rows of one level with the same name give one field: the first row's
// type, the last row's value.
TEST_F(FieldEditor, RowsOfTheSameNameMakeOneField) {
  // The renaming comes last because @cell finds the row by its name 可见. By then the row is a
  // kString holding 7.5, so the kDouble found below can only come from the first row, and the 7.5
  // only from this one.
  auto run = Run(
      "@cell 1005 可见 类型\n@edit 1005 kString\n@cell 1005 可见 值\n@edit 1005 7.5\n"
      "@cell 1005 可见 名称\\项\n@edit 1005 厚度\n@click 确定\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  TEntityFields f = Saved();
  ASSERT_NE(f.Find(L"厚度"), nullptr);
  EXPECT_EQ(f.Find(L"厚度")->GetDataType(), TEntityField::kDouble);
  double d = 0;
  f.Find(L"厚度")->GetData(d);
  EXPECT_EQ(d, 7.5);
  // The renamed row was the only one called 可见, so no field of that name is left.
  EXPECT_EQ(f.Find(L"可见"), nullptr);
}

TEST_F(FieldEditor, SecondRunShowsTheSameAndCancelKeepsTheEntity) {
  auto first = Run("@click 确定\n");
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  auto second = Run("@cell 1005 厚度 值\n@edit 1005 7\n@click 取消\n");
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  // Cuts out the first grid printed, from its heading to the next line that starts with "@", the
  // echo of the first action. Edits made later in the script therefore stay out of the comparison.
  auto grid = [](const std::string& t) {
    size_t a = t.find("表格:");
    return t.substr(a, t.find("\n@", a) - a);
  };
  // The second grid comes from a wall already written back once by OK, so equal texts mean that
  // one pass through the dialog changed nothing visible.
  EXPECT_EQ(grid(first.transcript), grid(second.transcript));
  double d = 0;
  Saved().Find(L"厚度")->GetData(d);
  // The 7 was typed and the drawing saved after Cancel, so 120 shows that edits stay in the dialog
  // until OK.
  EXPECT_EQ(d, 120.0);
}

TEST_F(FieldEditor, ValueButtonsPickFromTheDrawing) {
  // A point needs one pick and a vector two, stored as their difference: 1,1 to 4,5 gives 3,4. A
  // plain number such as 厚度 has no button. 关联 is tried twice, with the wall itself and with Esc.
  auto run = Run(
      "@cell 1005 基点 值\n@button 1005\n10,20\n"
      "@cell 1005 方向 值\n@button 1005\n1,1\n4,5\n"
      "@cell 1005 厚度 值\n@button 1005\n"
      "@cell 1005 关联 值\n@button 1005\n#" + win::Utf8FromWide(wallId_.handle().text()) + "\n"
      "@button 1005\n<esc>\n"
      "@click 确定\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("2 基点 | [X=10 Y=20 Z=0] | kAcGePoint3d"), std::string::npos) << t;
  EXPECT_NE(t.find("6 方向 | [X=3 Y=4] | kAcGeVector2d"), std::string::npos) << t;
  EXPECT_NE(t.find("(单元格没有按钮，操作无效)"), std::string::npos);
  // Picking the edited entity itself changes nothing; Esc neither.
  EXPECT_NE(t.find("4 关联 | [>" + LineHandle() + "] | kAcDbSoftPointerId"), std::string::npos) << t;
  double xyz[3] = {0, 0, 0};
  Saved().Find(L"基点")->GetData(xyz);
  EXPECT_EQ(xyz[0], 10);
  EXPECT_EQ(xyz[1], 20);
}

TEST_F(FieldEditor, ChooserPresetsAndReturnsANamedObject) {
  // Three visits to the chooser: one cancelled after opening the layer branch, one accepted with
  // the preset, and one that picks a text style. The name is given as "standard" and shown as
  // "Standard", so the lookup ignores case.
  auto run = Run(
      "@cell 1005 图层 值\n@button 1005\n@dblclick 1006 数据库信息 > 图层\n@click 取消\n"
      "@button 1005\n@click 确定\n"
      "@button 1005\n@dblclick 1006 数据库信息 > 文字样式 > standard\n"
      "@click 确定\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("[对话框 实体数据]"), std::string::npos) << t;
  EXPECT_NE(t.find("      WALL *"), std::string::npos) << t;  // the preset layer is selected
  EXPECT_NE(t.find("3 图层 | [文字样式:Standard] | kAcDbHardPointerId"), std::string::npos) << t;
  int64_t id = 0;
  Saved().Find(L"图层")->GetData(id);
  // Non-zero means that the saved field still points somewhere; which object it is can be told
  // only from the grid text above.
  EXPECT_NE(id, 0);
}
// OK on an entity nobody edited gives back every field as it was: values
// (chars, doubles that no short text shows), pointers, order.
TEST_F(FieldEditor, OkWithoutEditsKeepsEveryField) {
  // Has to be read before the run, which saves over the same file.
  const TEntityFields before = Saved();
  auto run = Run("@click 确定\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const TEntityFields after = Saved();
  // Fatal on a mismatch, because the loop indexes both lists with the length of the first.
  ASSERT_EQ(after.Length(), before.Length());
  for (int i = 0; i < before.Length(); ++i) {
    SCOPED_TRACE(win::Utf8FromWide(before[i].GetName().GetString()));
    EXPECT_EQ(after[i].GetName(), before[i].GetName());
    EXPECT_EQ(after[i].GetDataType(), before[i].GetDataType());
    // Name and type are compared separately above so that a failure tells which part changed.
    EXPECT_TRUE(after[i] == before[i]);
  }
}

// Numbers are shown in a form that reads back to the same value, and so
// are texts typed in that form.
TEST_F(FieldEditor, NumbersAreShownAndReadInFullPrecision) {
  // A char is typed as its number, 66, and not as a letter. The 微点 text is the one the grid itself
  // shows, so typing it back must give the very same doubles.
  auto run = Run(
      "@cell 1005 字符 值\n@edit 1005 66\n"
      "@cell 1005 三分之一 值\n@edit 1005 0.30000000000000004\n"
      "@cell 1005 微点 值\n@edit 1005 X=0.3333333333333333 Y=1e-20 Z=-2.5e+300\n"
      "@cell 1005 基点 值\n@edit 1005 X=1E+5 Y=2e Z=3\n"
      "@click 确定\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  // Texts of the grid as first shown, before the edits: full digits where a value needs them, but
  // a plain 120 for a whole number.
  struct Shown {
    const char* text;
  } shown[] = {{"字符 | 65 | kChar"},
               {"三分之一 | 0.3333333333333333 | kDouble"},
               {"和 | 0.30000000000000004 | kDouble"},
               {"微点 | X=0.3333333333333333 Y=1e-20 Z=-2.5e+300 | kAcGePoint3d"},
               {"厚度 | 120 | kDouble"}};
  for (const auto& s : shown) EXPECT_NE(t.find(s.text), std::string::npos) << s.text << "\n" << t;
  TEntityFields f = Saved();
  int n = 0;
  double d = 0, xyz[3] = {0, 0, 0};
  ASSERT_NE(f.Find(L"字符"), nullptr);
  EXPECT_EQ(f.Find(L"字符")->GetDataType(), TEntityField::kChar);
  f.Find(L"字符")->GetData(n);
  EXPECT_EQ(n, 66);
  f.Find(L"三分之一")->GetData(d);
  // Compared with EXPECT_EQ, as a single lost digit would give a neighbouring double.
  EXPECT_EQ(d, 0.1 + 0.2);
  f.Find(L"微点")->GetData(xyz);
  EXPECT_EQ(xyz[0], 1.0 / 3);
  EXPECT_EQ(xyz[1], 1e-20);
  EXPECT_EQ(xyz[2], -2.5e300);
  // An exponent needs digits after it; "2e" is 2.
  f.Find(L"基点")->GetData(xyz);
  // The capital E and the plus sign are both accepted in an exponent: 1E+5 is 100000.
  EXPECT_EQ(xyz[0], 1e5);
  EXPECT_EQ(xyz[1], 2);
  EXPECT_EQ(xyz[2], 3);
}

// Picks are taken in the user system and stored in world terms; vectors
// turn with the system but do not move with its origin.
TEST_F(FieldEditor, PicksInAUserSystemAreStoredInWorldTerms) {
  // In the second case X runs along world Y and Y along world -X, from origin 100,0,0. The pick
  // 10,20 gives 100-20, 0+10, so 80,10. The vector 3,4 gives -4,3 without the origin. In the third
  // case only the height moves: 1+5 is 6.
  struct Case {
    const char* ucs;  // UCS answers: origin, point on X, point in XY
    const char* point;
    const char* vector;  // two picks
    const char* wantPoint;
    const char* wantVector;
  } cases[] = {
      {"\n", "10,20\n", "1,1\n4,5\n", "X=10 Y=20 Z=0", "X=3 Y=4"},
      {"100,0,0\n100,1,0\n99,0,0\n", "10,20\n", "1,1\n4,5\n", "X=80 Y=10 Z=0", "X=-4 Y=3"},
      {"0,0,5\n1,0,5\n1,1,5\n", "10,20,1\n", "0,0\n2,3\n", "X=10 Y=20 Z=6", "X=2 Y=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ucs);
    // Run cannot be used here, since its script starts with EDITFIELD and UCS has to be set before
    // the picks. The cases share one drawing, but each overwrites both fields, so the order does
    // not matter.
    auto run = RunCadhost(profile_,
                          std::string("UCS\n") + c.ucs + "EDITFIELD\n#" + win::Utf8FromWide(wallId_.handle().text()) +
                              "\n@cell 1005 基点 值\n@button 1005\n" + c.point + "@cell 1005 方向 值\n@button 1005\n" +
                              c.vector + "@click 确定\n.QSAVE\n",
                          {"/i", win::Utf8FromWide(path_)});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.transcript.find(std::string("基点 | [") + c.wantPoint + "]"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find(std::string("方向 | [") + c.wantVector + "]"), std::string::npos) << run.transcript;
  }
}
}  // namespace
