// Module nets — Add, duplicates, connecting, hidden arcs, clock bounds, SNS and test print.
#include <gtest/gtest.h>

#include <cstring>

#include "helpers.h"
#include "model/nces.h"

namespace quvo::model {
namespace {

class NetTest : public ::testing::Test {
 protected:
  // Builds a module named M from the interface and SNS fragments and reads it as a net. The parsed
  // document is kept in doc_, so it lives as long as the fixture, and a second call replaces it.
  std::unique_ptr<TNCES> Net(const std::string& interface, const std::string& sns) {
    std::string text = test::Module("M", interface, sns);
    doc_ = ParseXmlText(text.data(), text.size(), "M.xml", true);
    return TNCES::FromDocument(ctx_, *doc_, "M.xml");
  }
  // Every net built in one test shares this context, so its ModelWarnings and ModelErrors lists
  // grow across calls rather than starting empty for each net.
  ModelContext ctx_{"/nonexistent"};
  XmlDoc doc_;
};

// Returns one place element with Capacity 1 and Clock 0, adding a Name attribute only for a
// non-empty name. For example, P(3, "a") gives <place LocNum="3" Mark="0" Capacity="1" Clock="0"
// Name="a"/>.
std::string P(int n, const char* name = "", int mark = 0) {
  return "<place LocNum=\"" + std::to_string(n) + "\" Mark=\"" + std::to_string(mark) +
      "\" Capacity=\"1\" Clock=\"0\"" + (std::strlen(name) ? std::string(" Name=\"") + name + "\"" : "") + "/>";
}

// Places a(3), b(5), c(3), d(1) come out sorted by local number as d, c, a, b. Adding keeps both
// places numbered 3 but warns about the second; CheckDuplicateElements later turns the pair into
// errors.
TEST_F(NetTest, EqualLocalNumbersAreKeptWarnedAndReported) {
  auto net = Net("", std::string(P(3, "a")) + P(5, "b") + P(3, "c") + P(1, "d"));
  ASSERT_EQ(net->Places().size(), 4u);
  EXPECT_EQ(net->Places()[0]->SymbName, "d");
  EXPECT_EQ(net->Places()[1]->SymbName, "c");  // the later one goes before an equal number
  EXPECT_EQ(net->Places()[2]->SymbName, "a");
  EXPECT_EQ(net->Places()[3]->SymbName, "b");
  ASSERT_EQ(ctx_.ModelWarnings.size(), 1u);
  EXPECT_EQ(ctx_.ModelWarnings[0].Text(), "Warning: Duplicate object: p3 - c in M.xml");
  net->CheckDuplicateElements();
  ASSERT_EQ(ctx_.ModelErrors.size(), 2u);
  EXPECT_EQ(ctx_.ModelErrors[0].Text(), "Error in: Duplicate object: p3 or c -  in M.xml");
}

TEST_F(NetTest, DuplicateArcIsWarnedAndDropped) {
  // Names are matched trimmed and case-blind. So a -> T repeats a -> t and is dropped with a
  // warning, while " A " -> "t1" is kept, since its end text differs.
  auto net = Net("", std::string(P(1, "a")) + R"(<trans LocNum="1" Name="t"/>
      <arc StartPoint="a" EndPoint="t"/><arc StartPoint=" A " EndPoint="t1" /><arc StartPoint="a" EndPoint="T"/>)");
  EXPECT_EQ(net->FlowArcs().size(), 2u);
  ASSERT_EQ(ctx_.ModelWarnings.size(), 1u);
  EXPECT_EQ(ctx_.ModelWarnings[0].Text(), "Warning: Duplicate arc: a - T in M.xml");
}

TEST_F(NetTest, EndNamingPlaceAndTransitionIsDuplicateObject) {
  // The transition named "p1" and place 1, whose local name is p1, both answer to "p1". The arc's
  // end is therefore ambiguous, and Connect reports it as a duplicate object.
  auto net = Net("", std::string(P(1)) + R"(<trans LocNum="1" Name="p1"/><trans LocNum="2"/>
      <arc StartPoint="t2" EndPoint="p1"/>)");
  net->Connect();
  ASSERT_EQ(ctx_.ModelErrors.size(), 1u);
  EXPECT_EQ(ctx_.ModelErrors[0].Text(), "Error: Duplicate object: p1 -  in M.xml");
}

TEST_F(NetTest, MissingArcEndsStopConnecting) {
  // Both arcs have a missing end, yet only one error appears, because Connect stops at the first
  // missing end and leaves Connected false.
  auto net = Net("", std::string(P(1)) + R"(<trans LocNum="1"/>
      <arc StartPoint="p1" EndPoint="t9"/><arc StartPoint="p7" EndPoint="t1"/>)");
  net->Connect();
  ASSERT_EQ(ctx_.ModelErrors.size(), 1u);
  EXPECT_EQ(ctx_.ModelErrors[0].Text(), "Error: Arc destination does not exist: t9 -  in M.xml");
  EXPECT_FALSE(net->Connected);
  auto net2 = Net("", std::string(P(1)) + R"(<trans LocNum="1"/><arc StartPoint="x" EndPoint="t1"/>)");
  net2->Connect();
  // Index 1, because ctx_ still holds the error from the first net.
  EXPECT_EQ(ctx_.ModelErrors[1].Cod, CompileError::ArcSourceDoesNotExist);
}

TEST_F(NetTest, PlaceToPlaceArcIsRefused) {
  // An arc must join a place and a transition; one joining two places is refused with
  // IncorrectArcSyntax.
  auto net = Net("", std::string(P(1)) + P(2) + R"(<arc StartPoint="p1" EndPoint="p2"/>)");
  net->Connect();
  ASSERT_EQ(ctx_.ModelErrors.size(), 1u);
  EXPECT_EQ(ctx_.ModelErrors[0].Cod, CompileError::IncorrectArcSyntax);
  EXPECT_FALSE(net->Connected);
}

TEST_F(NetTest, UnresolvedEventArcRaisesSyntaxError) {
  // An event arc whose end resolves to nothing both records a Wrong Connection error and throws
  // ESyntaxError, so Connect does not return normally.
  auto net = Net("", std::string(P(1)) + R"(<trans LocNum="1"/><evarc StartPoint="t1" EndPoint="nowhere"/>)");
  try {
    net->Connect();
    FAIL();
  } catch (const ESyntaxError& e) {
    EXPECT_STREQ(e.what(), "Incorrect event arc t1->nowhere");
  }
  ASSERT_EQ(ctx_.ModelErrors.size(), 1u);
  EXPECT_EQ(ctx_.ModelErrors[0].Text(), "Error: Wrong Connection: t1->nowhere -  in M.xml");
}

TEST_F(NetTest, ClockBounds) {
  // p1 feeds t1 with [2;5] and t2 with [1;-1] and gets CSP 6, one above its largest finite upper
  // bound. p2 has only an unbounded [3;-1] arc and gets its lower bound 3. p3 only receives an
  // arc, so that arc's time does not count and its CSP is 0.
  auto net = Net("", std::string(P(1)) + P(2) + P(3) + R"(<trans LocNum="1"/><trans LocNum="2"/>
      <arc StartPoint="p1" EndPoint="t1" TimeValue="[2;5]"/><arc StartPoint="p1" EndPoint="t2" TimeValue="[1;-1]"/>
      <arc StartPoint="p2" EndPoint="t1" TimeValue="[3;-1]"/><arc StartPoint="t1" EndPoint="p3" TimeValue="[7;9]"/>)");
  net->Connect();
  EXPECT_EQ(net->Places()[0]->CSP, 6u);
  EXPECT_EQ(net->Places()[1]->CSP, 3u);
  EXPECT_EQ(net->Places()[2]->CSP, 0u);
}

TEST_F(NetTest, LinksAndSignalFlags) {
  auto net = Net(R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>)",
                 std::string(P(1)) + P(2) + R"(<trans LocNum="1"/><trans LocNum="2"/><trans LocNum="3"/>
      <arc StartPoint="p1" EndPoint="t1" ArcWeight="2"/><arc StartPoint="t1" EndPoint="p2" ArcWeight="3"/>
      <evarc StartPoint="go" EndPoint="t1"/><evarc StartPoint="t1" EndPoint="t2"/>
      <condarc StartPoint="p2" EndPoint="t3" ArcWeight="4"/>)");
  net->Connect();
  ASSERT_TRUE(net->Connected);
  TTransition* t1 = net->Transitions()[0];
  TTransition* t2 = net->Transitions()[1];
  TTransition* t3 = net->Transitions()[2];
  EXPECT_EQ(t1->InCapacity, std::vector<std::uint32_t>{2});
  EXPECT_EQ(t1->OutCapacity, std::vector<std::uint32_t>{3});
  // t1 is driven by the event input go, so it is neither independent nor free of inputs; t2 hears
  // only from t1, so it is not forced only by inputs.
  EXPECT_FALSE(t1->Independent);
  EXPECT_TRUE(t1->ForcedOnlyByInputs);
  EXPECT_FALSE(t2->ForcedOnlyByInputs);
  // t3 has a condition arc but no event arc, so it counts as independent; the condition arc's
  // weight goes to InCapCond, not InCapacity.
  EXPECT_TRUE(t3->Independent);
  EXPECT_FALSE(t3->ForcedOnlyByInputs);
  EXPECT_EQ(t3->InCapCond, std::vector<std::uint32_t>{4});
  EXPECT_EQ(net->IOs(kind::EventIn)[0]->Targets.size(), 1u);
}

TEST_F(NetTest, HiddenArcsFromComments) {
  // Comment lines starting with '>' name arc sources as a comma list. On t2, ei1 and other
  // (transition t1) each give an event arc into t2, while nothing resolves to no object and adds
  // no arc. The output busy's >p1 gives a condition arc from p1 to co1.
  auto net = Net(R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>
                    <OutputVars><VarDeclaration Name="busy" LocNum="1" Comment="&gt;p1"/></OutputVars>)",
                 std::string(P(1)) + R"(<trans LocNum="1" Name="other"/>
      <trans LocNum="2" Comment="&gt;ei1, other&#10;&gt;nothing"/>)");
  net->AddHiddenArcs();
  ASSERT_EQ(net->EventArcs().size(), 2u);
  EXPECT_EQ(net->EventArcs()[0]->StartPoint, "ei1");
  EXPECT_EQ(net->EventArcs()[0]->EndPoint, "t2");
  EXPECT_EQ(net->EventArcs()[1]->StartPoint, "t1");
  ASSERT_EQ(net->CondArcs().size(), 1u);
  EXPECT_EQ(net->CondArcs()[0]->EndPoint, "co1");
  net->Connect();
  EXPECT_TRUE(net->Connected);
  // Adding them again (a second Build) finds them equivalent: warned and dropped.
  net->AddHiddenArcs();
  EXPECT_EQ(net->EventArcs().size(), 2u);
}

TEST_F(NetTest, SNSFileSections) {
  auto net = Net(R"(<OutputVars><VarDeclaration Name="out" LocNum="1"/><VarDeclaration Name="o5" LocNum="2"/></OutputVars>
                    <EventOutputs><Event Name="done" LocNum="1"/></EventOutputs>)",
                 std::string(P(1, "", 1)) + P(5) + R"(<trans LocNum="1" x="10" y="10"/>
      <arc StartPoint="p1" EndPoint="t1"/><arc StartPoint="t1" EndPoint="p5" ArcWeight="2"/>
      <condarc StartPoint="p1" EndPoint="out"/><condarc StartPoint="p5" EndPoint="o5"/><condarc StartPoint="p5" EndPoint="t1"/>
      <evarc StartPoint="t1" EndPoint="done"/>)");
  // Process connects the net and produces both texts. TestPrintText repeats the place and
  // transition lines of SNSText after a leading "@".
  net->Process();
  std::vector<std::string> expected = {"EVENT_CONNECTIONS", " 1 TO done", "END_CONNECTIONS", "DATA_CONNECTIONS",
                                       " 2,1 TO out", " 4,5 TO o5", "END_CONNECTIONS", "SNS_PLACES",
                                       " 1 1    , ??? ", " 5 0   ???:2 ", "END_PLACES", "SNS_PLACE_XY", "1 1", "1 1",
                                       "END_XY", "SNS_TRANSITIONS", "1 :    0 v  ???:1 ;  ;", "SNS_TRANS_XY", "1 1",
                                       "END_XY", ""};
  EXPECT_EQ(net->SNSText(), expected);
  std::vector<std::string> print = {"@", " 1 1    , ??? ", " 5 0   ???:2 ", "1 :    0 v  ???:1 ;  ;", ""};
  EXPECT_EQ(net->TestPrintText(), print);
}

TEST_F(NetTest, IterationAndExport) {
  auto net = Net(R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>)",
                 std::string(P(1)) + R"(<trans LocNum="1"/><arc StartPoint="p1" EndPoint="t1"/>)");
  // GetNext returns null once every object has been visited, after which EndReached is true. Here
  // that is one place, one transition, one arc and the event input, in that order of kinds.
  net->InitLoop();
  std::vector<int> kinds;
  while (TVisualObject* o = net->GetNext()) kinds.push_back(o->TypeIdentifier);
  EXPECT_TRUE(net->EndReached());
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 6}));
  pugi::xml_document d;
  net->SaveToXML(d);
  EXPECT_TRUE(d.child("FBType").child("InterfaceList").child("EventInputs").child("event"));
  // The exported event element is spelled in lower case, and the arc keeps the local name p1 as
  // its start.
  EXPECT_STREQ(d.child("FBType").child("SNS").child("arc").attribute("StartPoint").value(), "p1");
}

}  // namespace
}  // namespace quvo::model
