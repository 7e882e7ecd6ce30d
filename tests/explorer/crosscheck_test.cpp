// The native explorer against the analyzer engine's state graph on the translated net: untimed, single
// spontaneous steps, no greedy or SYNC transitions — the same markings and the same deadlocks. Where the
// two firing rules differ by design (maximal steps), a fixture shows the difference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/Terminal.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "explorer/statelist.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

using Marking = std::vector<std::uint32_t>;

struct Graph {
  std::set<Marking> markings, dead;
  std::size_t states = 0;
};

// The engine's state graph of a net file: markings over places 1..places.
Graph EngineGraph(const std::string& pnt, std::size_t places, char mode) {
  namespace fs = std::filesystem;
  Graph g;
  fs::path old = fs::current_path();
  fs::current_path(fs::path(pnt).parent_path());
  {
    torv::ScriptTerminal term;
    torv::Engine e(term, torv::Profile::Standalone);
    e.io.AutoFile = true;
    e.opts.FMOD = mode;
    e.opts.TIMED = false;
    e.opts.PRIORS = true;  // the native explorer always lets the highest priority win
    e.opts.UseGreedyness = false;
    e.io.SetDefault(fs::path(pnt).filename().string());
    e.io.StartSESSION();
    if (torv::AutoREADNET(e, fs::path(pnt).filename().string(), 9)) {
      e.TORVSTATE.didPreAnalysis = true;
      if (torv::AutoSTATEGRAPH(e, false)) {
        torv::StateStore& st = torv::Space(e).store;
        g.states = st.NumSt;
        std::vector<std::uint32_t> mark(places + 2, 0);
        for (std::uint32_t n = 1; n <= st.NumSt; ++n) {
          std::fill(mark.begin(), mark.end(), 0);
          st.ReSetState(n, mark, nullptr);
          Marking m(mark.begin() + 1, mark.begin() + 1 + static_cast<std::ptrdiff_t>(places));
          g.markings.insert(m);
          if (torv::EL(n, st.DeadSt)) g.dead.insert(m);
        }
      }
    }
    e.io.CloseAll();
  }
  fs::current_path(old);
  return g;
}

Graph NativeGraph(test::Explored& x, int spontMode) {
  ExploreOptions o;
  o.ModelTimed = false;
  o.SpontMode = spontMode;
  TStateList& s = x.Generate(o);
  Graph g;
  g.states = s.Count();
  for (const auto& st : s.States) {
    g.markings.insert(st->M);
    if (st->ArcCount() == 0) g.dead.insert(st->M);
  }
  return g;
}

void ExpectSame(test::Explored& x, const std::string& what) {
  ASSERT_TRUE(x.built) << what;
  ASSERT_FALSE(x.project.PntFile.empty()) << what;
  Graph native = NativeGraph(x, 0);
  Graph engine = EngineGraph(x.project.PntFile, x.ex.Generator()->PlaceCount(), 'S');
  ASSERT_GT(engine.states, 0u) << what << ": the engine built no graph";
  EXPECT_EQ(native.states, engine.states) << what;
  EXPECT_EQ(native.markings, engine.markings) << what;
  EXPECT_EQ(native.dead, engine.dead) << what;
}

TEST(CrossCheckTest, BundledPickAndPlace) {
  test::Explored x("pickplace", "pickplace.xml", false);
  ExpectSame(x, "pickplace");
}

TEST(CrossCheckTest, Fixtures) {
  using test::Net;
  struct Case {
    const char* name;
    std::string xml;
  } cases[] = {
      // Conflict, concurrency, a weight, a condition arc and a deadlock.
      {"conflict",
       Net().P("p", 2).P("q").P("r").P("s", 1).T("a").T("b").T("c").T("d")
           .Arc("p", "a").Arc("a", "q").Arc("p", "b", 2).Arc("b", "r").Arc("q", "c").Arc("c", "p").Arc("s", "d").Arc("d", "r")
           .Cond("q", "d").Xml()},
      // Forced transitions: OR and AND targets of event arcs, a forced transition that loses its token
      // to its sender, and a chain of two forced transitions.
      {"forced",
       Net().P("p1", 1).P("p2", 1).P("f1", 1).P("h1", 1).P("x").P("y")
           .T("a").T("b").T("f", "Type=\"OR\"").T("h", "Type=\"AND\"").T("g").T("k")
           .Arc("p1", "a").Arc("a", "x").Arc("p2", "b").Arc("b", "y").Arc("x", "k").Arc("k", "p1")
           .Arc("f1", "f").Arc("f", "y").Arc("h1", "h").Arc("h", "x").Arc("p1", "g").Arc("g", "y")
           .Ev("a", "f").Ev("a", "h").Ev("b", "h").Ev("a", "g").Ev("f", "g").Xml()},
      // Priorities and a cycle back to the initial marking.
      {"priorities",
       Net().P("p", 1).P("q").P("r", 1).T("lo", "Priority=\"1\"").T("hi", "Priority=\"2\"").T("back")
           .Arc("p", "lo").Arc("lo", "q").Arc("r", "hi").Arc("hi", "q").Arc("q", "back").Arc("back", "p").Xml()},
      // Tokens pile up: the markings differ in counts only.
      {"counts", Net().P("a", 3).P("b").T("t").T("u").Arc("a", "t").Arc("t", "b").Arc("b", "u", 2).Arc("u", "a").Xml()},
  };
  for (const auto& c : cases) {
    test::Explored x(c.xml, false);
    ExpectSame(x, c.name);
  }
}

TEST(CrossCheckTest, MaximalStepsDifferByDesign) {
  // a and b are independent. The native "Maximal" mode fires them together only, so the markings with
  // one of them fired alone are never reached; the engine's maximal-step mode "N" also takes every
  // subset of a maximal step, as the native "Combinations" mode does.
  std::string xml = test::Net().P("p1", 1).P("p2", 1).P("p3").P("p4").T("a").T("b")
                        .Arc("p1", "a").Arc("a", "p3").Arc("p2", "b").Arc("b", "p4").Xml();
  test::Explored maximal(xml, false);
  Graph nm = NativeGraph(maximal, 2);
  Graph en = EngineGraph(maximal.project.PntFile, 4, 'N');
  EXPECT_EQ(nm.markings, (std::set<Marking>{{1, 1, 0, 0}, {0, 0, 1, 1}}));
  EXPECT_EQ(en.markings.size(), 4u);
  EXPECT_EQ(nm.dead, en.dead);
  test::Explored comb(xml, false);
  Graph nc = NativeGraph(comb, 1);
  EXPECT_EQ(nc.markings, en.markings);
}

}  // namespace
}  // namespace quvo::explorer
