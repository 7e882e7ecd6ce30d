// The exact lines of the analyzer files, worked out by hand.
#include <gtest/gtest.h>

#include "helpers.h"
#include "model/translate.h"

namespace quvo::model {
namespace {

// PlaceLine writes the place number and mark, then the transitions of Links[1], a comma, and those
// of Links[2]. A weight of 1 is left out and other weights follow a colon: t5 takes 3 tokens from
// p by InCapacity, so it shows as 5:3, while t2 puts 1 by OutCapacity and shows as plain 2. With
// Links[2] empty the comma goes too.
TEST(Lines, PlaceLineOfTheSpecification) {
  TPlace p;
  TTransition t2, t5;
  p.ID = 3;
  p.Mark = 1;
  p.Links[1] = {&t2};
  p.Links[2] = {&t5};
  p.LinkNum[1] = {2};
  p.LinkNum[2] = {5};
  t2.Links[2] = {&p};
  t2.OutCapacity = {1};
  t5.Links[1] = {&p};
  t5.InCapacity = {3};
  EXPECT_EQ(PlaceLine(p), " 3 1   2  , 5:3 ");
  p.Links[2].clear();
  EXPECT_EQ(PlaceLine(p), " 3 1   2 ");
  p.Links[1].clear();
  EXPECT_EQ(PlaceLine(p), " 3 1   ");
}

// The name sits in a fixed-width field before the 0. A 31-character name fills it, so only the
// separating blank remains.
TEST(Lines, SymbolicPlaceLines) {
  TPlace p;
  p.ID = 12;
  p.SymbName = "buffer";
  EXPECT_EQ(SymbolicPlaceLine(p), "12: buffer                         0");
  p.SymbName = std::string(31, 'n');
  EXPECT_EQ(SymbolicPlaceLine(p), "12: " + std::string(31, 'n') + " 0");
  p.SymbName = "two words";  // kept one name for the analyzer's name reader
  EXPECT_EQ(SymbolicPlaceLine(p), "12: two_words                      0");
}

// An upper bound of -1 is written as oo. SynLines gives a header, the line of net 1 listing its
// greedy transitions by number, and the closing @. With no greedy transition that line is just "1:
// ;".
TEST(Lines, IntervalAndSynchronisation) {
  TSNSArc a;
  ParseTimeValue("[2;-1]", a.LoTime, a.HiTime, "a");
  EXPECT_EQ(a.IntervalLine(), "2, oo");
  ModelContext ctx("/nonexistent");
  TNCES flat(ctx);
  TTransition t1, t2, t3;
  t1.TypeIdentifier = t2.TypeIdentifier = t3.TypeIdentifier = kind::Trans;
  t1.ID = 1;
  t2.ID = 2;
  t3.ID = 7;
  flat.AppendShared(&t1);
  flat.AppendShared(&t2);
  flat.AppendShared(&t3);
  EXPECT_EQ(SynLines(flat), (std::vector<std::string>{"Synchro for net 1:", "1: ;", "@"}));
  t2.Mode = t3.Mode = TrModes::Greed;
  EXPECT_EQ(SynLines(flat)[1], "1:  2, 7;");
}

TEST(Files, SmallModelInATestEnvironment) {
  test::Bench b;
  b.dir.Write("m.xml", test::Module("M", R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>
      <OutputVars><VarDeclaration Name="busy" LocNum="1"/></OutputVars>)",
                                    R"(<place Name="idle" LocNum="1" Mark="1" Capacity="1" Clock="0"/>
    <place Name="work" LocNum="3" Mark="0" Capacity="1" Clock="5"/>
    <trans Name="start" LocNum="1" Type="AND"/>
    <trans Name="stop" LocNum="2" SwitchMode="g" Priority="2"/>
    <arc StartPoint="idle" EndPoint="start" TimeValue="[2;5]"/>
    <arc StartPoint="start" EndPoint="work" ArcWeight="2"/>
    <arc StartPoint="work" EndPoint="stop" ArcWeight="2" TimeValue="1;-1"/>
    <arc StartPoint="stop" EndPoint="idle"/>
    <evarc StartPoint="go" EndPoint="start"/>
    <condarc StartPoint="work" EndPoint="busy"/>)"));
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  // Places: idle 1, work 2, then serv_ve cond 3, cond_off 4, ev_ready 5;
  // transitions: start 1, stop 2, then serv_ve event 3, set 4, reset 5.
  std::string pnt =
      "P   M   PRE,POST  NET 1:\r\n"
      " 1 1   2  , 1 \r\n"
      " 2 0   1:2  , 2:2 \r\n"
      " 3 0   4  , 5 \r\n"
      " 4 1   5  , 4 \r\n"
      " 5 1   3  , 3 \r\n"
      "@\r\n"
      "pl-nr. name             icp\r\n"
      "1: idle                           0\r\n"
      "2: work                           0\r\n"
      "3: cond                           0\r\n"
      "4: cond_off                       0\r\n"
      "5: ev_ready                       0\r\n"
      "@\r\n"
      "tr-nr. name             pri it conditions; signals;\r\n"
      "1 :    0 &  ; 3  ;\r\n"
      "2 :    2 g  ;  ;\r\n"
      "3 :    0 v  ;  ;\r\n"
      "4 :    0 v  ;  ;\r\n"
      "5 :    0 v  ;  ;\r\n"
      "@\r\n";
  // Place lines list pre and post transitions with weights: work gets 2 tokens from start and
  // gives 2 to stop, hence 1:2 and 2:2. Transition lines show priority and type, so start's AND is
  // & and stop is priority 2 with g.
  EXPECT_EQ(b.dir.Read("torv/M.pnt"), pnt);
  // Each line names a place, the transition its arc feeds and the arc's interval: place 1 feeds
  // start with [2;5], place 2 feeds stop with 1, oo, and place 5 feeds transition 3, as its .pnt
  // line shows.
  EXPECT_EQ(b.dir.Read("torv/M.tmd"),
            // The system module's arcs wait at least one time unit.
            " 1-   1: 2, 5\r\n 2-   2: 1, oo\r\n 3-   5: 1, oo\r\n 4-   4: 1, oo\r\n 5-   3: 1, oo\r\n");
  // Only stop has SwitchMode g, so it alone is on net 1's line.
  EXPECT_EQ(b.dir.Read("torv/M.syn"), "Synchro for net 1:\r\n1:  2;\r\n@\r\n");
  pugi::xml_document x;
  ASSERT_TRUE(x.load_file((b.dir.path() + "/torv/M.xml").c_str()));
  // The exported second place keeps its module LocNum 3 but carries its flat number 2 in Num and
  // its name in Comment.
  pugi::xml_node work = x.child("FBType").child("SNS").child("place").next_sibling("place");
  EXPECT_STREQ(work.attribute("Num").value(), "2");
  EXPECT_STREQ(work.attribute("LocNum").value(), "3");
  EXPECT_STREQ(work.attribute("Comment").value(), "work");
  EXPECT_STREQ(work.attribute("Clock").value(), "5");
  EXPECT_STREQ(x.child("FBType").child("SNS").child("transition").next_sibling("transition").attribute("Type").value(),
               "G");
}

// Without ModelTimed the .pnt is still written but no .tmd. With a Location that does not exist,
// only the status line reports it.
TEST(Files, NoTimedFilesWithoutModelTimedAndMissingAnalyzerFolder) {
  test::Bench b;
  b.ctx.Options.ModelTimed = false;
  b.dir.Write("m.xml", test::Module("M", "", R"(<place LocNum="1" Mark="0" Capacity="1" Clock="0"/>)"));
  ASSERT_TRUE(b.LoadBuild("m.xml"));
  EXPECT_TRUE(b.dir.Exists("torv/M.pnt"));
  EXPECT_FALSE(b.dir.Exists("torv/M.tmd"));
  test::Bench c;
  c.ctx.Options.Location = "/missing/torvwinr";
  c.dir.Write("m.xml", test::Module("M", "", R"(<place LocNum="1" Mark="0" Capacity="1" Clock="0"/>)"));
  ASSERT_TRUE(c.LoadBuild("m.xml"));  // the model stays built
  EXPECT_EQ(c.view.status.back(), "Directory for TORV does not exists.");
}

}  // namespace
}  // namespace quvo::model
