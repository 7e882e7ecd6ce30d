// The name map: its file text, reading it back, replacing names in formulas and predicates, and the
// names and warnings Build derives from the model.
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers.h"
#include "model/namemap.h"
#include "model/project.h"

namespace fs = std::filesystem;

namespace quvo::model {
namespace {

NameMap Small() {
  NameMap m;
  m.Set('p', 1, "plant.valve.closed");
  m.Set('p', 2, "plant.tank.overflow");
  m.Set('t', 1, "controller.stop");
  return m;
}

TEST(NameMap, TextRoundTripAndLabels) {
  NameMap m = Small();
  EXPECT_EQ(m.Text(), "p1 plant.valve.closed\r\np2 plant.tank.overflow\r\nt1 controller.stop\r\n");
  NameMap back;
  std::string error;
  ASSERT_TRUE(NameMap::Parse("p1 plant.valve.closed\np2 plant.tank.overflow\r\n\nt1 controller.stop\n", back, error))
      << error;
  EXPECT_EQ(back.Text(), m.Text());
  EXPECT_EQ(back.Label('p', 2), "plant.tank.overflow [p2]");
  EXPECT_EQ(back.Label('p', 7), "p7");  // a node without a name
  char kind = 0;
  std::uint32_t n = 0;
  ASSERT_TRUE(back.Resolve("Controller.STOP", kind, n));  // names compare without case
  EXPECT_EQ(kind, 't');
  EXPECT_EQ(n, 1u);
}

TEST(NameMap, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {Case{"p1 a.b\nx2 c.d\n", "line 2: expected \"p\" or \"t\", a number, a blank and a name"},
                        Case{"p0 a.b\n", "line 1: \"0\" is no node number"},
                        Case{"pz a.b\n", "line 1: \"z\" is no node number"},
                        Case{"p1\n", "line 1: expected \"p\" or \"t\", a number, a blank and a name"},
                        Case{"p1 a b\n", "line 1: the name is empty or holds a blank"}}) {
    NameMap m;
    std::string error;
    EXPECT_FALSE(NameMap::Parse(c.text, m, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(NameMap, SubstituteReplacesDottedNamesOnly) {
  NameMap m = Small();
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {
           Case{"AG NOT m(plant.tank.overflow)", "AG NOT m(p2)"},
           Case{"AG (plant.valve.closed -> NOT plant.tank.overflow)", "AG (p1 -> NOT p2)"},
           Case{"E controller.stop X TRUE", "E t1 X TRUE"},
           // Comments, quoted names, numbers, colours and plain tokens stay as written.
           Case{"AG p2 (* plant.tank.overflow *)", "AG p2 (* plant.tank.overflow *)"},
           Case{"AG NOT m(\"a.b\") AND m(p6.2) AND EF[0,3] p1", "AG NOT m(\"a.b\") AND m(p6.2) AND EF[0,3] p1"},
           Case{"plant.valve.closed & ~plant.tank.overflow ! t1", "p1 & ~p2 ! t1"},
       }) {
    std::string out, error;
    ASSERT_TRUE(m.Substitute(c.in, out, error)) << c.in << ": " << error;
    EXPECT_EQ(out, c.out);
  }
  std::string out, error;
  EXPECT_FALSE(m.Substitute("AG NOT plant.tank.nosuch", out, error));
  EXPECT_EQ(error.rfind("no place or transition is named plant.tank.nosuch", 0), 0u) << error;
  // A name one letter off: the error offers the name meant (the others differ in most letters).
  EXPECT_FALSE(m.Substitute("AG NOT plant.tank.overfow", out, error));
  EXPECT_EQ(error, "no place or transition is named plant.tank.overfow (closest: plant.tank.overflow)");
  // Left for another resolver only when that one knows the name.
  auto ports = [](std::string_view n) { return n == "plant.is_full"; };
  EXPECT_TRUE(m.Substitute("plant.is_full & plant.valve.closed", out, error, true, ports));
  EXPECT_EQ(out, "plant.is_full & p1");
  EXPECT_FALSE(m.Substitute("plant.is_ful", out, error, true, ports));
  EXPECT_EQ(error, "no place or transition is named plant.is_ful");
  EXPECT_TRUE(m.Substitute("AG NOT plant.nosuch", out, error, true));  // left for another resolver
  EXPECT_EQ(out, "AG NOT plant.nosuch");
  m.MarkAmbiguous("plant.tank.overflow");
  EXPECT_FALSE(m.Substitute("AG NOT plant.tank.overflow", out, error, true));
  EXPECT_EQ(error, "the name plant.tank.overflow stands for more than one place or transition");
}

// Build of the tank model writes TYPE.names beside the analyzer files; the names and numbers follow the
// module files (instances in network order, elements in file order).
TEST(NameMap, BuildWritesTheNamesOfTheTankModel) {
  test::ScratchDir dir;
  fs::copy(fs::path(MODEL_SOURCE_ROOT) / "examples/tank", dir.path(), fs::copy_options::recursive);
  fs::create_directories(dir.path() + "/torv");
  ModelContext ctx(dir.path());
  Project p(ctx);
  InitSearchPath(ctx, p.Opt);
  p.Load(dir.path() + "/tank.xml");
  p.Build();
  ASSERT_TRUE(p.IsBuilt());
  EXPECT_EQ(p.NamesFile, dir.path() + "/torv/tanksystem.names");
  EXPECT_EQ(test::Lines(dir.Read("torv/tanksystem.names")),
            (std::vector<std::string>{"p1 plant.valve.closed", "p2 plant.valve.opened", "p3 plant.tank.empty",
                                      "p4 plant.tank.half", "p5 plant.tank.full", "p6 plant.tank.overflow",
                                      "p7 controller.idle", "p8 controller.filling", "t1 plant.valve.do_open",
                                      "t2 plant.valve.do_close", "t3 plant.tank.rise", "t4 plant.tank.rise_full",
                                      "t5 plant.tank.spill", "t6 plant.tank.use", "t7 plant.tank.use_last",
                                      "t8 controller.start", "t9 controller.stop"}));
  EXPECT_TRUE(p.NameWarnings.empty());
  NameMap read;
  std::string error;
  ASSERT_TRUE(NameMap::Read(p.NamesFile, read, error)) << error;
  EXPECT_EQ(read.Text(), p.Names.Text());
}

// What a formula could confuse: two elements of one instance with one name, a name the analyzer
// files cut, an element without LocNum, and one short name in two instances.
TEST(NameMap, BuildWarnsAboutNamesAFormulaCouldConfuse) {
  test::ScratchDir dir;
  fs::create_directories(dir.path() + "/torv");
  dir.Write("m.xml", test::Module("m", "", R"(
    <place Name="busy" LocNum="1" Mark="1" Capacity="1" Clock="0"/>
    <place Name="Busy" LocNum="2" Mark="0" Capacity="1" Clock="0"/>
    <place Name="a_very_long_place_name" LocNum="3" Mark="0" Capacity="1" Clock="0"/>
    <trans Name="go" x="0" y="0"/>
    <arc StartPoint="busy" EndPoint="go"/>)"));
  dir.Write("top.xml", test::Composite("top", "", R"(<ModuleInstance Name="one" Type="m"/>
    <ModuleInstance Name="two" Type="m"/>)"));
  ModelContext ctx(dir.path());
  Project p(ctx);
  InitSearchPath(ctx, p.Opt);
  p.Load(dir.path() + "/top.xml");
  p.Build();
  ASSERT_TRUE(p.IsBuilt());
  auto has = [&](const std::string& part) {
    for (const auto& w : p.NameWarnings)
      if (w.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("one: 2 elements are named busy")) << ::testing::PrintToString(p.NameWarnings);
  EXPECT_TRUE(has("one.a_very_long_place_name [p3]: the analyzer files keep 16 characters of its name (a_very_long_plac)"));
  EXPECT_TRUE(has("two: an element without LocNum gets the local number 0"));
  EXPECT_TRUE(has("busy (p1, p2, p4, p5)"));
  // Neither "busy" resolves; the others do.
  char kind = 0;
  std::uint32_t n = 0;
  EXPECT_FALSE(p.Names.Resolve("one.busy", kind, n));
  ASSERT_TRUE(p.Names.Resolve("two.a_very_long_place_name", kind, n));
  EXPECT_EQ(n, 6u);
  ASSERT_TRUE(p.Names.Resolve("two.go", kind, n));
  EXPECT_EQ(kind, 't');
  EXPECT_EQ(n, 2u);
}

}  // namespace
}  // namespace quvo::model
