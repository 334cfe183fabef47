// TGroupEdit through the console host: creating, adding to, removing from
// and dissolving groups, and the choice among several groups of one entity.
#include <algorithm>

#include "edit_tools_drawing.h"

namespace {
using qztest::CountOf;
using Picks = std::vector<std::string>;

// Drives the group command with scripted console input, then checks both the transcript and the
// groups in the drawing saved by the run. SetUp draws five lines and keeps their picks in e; a
// test adds the groups it needs, passes Run a script in which an empty line stands for Enter, and
// reads the outcome through Members, HasGroup or SavedGroups. Member lists are sorted on both
// sides before comparing, so the order inside a group is not part of what is tested.
class GroupEdit : public qztest::EditDrawing {
 protected:
  void SetUp() override {
    EditDrawing::SetUp();
    // Parallel lines at y = 0, 10, 20, 30 and 40, so none touches another.
    for (int i = 0; i < 5; ++i) e.push_back(AddLine(0, 10.0 * i, 100, 10.0 * i));
  }
  // Members of the saved group of that name, sorted; empty when it is gone.
  Picks Members(const std::wstring& name) const {
    for (auto& g : SavedGroups())
      if (g.first == name) {
        Picks m = g.second;
        std::sort(m.begin(), m.end());
        return m;
      }
    return {};
  }
  // Tells a group that is gone from one that is still there without members; Members gives an
  // empty list for both.
  bool HasGroup(const std::wstring& name) const {
    for (auto& g : SavedGroups())
      if (g.first == name) return true;
    return false;
  }
  Picks Sorted(Picks p) const {
    std::sort(p.begin(), p.end());
    return p;
  }
  Picks e;  // five lines
};

TEST_F(GroupEdit, EnterOrNMakesAnUnnamedGroupOfThePicks) {
  // The empty answer takes the default N shown in the prompt, so both answers must end alike.
  for (const char* answer : {"", "n"}) {
    SCOPED_TRACE(answer);
    // Two passes of picks, two lines and then one; the empty line ends the selection, and the
    // message counts all 3 together.
    auto run = Run(std::string("TGroupEdit\n") + answer + "\n" + e[0] + " " + e[1] + "\n" + e[2] + "\n\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.transcript.find("请选择操作[创建(N)/添加(A)/移除(R)/分解(X)] <N>:"), std::string::npos);
    EXPECT_EQ(CountOf(run.transcript, "\n3个对象成功编组!"), 1u) << run.transcript;
    auto groups = SavedGroups();
    // Still one group on the second turn of the loop: a run starts from db, not from the drawing
    // the previous run saved.
    ASSERT_EQ(groups.size(), 1u);
    // Only the start of the generated name is fixed, so the rest of it is not compared.
    EXPECT_EQ(groups[0].first.substr(0, 2), L"*A");
    EXPECT_EQ(Sorted(groups[0].second), Sorted({e[0], e[1], e[2]}));
  }
}

TEST_F(GroupEdit, CancelledRunsChangeNothing) {
  AddGroup(L"G", {e[0], e[1]});
  // Esc at the first prompt; Enter without picks when creating; Esc at the
  // group pick; a pick of an entity in no group, then Enter.
  const std::vector<std::string> scripts = {"TGroupEdit\n<esc>\n", "TGroupEdit\n\n\n", "TGroupEdit\nA\n<esc>\n",
                                           "TGroupEdit\nR\n" + e[3] + "\n\n"};
  for (const std::string& s : scripts) {
    SCOPED_TRACE(s);
    auto run = Run(s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Searching for the bare words catches a success or failure message of whichever operation the
    // script reached.
    EXPECT_EQ(run.transcript.find("成功"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("失败"), std::string::npos) << run.transcript;
    auto groups = SavedGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Sorted(groups[0].second), Sorted({e[0], e[1]}));
  }
}

TEST_F(GroupEdit, AddAppendsOnlyObjectsNotYetMembers) {
  AddGroup(L"G", {e[0], e[1]});
  // e[1] is already in the group and e[2] is not, so the message must count 1 and not 2.
  auto run = Run("TGroupEdit\nA\n" + e[0] + "\n" + e[1] + " " + e[2] + "\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "\n请选择编组<退出>:"), 1u) << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "\n1个对象成功添加到编组!"), 1u) << run.transcript;
  EXPECT_EQ(Members(L"G"), Sorted({e[0], e[1], e[2]}));
}

TEST_F(GroupEdit, AddOfMembersOnlyFailsAndLeavesTheGroup) {
  AddGroup(L"G", {e[0], e[1]});
  // The lower-case letter is taken like the capital. Both picks are members already, so there is
  // nothing to add and the failure message comes instead of a count of 0.
  auto run = Run("TGroupEdit\na\n" + e[1] + "\n" + e[0] + " " + e[1] + "\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "\n实体添加失败!"), 1u) << run.transcript;
  EXPECT_EQ(Members(L"G"), Sorted({e[0], e[1]}));
}

TEST_F(GroupEdit, RemoveTakesTheMembersOfEveryPass) {
  AddGroup(L"G", {e[0], e[1], e[2], e[3]});
  // Two passes, the second with an object outside the group, then Enter.
  auto run = Run("TGroupEdit\nR\n" + e[0] + "\n" + e[0] + "\n" + e[2] + " " + e[4] + "\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // One prompt for each of the two passes and one more that the empty line answers.
  EXPECT_EQ(CountOf(run.transcript, "\n请选择要从该组移除的对象<退出>: "), 3u) << run.transcript;
  // e[0] and e[2] are counted over both passes; e[4] is outside the group and adds nothing.
  EXPECT_EQ(CountOf(run.transcript, "\n2个对象成功从编组移除!"), 1u) << run.transcript;
  EXPECT_EQ(Members(L"G"), Sorted({e[1], e[3]}));
  EXPECT_NE(Saved<AcDbLine>(e[0]), nullptr);  // out of the group, still drawn
}

TEST_F(GroupEdit, RemoveEndsQuietlyOnEscOrWithoutMembers) {
  AddGroup(L"G", {e[0], e[1]});
  // Esc throws away the pass before it as well: e[0] was picked for removal but stays a member.
  auto esc = Run("TGroupEdit\nR\n" + e[0] + "\n" + e[0] + "\n<esc>\n");
  ASSERT_EQ(esc.exitCode, 0) << esc.errors;
  EXPECT_EQ(esc.transcript.find("成功从编组移除"), std::string::npos) << esc.transcript;
  EXPECT_EQ(esc.transcript.find("编组内实体移除失败"), std::string::npos) << esc.transcript;
  EXPECT_EQ(Members(L"G"), Sorted({e[0], e[1]}));

  // Enter, unlike Esc, does report when nothing picked belongs to the group.
  auto none = Run("TGroupEdit\nR\n" + e[0] + "\n" + e[3] + "\n\n");
  EXPECT_EQ(CountOf(none.transcript, "\n编组内实体移除失败!"), 1u) << none.transcript;
  EXPECT_EQ(Members(L"G"), Sorted({e[0], e[1]}));
}

TEST_F(GroupEdit, AnEntityInTwoGroupsAsksForEachInTurn) {
  AddGroup(L"G1", {e[0], e[1]});
  AddGroup(L"G2", {e[0], e[2]});
  // N, N: no group taken, the pick prompt again; then N and Enter: G2.
  auto run = Run("TGroupEdit\nA\n" + e[0] + "\nN\nN\n" + e[0] + "\nN\n\n" + e[3] + "\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "\n请选择编组<退出>:"), 2u) << run.transcript;
  // Two questions for each pick of e[0]: N and N the first time, then N for G1 and Enter for G2.
  // The script relies on G1 being asked about first.
  EXPECT_EQ(CountOf(run.transcript, "\n是否是这个组?[是(Y)/否(N)]<Y>: "), 4u) << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "\n1个对象成功添加到编组!"), 1u) << run.transcript;
  EXPECT_EQ(Members(L"G1"), Sorted({e[0], e[1]}));
  EXPECT_EQ(Members(L"G2"), Sorted({e[0], e[2], e[3]}));
}

TEST_F(GroupEdit, YAcceptsAndEscGivesUpTheChoice) {
  AddGroup(L"G1", {e[0], e[1]});
  AddGroup(L"G2", {e[0], e[2]});
  // y accepts G1, the first group offered, so removing e[1] leaves it with e[0] alone; a group of
  // one member is kept.
  auto yes = Run("TGroupEdit\nR\n" + e[0] + "\ny\n" + e[1] + "\n\n");
  EXPECT_EQ(CountOf(yes.transcript, "\n1个对象成功从编组移除!"), 1u) << yes.transcript;
  EXPECT_EQ(Members(L"G1"), Picks{e[0]});

  // Esc at the question: no group, the pick prompt again, then Esc.
  auto esc = Run("TGroupEdit\nR\n" + e[0] + "\n<esc>\n<esc>\n");
  EXPECT_EQ(CountOf(esc.transcript, "\n请选择编组<退出>:"), 2u) << esc.transcript;
  EXPECT_EQ(Members(L"G1"), Sorted({e[0], e[1]}));
  EXPECT_EQ(Members(L"G2"), Sorted({e[0], e[2]}));
}

TEST_F(GroupEdit, ExplodeDissolvesOnlyGroupsSelectedWhole) {
  AddGroup(L"WHOLE", {e[0], e[1]});
  AddGroup(L"PART", {e[2], e[3]});
  // Both members of WHOLE are picked but only one of the two in PART, so a single group qualifies.
  auto run = Run("TGroupEdit\nX\n" + e[0] + " " + e[1] + " " + e[2] + "\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "\n1个编组成功分解!"), 1u) << run.transcript;
  EXPECT_FALSE(HasGroup(L"WHOLE"));
  EXPECT_EQ(Members(L"PART"), Sorted({e[2], e[3]}));
  EXPECT_NE(Saved<AcDbLine>(e[0]), nullptr);
  EXPECT_NE(Saved<AcDbLine>(e[1]), nullptr);

  // WHOLE exists again here, since the run starts from db, but none of its lines is picked.
  auto none = Run("TGroupEdit\nX\n" + e[2] + " " + e[4] + "\n\n");
  EXPECT_EQ(CountOf(none.transcript, "\n没有编组被选中!"), 1u) << none.transcript;
  EXPECT_EQ(Members(L"PART"), Sorted({e[2], e[3]}));
}
}  // namespace
