// ".var", ".gpn", TimOptions, SubstituteVariablesByNumbers.
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers.h"
#include "model/expression.h"

namespace quvo::model {
namespace {

// After the build, idle is flat place 1 and work, at LocNum 3, is flat place 2. Three more places
// and three more transitions follow, dummy's cond being place 3.
const char* kModule = R"(<place Name="idle" LocNum="1" Mark="1" Capacity="1" Clock="0"/>
    <place Name="work" LocNum="3" Mark="0" Capacity="1" Clock="0"/>
    <trans Name="start" LocNum="1"/>
    <arc StartPoint="idle" EndPoint="start"/><arc StartPoint="start" EndPoint="work"/>
    <evarc StartPoint="go" EndPoint="start"/>)";
const char* kIface = R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>)";

// The .var names elements by instance path and local number, with lines ending in CR LF or LF. p3
// is work's LocNum, so it marks flat place 2, and dummy//p1 marks place 3. The .gpn gets one line
// per marked place, holding the path and the flat number; t1 marks only TrChkInfo.
TEST(VariableList, MarksRequestedVariablesAndWritesGpn) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", kIface, kModule));
  b.dir.Write("m.var", "/TestOf_M/InstanceOf_M//t1\r\n/TestOf_M/InstanceOf_M//p3\n/TestOf_M/dummy//p1\r\n");
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  EXPECT_EQ(b.dir.Read("m.gpn"), "/TestOf_M/InstanceOf_M/ 2\r\n/TestOf_M/dummy/ 3\r\n");
  EXPECT_EQ(b.project.Opt.PlChkInfo, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(b.project.Opt.TrChkInfo, (std::vector<bool>{true, false, false, false}));
  std::vector<std::string> lines = {"/TestOf_M/InstanceOf_M//t1", "/TestOf_M/InstanceOf_M//p3", "/TestOf_M/dummy//p1"};
  EXPECT_EQ(VariableListLines(*b.project.Root, b.project.Opt), lines);
  SaveVariableList(*b.project.Root, b.project.Opt, b.dir.path() + "/again.var");
  EXPECT_EQ(test::Lines(b.dir.Read("again.var")), lines);
}

// A list naming another model's test instance is reported in the status line; the build succeeds
// but writes no .gpn.
TEST(VariableList, ListOfAnotherModelGivesNoGpn) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", kIface, kModule));
  b.dir.Write("m.var", "/TestOf_X/InstanceOf_X//p1\n");
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  EXPECT_EQ(b.view.status.back(), "Errors in the list of requested variables");
  EXPECT_FALSE(b.dir.Exists("m.gpn"));
}

// Transitions alone still give a .gpn, empty because only places go there.
TEST(VariableList, OnlyTransitionsGiveAnEmptyGpn) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", kIface, kModule));
  b.dir.Write("m.var", "/TestOf_M/InstanceOf_M//t1\n");
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  EXPECT_TRUE(b.dir.Exists("m.gpn"));
  EXPECT_EQ(b.dir.Read("m.gpn"), "");
}

// pX has no number after its letter, so Build throws instead of reporting in the status line.
TEST(VariableList, BadElementPartStopsTheBuildWithAMessage) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", kIface, kModule));
  b.dir.Write("m.var", "/TestOf_M/InstanceOf_M//pX\n");
  b.project.Load(b.dir.path() + "/m.xml");
  EXPECT_THROW(b.project.Build(), ModelException);
}

// With nothing marked, saving throws before any file is created.
TEST(VariableList, SavingNothingSelectedIsRefused) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", kIface, kModule));
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  EXPECT_THROW(SaveVariableList(*b.project.Root, b.project.Opt, b.dir.path() + "/none.var"), ModelException);
  EXPECT_FALSE(b.dir.Exists("none.var"));
}

// AND and & give *, OR and ! give +, NOT gives ~. Dotted names resolve from the root, ignoring
// case, to the flat number, so InstanceOf_M.work and its local p3 both become p2.
TEST(Expressions, SubstituteVariablesByNumbers) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", kIface, kModule));
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  const TBlock* root = b.project.Root.get();
  struct Case {
    const char* in;
    const char* out;
  } ok[] = {{"p1 AND NOT p2", "p1 *  ~p2"},
            {"( p1 )", "( p1)"},
            {"p1&p2 ! t3", "p1 * p2 + t3"},
            {"~p1 OR t2", " ~p1 + t2"},
            {"InstanceOf_M.work", "p2"},
            {"TestOf_M.InstanceOf_M.p3", "p2"},
            {"instanceof_m.IDLE & dummy.cond", "p1 * p3"}};
  for (const auto& c : ok) {
    std::string err, res;
    EXPECT_TRUE(SubstituteVariablesByNumbers(c.in, err, res, root)) << c.in;
    EXPECT_EQ(res, c.out) << c.in;
    EXPECT_EQ(err, "");
  }
  // Each of these fails with the same message: a comparison, an upper-case P, an unknown instance,
  // a number the module lacks, an empty element part, or the letter q.
  for (const char* bad : {"p1 > 2", "P1", "x.y", "InstanceOf_M.p9", "dummy.", "q1"}) {
    std::string err, res = "unchanged";
    EXPECT_FALSE(SubstituteVariablesByNumbers(bad, err, res, root)) << bad;
    EXPECT_EQ(err, "Illegal variable used");
  }
}

// AddNewCombination stores nothing without places; otherwise it copies the current marks, which
// SwitchToCombination(0) brings back. The folder list takes the subfolders of src in name order,
// leaving out the hidden one and plain files.
TEST(TimOptionsTest, CombinationsAndSearchPath) {
  TimOptions o;
  o.AddNewCombination("empty");
  EXPECT_TRUE(o.VarCombs.empty());
  o.PlList = {"p1", "p2"};
  o.PlChkInfo = {true, false};
  o.AddNewCombination("first");
  o.PlChkInfo = {false, false};
  o.SwitchToCombination(0);
  EXPECT_EQ(o.PlChkInfo, (std::vector<bool>{true, false}));
  test::ScratchDir dir;
  dir.Write("src/b/x.xml", "");
  dir.Write("src/a/x.xml", "");
  dir.Write("src/.hidden/x.xml", "");
  dir.Write("src/file.xml", "");
  ModelContext ctx(dir.path());
  TimOptions opt;
  InitSearchPath(ctx, opt);
  EXPECT_EQ(opt.FoldersList, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ctx.SearchPath, ctx.BasePath + ";" + dir.path() + "/src/a;" + dir.path() + "/src/b");
  // With no folder checked, the search path is the base path alone: the start folder and its
  // sysmod.
  opt.FLChecked = {false, false};
  opt.ComposeSearchPath(ctx);
  EXPECT_EQ(opt.SearchPathTxt, "");
  EXPECT_EQ(ctx.SearchPath, ctx.BasePath);
  EXPECT_EQ(ctx.BasePath, dir.path() + ";" + dir.path() + "/sysmod");
}

}  // namespace
}  // namespace quvo::model
