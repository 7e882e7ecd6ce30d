// Load and Build, test environment, system modules, error entries, numbering and
// resolution across module boundaries under both weight rules.
#include <gtest/gtest.h>

#include "helpers.h"
#include "model/translate.h"

namespace quvo::model {
namespace {

using test::Bench;
using test::Composite;
using test::Module;

// Builds one `<place>` element with Capacity fixed at 1 and Clock at 0, e.g. Place(9, "c") gives
// `<place LocNum="9" Name="c" Mark="0" Capacity="1" Clock="0"/>`.
std::string Place(int n, const std::string& name, int mark = 0) {
  return "<place LocNum=\"" + std::to_string(n) + "\" Name=\"" + name + "\" Mark=\"" + std::to_string(mark) +
         "\" Capacity=\"1\" Clock=\"0\"/>";
}
// Any extra attributes go after Name with a blank before them, so an empty `extra` leaves only a
// trailing blank before "/>".
std::string Trans(int n, const std::string& name, const std::string& extra = "") {
  return "<trans LocNum=\"" + std::to_string(n) + "\" Name=\"" + name + "\" " + extra + "/>";
}
// The tag picks the arc kind ("arc", "evarc" or "condarc" in these tests). s and d name places,
// transitions or ports, or "instance.port" inside a composite. `extra` carries attributes such as
// ArcWeight.
std::string Arc(const std::string& tag, const std::string& s, const std::string& d, const std::string& extra = "") {
  return "<" + tag + " StartPoint=\"" + s + "\" EndPoint=\"" + d + "\" " + extra + "/>";
}
// `type` is the module name that Load looks up as a file. The coordinates are fixed at 0 because
// layout plays no part in the build.
std::string Inst(const std::string& name, const std::string& type) {
  return "<ModuleInstance Name=\"" + name + "\" Type=\"" + type + "\" x=\"0\" y=\"0\"/>";
}
// Only the Connection element is built. Callers wrap it in <EventConnections> or <DataConnections>
// themselves, and that wrapper decides which kind of port pair it must join.
std::string Conn(const std::string& s, const std::string& d) {
  return "<Connection Source=\"" + s + "\" Destination=\"" + d + "\"/>";
}

// The places are written with local numbers 9, 2 and 5. The flat net numbers them 1 to 3 in
// ascending local order, so "a" (LocNum 2) becomes 1 and "c" (LocNum 9) becomes 3. The module has
// no inputs, so no test environment and no system module are added.
TEST(Assembly, BasicModuleWithoutInputsNumbersInLocalOrder) {
  Bench b;
  b.dir.Write("m.xml", Module("M", "", Place(9, "c") + Place(2, "a") + Place(5, "b") + Trans(4, "t") +
                                           Arc("arc", "a", "t") + Arc("arc", "t", "c")));
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  EXPECT_FALSE(b.project.Root->TestEnv);
  EXPECT_EQ(b.ctx.SystemModule, nullptr);
  auto places = b.project.FlatNet->Places();
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0]->SymbName, "a");
  EXPECT_EQ(places[0]->ID, 1u);
  EXPECT_EQ(places[2]->SymbName, "c");
  EXPECT_EQ(places[2]->ID, 3u);
  // GetPrefixP maps global place 3 back to its local number 9. The root has no instance path, so
  // the prefix starts with "//".
  EXPECT_EQ(b.project.Root->GetPrefixP(3), "//p9");
  EXPECT_EQ(b.project.Opt.ModulesList, std::vector<std::string>{"-root:M"});
  // Each entry pairs the global number with the place's symbolic name, in global order.
  EXPECT_EQ(b.project.Opt.PlList, (std::vector<std::string>{"p1/a", "p2/b", "p3/c"}));
  // Build reports these four steps in this order. Ready comes only after the .pnt file is written.
  std::vector<std::string> status = {"Built modules: 1 building M", "Set global numbers in modules: 1",
                                     "Writing toM.pnt file", "Ready"};
  EXPECT_EQ(b.view.status, status);
  // All four analyzer files are named after the root type M and land in the torv/ folder of the
  // start folder.
  EXPECT_TRUE(b.dir.Exists("torv/M.pnt"));
  EXPECT_TRUE(b.dir.Exists("torv/M.tmd"));
  EXPECT_TRUE(b.dir.Exists("torv/M.syn"));
  EXPECT_TRUE(b.dir.Exists("torv/M.xml"));
  // A second Build changes nothing.
  b.view.status.clear();
  b.project.Build();
  EXPECT_EQ(b.view.status, std::vector<std::string>{"This project is already built"});
}

// M has an open event input and an open condition input. The root therefore becomes a generated
// TestOf_M holding the module as InstanceOf_M, plus a system module instance "dummy" of type
// serv_ve that feeds those inputs.
TEST(Assembly, TestEnvironmentAroundAModuleWithInputs) {
  Bench b;
  b.dir.Write("m.xml", Module("M", R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>
                                      <InputVars><VarDeclaration Name="ok" LocNum="1"/></InputVars>)",
                              Place(1, "a", 1) + Place(3, "b") + Trans(1, "t") + Arc("arc", "a", "t") +
                                  Arc("arc", "t", "b") + Arc("evarc", "go", "t") + Arc("condarc", "ok", "t", "ArcWeight=\"2\"")));
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  TBlock& root = *b.project.Root;
  EXPECT_TRUE(root.TestEnv);
  EXPECT_EQ(root.Name, "TestOf_M");
  ASSERT_EQ(root.Instances().size(), 2u);
  EXPECT_EQ(root.Instances()[0]->Name, "InstanceOf_M");
  EXPECT_EQ(root.Instances()[1]->Name, "dummy");
  EXPECT_EQ(root.Instances()[1]->TypeN, "serv_ve");
  // The module's places first, the system module's last; its first place and transition are the
  // default sources of the open inputs.
  EXPECT_EQ(b.project.FlatNet->Places()[0]->SymbName, "a");
  EXPECT_EQ(b.project.FlatNet->Places()[2]->SymbName, "cond");
  TTransition* t = b.project.FlatNet->Transitions()[0];
  // LinkNum[3] holds the event sources of a transition and LinkNum[5] its condition places, both
  // as global numbers.
  EXPECT_EQ(t->LinkNum[3], std::vector<std::uint32_t>{2});  // serv_ve "event" is transition 2
  EXPECT_EQ(t->LinkNum[5], std::vector<std::uint32_t>{3});  // serv_ve "cond" is place 3
  // The weight 2 of the condarc from "ok" reaches InCapCond unchanged through the test
  // environment.
  EXPECT_EQ(t->InCapCond, std::vector<std::uint32_t>{2});
  // Global place 2 is "b" with local number 3 inside InstanceOf_M. Global transition 2 is
  // serv_ve's local t1, so the prefix carries each element's own instance path.
  EXPECT_EQ(root.GetPrefixP(2), "/TestOf_M/InstanceOf_M//p3");
  EXPECT_EQ(root.GetPrefixT(2), "/TestOf_M/dummy//t1");
  // The first entry marks the root type. The instance names follow in network order.
  EXPECT_EQ(b.project.Opt.ModulesList, (std::vector<std::string>{"-root:M", "InstanceOf_M", "dummy"}));
}

// The top-level instance's type has no file, so Load itself fails and leaves nothing loaded. The
// text after "in " is empty in the error, and a later Build only reports that no model is loaded.
TEST(Assembly, MissingTypeFailsTheBuildWithItsLine) {
  Bench b;
  b.dir.Write("top.xml", Composite("Top", "", Inst("a", "Nowhere")));
  b.project.Load(b.dir.path() + "/top.xml");
  EXPECT_FALSE(b.project.Loaded());
  EXPECT_EQ(b.view.errorPage, std::vector<std::string>{"Error: File with model not found: Nowhere - Nowhere in "});
  b.project.Build();
  EXPECT_EQ(b.view.status.back(), "No model loaded!");
}

// Here the missing type sits one level down. The failure ends Build with severe errors, and the
// project stays loaded but unbuilt.
TEST(Assembly, MissingTypeInANestedCompositeFailsTheBuild) {
  Bench b;
  b.dir.Write("inner.xml", Composite("Inner", "", Inst("x", "Nowhere")));
  b.dir.Write("top.xml", Composite("Top", "", Inst("i", "inner")));
  EXPECT_FALSE(b.LoadBuild("top.xml"));
  EXPECT_EQ(b.view.errorPage, std::vector<std::string>{"Error: File with model not found: Nowhere - Nowhere in "});
  EXPECT_EQ(b.view.status.back(), "The build failed due to severe errors");
  EXPECT_TRUE(b.project.Loaded());  // loaded again, unbuilt
  EXPECT_FALSE(b.project.IsBuilt());
}

// The test expects "A " to clash with "a", so the instance name is reported trimmed as "A". Only
// this first duplicate appears on the error page, even though "c" is also present.
TEST(Assembly, DuplicateInstancesAndMissingPorts) {
  Bench b;
  b.dir.Write("leaf.xml", Module("leaf", R"(<EventInputs><Event Name="x" LocNum="1"/></EventInputs>
                                           <EventOutputs><Event Name="y" LocNum="1"/></EventOutputs>)",
                                 Place(1, "p", 1) + Trans(1, "t") + Arc("arc", "p", "t") + Arc("evarc", "x", "t") +
                                     Arc("evarc", "t", "y")));
  b.dir.Write("dup.xml", Composite("Dup", "", Inst("a", "leaf") + Inst("A ", "leaf") + Inst("c", "leaf")));
  b.project.Load(b.dir.path() + "/dup.xml");
  EXPECT_EQ(b.view.errorPage, std::vector<std::string>{"Error: Instance with a duplicate name: A - A in Dup"});
  // "y" is an event output of leaf, so "b.y" cannot be a connection destination. The error names
  // the full path of the composite's file.
  b.dir.Write("port.xml", Composite("Port", "", Inst("a", "leaf") + Inst("b", "leaf") +
                                                    "<EventConnections>" + Conn("a.y", "b.y") +
                                                    "</EventConnections>"));
  b.project.Load(b.dir.path() + "/port.xml");
  std::string f = b.dir.path() + "/port.xml";
  EXPECT_EQ(b.view.errorPage, std::vector<std::string>{"Error: Arc destination does not exist: b.y - b.y in " + f});
}

// Both a composite that contains itself and two composites that contain each other are refused.
// The message gives the instance path (e.g. "q.p") and the type that closes the loop.
TEST(Assembly, SelfContainingAndMutuallyContainingComposites) {
  Bench b;
  b.dir.Write("selfy.xml", Composite("selfy", "", Inst("me", "selfy")));
  EXPECT_FALSE(b.LoadBuild("selfy.xml"));
  ASSERT_EQ(b.view.errorPage.size(), 1u);
  EXPECT_NE(b.view.errorPage[0].find("Circular Data Reference: me - selfy"), std::string::npos);
  b.dir.Write("ping.xml", Composite("ping", "", Inst("q", "pong")));
  b.dir.Write("pong.xml", Composite("pong", "", Inst("p", "ping")));
  EXPECT_FALSE(b.LoadBuild("ping.xml"));
  EXPECT_NE(b.view.errorPage[0].find("Circular Data Reference: q.p - ping"), std::string::npos);
}

// Two composite levels between a condition output and a condition input: arc weights 1 (into the
// transition), 3 and 2 (connections), 1 (from the place).
class WeightRules : public ::testing::TestWithParam<std::pair<bool, std::uint32_t>> {};

// The path weights are 1, 3, 2 and 1. With MinCapacityOnPath set, InCapCond is min = 1; without it
// the expected value is 3, the largest of them.
TEST_P(WeightRules, AcrossTwoCompositeLevels) {
  Bench b;
  b.ctx.Options.MinCapacityOnPath = GetParam().first;
  b.dir.Write("srcm.xml", Module("srcm", R"(<OutputVars><VarDeclaration Name="out" LocNum="1"/></OutputVars>)",
                                 Place(1, "full", 1) + Arc("condarc", "full", "out")));
  b.dir.Write("dstm.xml", Module("dstm", R"(<InputVars><VarDeclaration Name="in" LocNum="1"/></InputVars>)",
                                 Place(1, "w", 1) + Trans(1, "go") + Arc("arc", "w", "go") + Arc("condarc", "in", "go")));
  b.dir.Write("inner.xml", Composite("inner", R"(<InputVars><VarDeclaration Name="cin" LocNum="1"/></InputVars>)",
                                     Inst("d", "dstm") + Arc("condarc", "cin", "d.in", "ArcWeight=\"3\"")));
  b.dir.Write("top.xml", Composite("top", "", Inst("s", "srcm") + Inst("i", "inner") +
                                                  Arc("condarc", "s.out", "i.cin", "ArcWeight=\"2\"")));
  ASSERT_TRUE(b.LoadBuild("top.xml"));
  // Every input in this model is connected, so no system module is added.
  EXPECT_EQ(b.ctx.SystemModule, nullptr);
  TTransition* go = b.project.FlatNet->Transitions()[0];
  // go's condition input resolves through both composite levels to place 1, "full" in srcm.
  EXPECT_EQ(go->LinkNum[5], std::vector<std::uint32_t>{1});
  EXPECT_EQ(go->InCapCond, std::vector<std::uint32_t>{GetParam().second});
  // The net text of go shows condition place 1 with the same weight after "1:" as InCapCond.
  EXPECT_EQ(PntLines(*b.project.FlatNet)[7 + 2], "1 :    0 v  1:" + std::to_string(GetParam().second) + " ;  ;");
  // Origins and InWeight of the elements the resolution went through.
  TBlock* inner = b.project.Root->Instances()[1];
  // Instance index 1 is "i", the inner composite. Its condition input records place 1 as the
  // origin the resolution passed through.
  EXPECT_EQ(inner->IOs(kind::InstCondIn)[0]->Origins, std::vector<std::uint32_t>{1});
}

INSTANTIATE_TEST_SUITE_P(MinAndMax, WeightRules,
                         ::testing::Values(std::make_pair(true, 1u), std::make_pair(false, 3u)));

// The same place reaches go twice through d.a and d.b. LinkNum keeps both entries, but only the
// first entry carries the merged weight and the repeat gets 0.
TEST(Assembly, SingleSourceRulesMergeRepeatedPlaces) {
  for (bool sum : {false, true}) {
    Bench b;
    b.ctx.Options.SumOfCapacities = sum;
    b.dir.Write("srcm.xml", Module("srcm", R"(<OutputVars><VarDeclaration Name="out" LocNum="1"/></OutputVars>)",
                                   Place(1, "full", 1) + Arc("condarc", "full", "out", "ArcWeight=\"5\"")));
    b.dir.Write("dstm.xml",
                Module("dstm", R"(<InputVars><VarDeclaration Name="a" LocNum="1"/><VarDeclaration Name="b" LocNum="2"/></InputVars>)",
                       Trans(1, "go") + Arc("condarc", "a", "go", "ArcWeight=\"2\"") +
                           Arc("condarc", "b", "go", "ArcWeight=\"4\"")));
    b.dir.Write("top.xml", Composite("top", "", Inst("s", "srcm") + Inst("d", "dstm") + "<DataConnections>" +
                                                    Conn("s.out", "d.a") + Conn("s.out", "d.b") + "</DataConnections>"));
    ASSERT_TRUE(b.LoadBuild("top.xml"));
    TTransition* go = b.project.FlatNet->Transitions()[0];
    EXPECT_EQ(go->LinkNum[5], (std::vector<std::uint32_t>{1, 1}));
    // min(2,1,5)=1 and min(4,1,5)=1 through the weight-1 connections; merged by maximum or sum.
    EXPECT_EQ(go->InCapCond, (std::vector<std::uint32_t>{sum ? 2u : 1u, 0u}));
    // In the net text the repeated place appears once, with the merged weight.
    EXPECT_EQ(TransitionLine(*go), std::string("1 :    0 v  1:") + (sum ? "2" : "1") + " ;  ;");
  }
}

// Instances are numbered in network order: s1's fire is transition 1, s2's fire is 2 and r's take
// is 3. An input fed by two outputs lists both senders.
TEST(Assembly, EventInputFedByTwoOutputsListsBothSenders) {
  Bench b;
  b.dir.Write("snd.xml", Module("snd", R"(<EventOutputs><Event Name="o" LocNum="1"/></EventOutputs>)",
                                Place(1, "r", 1) + Trans(1, "fire") + Arc("arc", "r", "fire") + Arc("arc", "fire", "r") +
                                    Arc("evarc", "fire", "o")));
  b.dir.Write("rcv.xml", Module("rcv", R"(<EventInputs><Event Name="i" LocNum="1"/></EventInputs>)",
                                Place(1, "r", 1) + Trans(1, "take") + Arc("arc", "r", "take") + Arc("evarc", "i", "take")));
  b.dir.Write("top.xml", Composite("top", "", Inst("s1", "snd") + Inst("s2", "snd") + Inst("r", "rcv") +
                                                  "<EventConnections>" + Conn("s1.o", "r.i") + Conn("s2.o", "r.i") +
                                                  "</EventConnections>"));
  ASSERT_TRUE(b.LoadBuild("top.xml"));
  TTransition* take = b.project.FlatNet->Transitions()[2];
  EXPECT_EQ(take->LinkNum[3], (std::vector<std::uint32_t>{1, 2}));
  // The sender list "1 2" is written in the event-input part of the transition line, after the
  // semicolon.
  EXPECT_EQ(TransitionLine(*take), "3 :    0 v  ; 1 2  ;");
  // The link is also kept in the opposite direction: LinkNum[4] of sender 1 names the receiving
  // transition 3.
  EXPECT_EQ(b.project.FlatNet->Transitions()[0]->LinkNum[4], std::vector<std::uint32_t>{3});
}

// The composite itself has no inputs, so no test environment is built. The instance's open inputs
// are instead fed by the system module, whose transition 2 and place 2 ("cond") follow rcv's
// elements.
TEST(Assembly, UnconnectedInputOfAnInstanceGetsTheSystemModule) {
  Bench b;
  b.dir.Write("rcv.xml", Module("rcv", R"(<EventInputs><Event Name="i" LocNum="1"/></EventInputs>
                                         <InputVars><VarDeclaration Name="c" LocNum="1"/></InputVars>)",
                                Place(1, "r", 1) + Trans(1, "take") + Arc("arc", "r", "take") + Arc("evarc", "i", "take") +
                                    Arc("condarc", "c", "take")));
  b.dir.Write("top.xml", Composite("top", "", Inst("r", "rcv")));
  ASSERT_TRUE(b.LoadBuild("top.xml"));
  ASSERT_NE(b.ctx.SystemModule, nullptr);
  TTransition* take = b.project.FlatNet->Transitions()[0];
  EXPECT_EQ(take->LinkNum[3], std::vector<std::uint32_t>{2});
  EXPECT_EQ(take->LinkNum[5], std::vector<std::uint32_t>{2});
  EXPECT_EQ(b.project.FlatNet->Places()[1]->SymbName, "cond");
}

// "o" is a data output but is joined under EventConnections to an event input. Load refuses this
// pairing with a single error entry.
TEST(Assembly, ConnectionBetweenEventAndConditionPortsIsRefused) {
  Bench b;
  b.dir.Write("snd.xml", Module("snd", R"(<OutputVars><VarDeclaration Name="o" LocNum="1"/></OutputVars>)",
                                Place(1, "r", 1) + Arc("condarc", "r", "o")));
  b.dir.Write("rcv.xml", Module("rcv", R"(<EventInputs><Event Name="i" LocNum="1"/></EventInputs>)",
                                Place(1, "r", 1) + Trans(1, "take") + Arc("arc", "r", "take") + Arc("evarc", "i", "take")));
  b.dir.Write("top.xml", Composite("top", "", Inst("s", "snd") + Inst("r", "rcv") + "<EventConnections>" +
                                                  Conn("s.o", "r.i") + "</EventConnections>"));
  b.project.Load(b.dir.path() + "/top.xml");
  ASSERT_EQ(b.view.errorPage.size(), 1u);
  EXPECT_NE(b.view.errorPage[0].find("Wrong Connection: s.o - r.i"), std::string::npos);
}

}  // namespace
}  // namespace quvo::model
