// Graph and path files: the listing, Tulip and aiSee layouts, the wave listing, the path report and
// loading a path from the binary file or from the report; broken path files.
#include <gtest/gtest.h>

#include "explorer/graphfiles.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

using test::Explored;
using test::Lines;
using test::Net;

// p1 (1) -> a -> p2 -> b (interval 2..3) -> p3: states 1, 2 (delay 0), 3 (delay 2).
std::string Chain() {
  // Only the p2 to b arc carries an interval, so in a timed run p2 is the one clocked place; state
  // 3 is reached after a delay of 2, the interval's lower bound.
  return Net().P("p1", 1).P("p2").P("p3").T("a").T("b").Arc("p1", "a").Arc("a", "p2").Arc("p2", "b", 1, "[2;3]").Arc("b", "p3").Xml();
}

// Each state block gives the state, marking and clock numbers and the delay, then one line per arc
// or Deadlock, then a blank line. In this chain the number after == equals the target's delay: 0
// to state 2, 2 to state 3.
TEST(GraphFilesTest, Listing) {
  Explored e(Chain(), true);
  ExploreOptions o;
  e.Generate(o);
  ASSERT_TRUE(e.ex.SaveGraph(e.dir.path() + "/g.arc"));
  std::string text = e.dir.Read("g.arc");
  EXPECT_NE(text.find("\r\n"), std::string::npos);  // CR LF line ends
  EXPECT_EQ(Lines(text), (std::vector<std::string>{
                             "Reachability graph consists of 3 states",
                             " State Nr.     1 Marking nr.       1 Clocks nr.       Delay =      0",
                             "==0:{1}=>s   2",
                             "",
                             " State Nr.     2 Marking nr.       2 Clocks nr.       Delay =      0",
                             "==2:{2}=>s   3",
                             "",
                             " State Nr.     3 Marking nr.       3 Clocks nr.       Delay =      2",
                             "Deadlock",
                             "",
                         }));
}

TEST(GraphFilesTest, TulipAndAiSee) {
  Explored e(Chain(), true);
  ExploreOptions o;
  TStateList& g = e.Generate(o);
  // An arc without target is left out of the edges without using up a number, and reads ==>Deadlock.
  auto lost = std::make_unique<TRGLinkInfo>();
  lost->Source = g.Head;
  lost->TrList.Add(9);
  // The targetless arc goes first, so if it used up a number, the real edges would be numbered 2
  // and 3 instead of 1 and 2.
  g.Head->Links->insert(g.Head->Links->begin(), std::move(lost));
  EXPECT_EQ(TulipLines(g), (std::vector<std::string>{
                               "(tlp \"2.0\" ",
                               "(nodes 1 2 3 )",
                               "(edge 1 1 2)",
                               "(edge 2 2 3)",
                               ")",
                               "(property  0 string \"viewLabel\"",
                               "(default \"\" \"\" )",
                               "(node 1 S1 )",
                               "(node 2 S2 )",
                               "(node 3 S3 )",
                               "(edge 1 {1} )",
                               "(edge 2 {2} )",
                               ")",
                               "( property  0 int \"viewShape\"",
                               "( default \"2\" \"14\" )",
                               ")",
                               "(property  0 size \"viewSize\"",
                               "(default \"(5,5,5)\" \"(0.125,0.125,0.5)\")",
                               ")",
                               "(property  0 color \"viewLabelColor\"",
                               "(default \"(0,0,0,255)\" \"(0,0,0,255)\"",
                               ")",
                               ")",
                           }));
  // aiSee gets the same three nodes and two edges; the targetless arc again produces nothing.
  EXPECT_EQ(AiSeeLines(g), (std::vector<std::string>{
                               "graph: {node.shape     : circle",
                               "        node.width     : 30",
                               "node: { title:\"1\" }",
                               "node: { title:\"2\" }",
                               "node: { title:\"3\" }",
                               "edge: { source: \"1\" target: \"2\"}",
                               "edge: { source: \"2\" target: \"3\"}",
                               "}",
                           }));
  EXPECT_EQ(GraphListing(g)[2], "==>Deadlock");
}

// p starts empty, so a is never enabled; the graph is state 1 alone and the edge section closes
// straight after the node list.
TEST(GraphFilesTest, OneStateGraphAndWaves) {
  Explored e(Net().P("p").T("a").Arc("p", "a").Xml(), false);
  ExploreOptions o;
  TStateList& g = e.Generate(o);
  auto t = TulipLines(g);
  EXPECT_EQ(t[1], "(nodes 1 )");
  EXPECT_EQ(t[2], ")");
  Explored c(Chain(), false);
  TStateList& h = c.Generate(o);
  std::unique_ptr<SmallListLong> p;
  // Builds the path from state 1 to state 3 in the untimed chain; WaveListing then reads the waves
  // this search leaves behind.
  h.PathBuild(1, 3, p);
  auto w = WaveListing(h);
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(w[1], "Step No.1");  // the last wave first: the state the path starts from
  EXPECT_EQ(w[2], " State Nr.     1 Marking nr.       1 Clocks nr.       Delay =      0");
}

TEST(PathFilesTest, ReportAndLoadingBothForms) {
  Explored e(Chain(), true);
  ExploreOptions o;
  e.Generate(o);
  // MakePath sets the current path that SavePath writes; without it SavePath refuses, as the next
  // test shows.
  ASSERT_TRUE(e.ex.MakePath(1, 3, {}));
  std::string f = e.dir.path() + "/path.pth";
  // The report's first line lists the chosen places. Each path state then gets a heading, its
  // token counts and its clocks; state 3 is last, and its clock line is all zero.
  ASSERT_TRUE(e.ex.SavePath(f, {2, 3}));
  // Places 2 and 3 (p2 clocked, CSP 4). The clocks are those on the arc to the next state: p2's clock
  // reached 2 on the way from state 2 to state 3.
  EXPECT_EQ(Lines(e.dir.Read("path.pth")), (std::vector<std::string>{
                                               "2 3 ",
                                               "State 1 TimeInc=0",
                                               "0 0 ",
                                               "0 0 ",
                                               "State 2 TimeInc=0",
                                               "1 0 ",
                                               "2 0 ",
                                               "State 3 TimeInc=2",
                                               "0 1 ",
                                               "0 0 ",
                                           }));
  // What "Save path" writes loads again.
  e.ex.CurrentPath.reset();
  // The report is read back by its State lines, giving states 1, 2 and 3 in order.
  ASSERT_TRUE(e.ex.LoadPath(f));
  EXPECT_EQ(e.ex.CurrentPath->Line(), "{1,2,3}");
  // The binary path file.
  SmallListLong b(4);
  b.Add(1);
  b.Add(2);
  // The binary file is written with SmallListLong's own saver, holding states 1 and 2.
  b.SaveToFile(e.dir.path() + "/b.pth");
  ASSERT_TRUE(e.ex.LoadPath(e.dir.path() + "/b.pth"));
  EXPECT_EQ(e.ex.CurrentPath->Line(), "{1,2}");
  // Broken or foreign files: a message, the path left empty, nothing else.
  struct Bad {
    const char* name;
    std::string bytes;
  } bad[] = {{"text.pth", "hello\r\nworld\r\n"},
             {"nonum.pth", "1 \r\nState x TimeInc=0\r\n"},
             {"short.pth", std::string("\1\0", 2)},
             {"beyond.pth", std::string("\1\0\0\0\1\0\0\0\x09\0\0\0", 12)},
             {"zero.pth", "State 0 TimeInc=0\r\n"}};
  // Every entry is written raw and must fail, add a status message and leave CurrentPath empty.
  for (const auto& x : bad) {
    e.dir.Write(x.name, x.bytes);
    // Counting status messages before the load shows whether the failed load added one.
    std::size_t before = e.view.status.size();
    EXPECT_FALSE(e.ex.LoadPath(e.dir.path() + "/" + x.name)) << x.name;
    EXPECT_GT(e.view.status.size(), before) << x.name;
    EXPECT_TRUE(e.ex.CurrentPath->empty()) << x.name;
  }
  // A missing file fails as well; no message is checked here.
  EXPECT_FALSE(e.ex.LoadPath(e.dir.path() + "/absent.pth"));
}

TEST(PathFilesTest, OneStatePathReportAndPreconditions) {
  Explored e(Chain(), true);
  test::RecordingView v;
  // This Explorer never gets a model, so LoadPath refuses before touching the file.
  Explorer none(&v);
  EXPECT_FALSE(none.LoadPath("x.pth"));
  EXPECT_TRUE(v.Said("Please load the model and make the reachability graph first"));
  ExploreOptions o;
  TStateList& g = e.Generate(o);
  // A graph has been generated but MakePath was never called, so there is no path to save.
  EXPECT_FALSE(e.ex.SavePath(e.dir.path() + "/p.pth", {1}));
  EXPECT_TRUE(e.view.Said("There is no path built yet"));
  SmallListLong one(1);
  one.Add(3);
  // A one-state path gives the place header "1 3 ", state 3 with delay 2, p1 empty and p3 holding
  // 1, and zero clocks.
  EXPECT_EQ(PathReport(g, one, {1, 3}), (std::vector<std::string>{"1 3 ", "State 3 TimeInc=2", "0 1 ", "0 0 "}));
  // An uncreatable file makes SaveGraph return false and report the full path in a status message.
  EXPECT_FALSE(e.ex.SaveGraph("/nonexistent-folder/g.arc"));
  EXPECT_TRUE(e.view.Said("Cannot create file /nonexistent-folder/g.arc"));
}

}  // namespace
}  // namespace quvo::explorer
