// The graph store: deadlocks and maximum marking, shortest paths, paths through intermediate states,
// all paths with both limits, the comparisons, reset, and the run protocol in the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "explorer/statelist.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

using test::Explored;
using test::Net;

using Succ = std::vector<std::vector<std::uint32_t>>;

// A hand-made store: states 1..n with the given arcs (target numbers) and delays.
struct Graph {
  TStateList store;
  explicit Graph(const std::vector<std::vector<std::uint32_t>>& succ, const std::vector<std::uint32_t>& delays = {}) {
    for (std::size_t i = 0; i < succ.size(); ++i) {
      auto s = std::make_unique<TStateInfo>(1, 1);
      s->M[0] = static_cast<std::uint32_t>(i);
      s->TimeInc = i < delays.size() ? delays[i] : 0;
      s->CountIndexes();
      s->Pack(1);
      if (i == 0) {
        store.Init(*s, false);
        store.Head->TimeInc = s->TimeInc;
      } else {
        store.Append(std::move(s));
      }
    }
    for (std::size_t i = 0; i < succ.size(); ++i) {
      TStateInfo* from = store.State(static_cast<std::uint32_t>(i + 1));
      for (std::uint32_t t : succ[i]) {
        auto a = std::make_unique<TRGLinkInfo>();
        a->Source = from;
        a->Dest = store.State(t);
        a->TrList.Add(static_cast<std::uint16_t>(t));
        if (!from->Links) from->Links = std::make_unique<LinkList>();
        store.Arcs.push_back(a.get());
        from->Links->push_back(std::move(a));
      }
      from->SetDesc();
    }
  }
  std::string Path(std::uint32_t from, std::uint32_t to) {
    std::unique_ptr<SmallListLong> p;
    store.PathBuild(from, to, p);
    return p ? p->Line() : "nil";
  }
};

TEST(StoreTest, DeadlocksAndMaximumMarking) {
  Graph g(Succ{{2}, {3}, {}, {}});
  g.store.SetDeadlocks();
  EXPECT_EQ(g.store.Deadlocks.Line(), "{3,4}");
  // An empty arc list (as states read from a file have) is a deadlock too.
  g.store.State(4)->Links = std::make_unique<LinkList>();
  g.store.SetDeadlocks();
  EXPECT_EQ(g.store.Deadlocks.Line(), "{3,4}");
  // Two states with the same largest count: the first is reported.
  g.store.State(2)->M[0] = 3;
  g.store.State(3)->M[0] = 3;
  g.store.SetMaxMarking();
  EXPECT_EQ(g.store.MaxMarkingMessage(), "The model checking ended. Maximum marking =3 is in state2 place 1");
  // Without deadlocks the list stays as it was.
  Graph c(Succ{{2}, {1}});
  c.store.SetDeadlocks();
  EXPECT_TRUE(c.store.Deadlocks.empty());
}

TEST(StoreTest, ShortestPaths) {
  // 1 -> 2 -> 4, 1 -> 3 -> 4, 4 -> 5, 5 -> 5, 3 -> 1.
  Graph g(Succ{{2, 3}, {4}, {4, 1}, {5}, {5}});
  EXPECT_EQ(g.Path(1, 5), "{1,3,4,5}");  // the waves visit predecessors from the last state down
  ASSERT_EQ(g.store.Waves.size(), 4u);
  EXPECT_EQ(g.store.Waves[1].Line(), "{5,4}");
  EXPECT_EQ(g.store.Waves[2].Line(), "{3,2}");
  EXPECT_EQ(g.Path(2, 1), "nil");  // 1 is reached from 3 only
  EXPECT_EQ(g.Path(3, 1), "{3,1}");
  EXPECT_EQ(g.Path(5, 5), "{5,5}");  // a path to itself needs a cycle
  EXPECT_EQ(g.Path(1, 1), "{1,3,1}");
  EXPECT_EQ(g.Path(2, 2), "nil");
  std::unique_ptr<SmallListLong> p = std::make_unique<SmallListLong>(1);
  p->Add(42);
  g.store.PathBuild(1, 6, p);  // to beyond the store: nothing happens
  EXPECT_EQ(p->Line(), "{42}");
  g.store.PathBuild(0, 2, p);
  EXPECT_EQ(p->Line(), "{42}");
}

TEST(StoreTest, AllPathsWithLimits) {
  // Three paths from 1 to 4: 1-4, 1-2-4, 1-2-3-4; delays 1, 2, 3, 4.
  Graph g(Succ{{2, 4}, {3, 4}, {4}, {1}}, {1, 2, 3, 4});
  std::atomic<bool> enough{false};
  std::vector<TPathList> paths;
  g.store.AllPaths(1, 4, paths, 0, 0, 0, enough);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].Line(), "{1,2,3,4}");
  EXPECT_EQ(paths[0].Duration, 10u);  // the first state's delay counts
  EXPECT_EQ(paths[1].Line(), "{1,2,4}");
  EXPECT_EQ(paths[2].Line(), "{1,4}");
  enough = false;
  g.store.AllPaths(1, 4, paths, 0, 0, 2, enough);
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_TRUE(enough);
  enough = false;
  g.store.AllPaths(1, 4, paths, 1, 8, 0, enough);  // duration below 8: 1+2+4 = 7 and 1+4 = 5
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].Duration, 7u);
  enough = false;
  g.store.AllPaths(1, 4, paths, 0, 3, 0, enough);  // fewer than 3 states
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].Line(), "{1,4}");
  enough = true;  // a stop request before the walk
  g.store.AllPaths(1, 4, paths, 0, 0, 0, enough);
  EXPECT_TRUE(paths.empty());
}

TEST(StoreTest, Comparisons) {
  Graph a(Succ{{2, 3}, {3}, {}}), b({{2, 3}, {3}, {}});
  std::vector<CompareMessage> msgs;
  EXPECT_EQ(a.store.CompareByArcs(b.store, false, msgs), nullptr);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].Kind, "Compared");
  EXPECT_EQ(msgs[0].Text, "State1 is equivalent to 1");
  // Two states of the first graph lead to one state of the second: the second of them does not match.
  Graph c(Succ{{2, 3}, {}, {}});
  Graph d(Succ{{2, 2}, {}});
  a.store.ClearSuspects();
  c.store.ClearSuspects();
  d.store.ClearSuspects();
  // Steps {2} and {3} vs {2} and {2}: no pairing for {3} at the head.
  EXPECT_EQ(c.store.CompareByArcs(d.store, false, msgs), c.store.Head);
  EXPECT_EQ(msgs.back().Kind, "State ");
  EXPECT_EQ(msgs.back().Text, "1is not equivalent to1");
  // The same steps into one target: 1 -> 2 (step 2) and 1 -> 3 (step 3) against 1 -> 2 (2), 1 -> 2 (3).
  Graph e(Succ{{2, 3}, {}, {}});
  Graph f(Succ{{2, 2}, {}});
  (*f.store.Head->Links)[1]->TrList.Init();
  (*f.store.Head->Links)[1]->TrList.Add(3);
  e.store.ClearSuspects();
  f.store.ClearSuspects();
  EXPECT_EQ(e.store.CompareByArcs(f.store, false, msgs), e.store.State(3));
  EXPECT_EQ(msgs.back().Text, "3is not equivalent to2");
  // State by state: the markings 0, 1, 2 against 0, 1.
  SmallListLong unique(2);
  e.store.FindUniqueStates(f.store, unique, false, msgs);
  EXPECT_EQ(unique.Line(), "{3}");
  EXPECT_EQ(msgs[1].Text, "State2 is equivalent to 2");
  EXPECT_EQ(msgs[2].Kind, "Unique state ");
  EXPECT_EQ(msgs[2].Text, "3");
}

// A pipeline of n tokens through two places: every state has a successor until all tokens moved.
std::string Pipe(unsigned n) { return Net().P("a", n).P("b").P("c").T("t").T("u").Arc("a", "t").Arc("t", "b").Arc("b", "u").Arc("u", "c").Xml(); }

TEST(ExplorerRunTest, WorkerRunEndsWithPostCheckAndNotification) {
  Explored e(Pipe(2), false);
  ASSERT_TRUE(e.ex.StartGeneration(GenerationModes::WholeGraph));
  e.ex.Wait();
  EXPECT_EQ(e.view.ended, std::vector<int>{1});
  EXPECT_FALSE(e.ex.Running());
  EXPECT_FALSE(e.ex.Flags.GenerationRunning);
  TStateList* s = e.ex.ActiveStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Count(), 6u);  // (a,b,c) from (2,0,0) to (0,0,2)
  EXPECT_EQ(e.view.boxText, "Deadlocks");
  EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{6});
  EXPECT_TRUE(e.view.Said("The model checking is in progress"));
}

TEST(ExplorerRunTest, OneRunAtATimeAndStop) {
  // An unbounded net: t adds a token each time. The run goes until it is stopped.
  Explored e(Net().P("a", 1).P("b").T("t").Arc("a", "t").Arc("t", "a").Arc("t", "b").Xml(), false);
  ASSERT_TRUE(e.ex.StartGeneration(GenerationModes::WholeGraph));
  while (!e.ex.Flags.GenerationRunning && e.ex.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(e.ex.StartGeneration(GenerationModes::WholeGraph));
  EXPECT_FALSE(e.ex.StartSearch("p1", SearchCommand::FindInRG));
  EXPECT_FALSE(e.ex.MakePath(1, 2, {}));
  EXPECT_TRUE(e.view.Said("Model-checking is still in progress! Please wait."));
  e.ex.Stop();
  e.ex.Wait();
  EXPECT_EQ(e.view.ended.size(), 1u);
  EXPECT_TRUE(e.ex.ActiveStore()->Incomplete);
  // How far the run got before the stop depends on the scheduler; the initial state is always kept.
  EXPECT_GE(e.ex.ActiveStore()->Count(), 1u);
  // Nothing runs any more: a new start is accepted.
  e.ex.RGSizeLimit = 5;
  EXPECT_TRUE(e.ex.StartGeneration(GenerationModes::WholeGraph));
  e.ex.Wait();
  EXPECT_EQ(e.ex.ActiveStore()->Count(), 5u);
}

TEST(ExplorerRunTest, NoModelAndSizeLimitText) {
  test::RecordingView view;
  Explorer ex(&view);
  EXPECT_EQ(ex.RunGeneration(GenerationModes::WholeGraph), 1);
  EXPECT_EQ(view.check.back(), "The model is not built or not loaded!");
  ex.RGSizeLimit = 7;
  for (const char* bad : {"0", "-3", "letters", ""}) {
    EXPECT_FALSE(ex.SetSizeLimit(bad));
    EXPECT_EQ(ex.RGSizeLimit, 7);
  }
  EXPECT_TRUE(ex.SetSizeLimit(" 12 "));
  EXPECT_EQ(ex.RGSizeLimit, 12);
  EXPECT_FALSE(ex.SaveGraph("/tmp/never.arc"));
  EXPECT_TRUE(view.Said("There is no reachability graph built yet"));
}

TEST(ExplorerRunTest, PathsThroughIntermediateStatesAndReset) {
  Explored e(Pipe(2), false);
  e.Generate(ExploreOptions{0, 0, false, false});
  // States: 1 (2,0,0); 2 (1,1,0); 3 (0,2,0) and 4 (1,0,1) ...
  TStateList& g = e.Store();
  ASSERT_EQ(g.Count(), 6u);
  EXPECT_TRUE(e.ex.MakePath(1, 6, {}));
  EXPECT_EQ(e.ex.CurrentPath->Count, 5u);
  EXPECT_EQ(e.ex.CurrentPath->GetItem(0), 1u);
  EXPECT_EQ(e.ex.CurrentPath->GetItem(4), 6u);
  std::uint32_t via = e.ex.CurrentPath->GetItem(2);
  EXPECT_TRUE(e.ex.MakePath(1, 6, {via}));
  EXPECT_EQ(e.ex.CurrentPath->Count, 5u);
  EXPECT_EQ(e.ex.CurrentPath->GetItem(2), via);
  // Visiting the same state twice in a row needs a cycle; there is none: the path so far stays.
  EXPECT_FALSE(e.ex.MakePath(1, 6, {via, via}));
  EXPECT_EQ(e.ex.CurrentPath->Count, 3u);
  EXPECT_EQ(e.ex.CurrentPath->GetItem(2), via);
  EXPECT_FALSE(e.ex.MakePath(6, 1, {}));
  EXPECT_TRUE(e.view.Said("Path of length 1 cannot be shown as a time diagram"));
  EXPECT_TRUE(e.view.Said("Path not found"));
  ASSERT_TRUE(e.ex.ResetRG());
  EXPECT_EQ(e.ex.ActiveStore()->Count(), 1u);
  EXPECT_EQ(e.view.display[1], "empty");
}

}  // namespace
}  // namespace quvo::explorer
