// The native explorer against the analyzer engine's state graph on the translated net: single spontaneous
// steps, no greedy or SYNC transitions — the same markings and the same deadlocks, untimed and timed, on
// fixtures and on random module models whose open event and condition inputs are fed by the free
// environment (the system module). Where the two firing rules differ by design (maximal steps), a
// fixture shows the difference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/Terminal.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "explorer/predicate.h"
#include "explorer/statelist.h"
#include "model/expression.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

using Marking = std::vector<std::uint32_t>;

struct Graph {
  std::set<Marking> markings, dead;
  std::size_t states = 0;
};

// The engine's state graph of a net file: markings over places 1..places.
Graph EngineGraph(const std::string& pnt, std::size_t places, char mode, bool timed = false, bool priorities = true) {
  namespace fs = std::filesystem;
  Graph g;
  fs::path old = fs::current_path();
  fs::current_path(fs::path(pnt).parent_path());
  {
    torv::ScriptTerminal term;
    torv::Engine e(term, torv::Profile::Standalone);
    e.io.AutoFile = true;
    e.opts.FMOD = mode;
    e.opts.TIMED = timed;
    e.opts.PRIORS = priorities;  // the native explorer lets the highest priority win unless told not to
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

Graph NativeGraph(test::Explored& x, int spontMode, bool timed = false, bool priorities = true) {
  ExploreOptions o;
  o.ModelTimed = timed;
  o.Priorities = priorities;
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

void ExpectSame(test::Explored& x, const std::string& what, bool timed = false, bool priorities = true) {
  ASSERT_TRUE(x.built) << what;
  ASSERT_FALSE(x.project.PntFile.empty()) << what;
  Graph native = NativeGraph(x, 0, timed, priorities);
  Graph engine = EngineGraph(x.project.PntFile, x.ex.Generator()->PlaceCount(), 'S', timed, priorities);
  ASSERT_GT(engine.states, 0u) << what << ": the engine built no graph";
  // Timed states also tell clocks and delays apart, which the two rules record differently.
  if (!timed) {
    EXPECT_EQ(native.states, engine.states) << what;
  }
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


// The module `recv`: a (one token) -> move -> b, and the event input go -> move.
std::string Recv(const std::string& time = "") {
  return "<?xml version=\"1.0\"?>\n<FBType Name=\"recv\">\n<InterfaceList><EventInputs><Event Name=\"go\" LocNum=\"1\"/>"
         "</EventInputs></InterfaceList>\n<SNS>\n"
         "<place Name=\"a\" LocNum=\"1\" Mark=\"1\" Capacity=\"1\" Clock=\"0\"/>\n"
         "<place Name=\"b\" LocNum=\"2\" Mark=\"0\" Capacity=\"1\" Clock=\"0\"/>\n"
         "<trans Name=\"move\" LocNum=\"1\"/>\n"
         "<arc StartPoint=\"a\" EndPoint=\"move\"" + (time.empty() ? "" : " TimeValue=\"" + time + "\"") + "/>\n"
         "<arc StartPoint=\"move\" EndPoint=\"b\"/>\n"
         "<evarc StartPoint=\"go\" EndPoint=\"move\"/>\n</SNS>\n</FBType>\n";
}
const char* const kRecvTop =
    "<?xml version=\"1.0\"?>\n<FBType Name=\"top\">\n<ModuleNetwork>\n"
    "<ModuleInstance Name=\"r\" Type=\"recv\" x=\"0\" y=\"0\"/>\n</ModuleNetwork>\n</FBType>\n";

TEST(CrossCheckTest, EventsOfTheFreeEnvironmentFireTheirReceivers) {
  // The open input go is fed by the system module's event source (a loop that can always fire): move
  // fires together with it, so b is reached. Places: a, b of r, then the system module's cond, cond_off
  // and ev_ready; untimed, the four markings are a or b times cond or cond_off.
  for (bool alone : {false, true}) {
    std::vector<std::pair<std::string, std::string>> files{{"recv.xml", Recv()}, {"top.xml", kRecvTop}};
    test::Explored x(files, alone ? "recv.xml" : "top.xml", false);
    ASSERT_TRUE(x.built);
    TStateList& s = x.Generate(ExploreOptions{0, 0, false, false});
    auto all = test::Markings(s);
    std::set<Marking> got(all.begin(), all.end());
    EXPECT_EQ(got, (std::set<Marking>{{1, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, {1, 0, 1, 0, 1}, {0, 1, 1, 0, 1}}))
        << (alone ? "recv alone" : "recv in a composite");
    SmallListLong found(4);
    s.Find(InfixToRPN("p2"), found);
    EXPECT_EQ(found.Count, 2u);
    ExpectSame(x, alone ? "recv alone" : "recv in top");
    ExpectSame(x, alone ? "recv alone, timed" : "recv in top, timed", true);
  }
}

TEST(CrossCheckTest, ForcedTransitionsAfterADelayUseTheAdvancedClocks) {
  // snd needs a delay of 2; move, which snd signals, may fire only while a's clock is at most 1. After
  // the delay a's clock is 2: snd fires alone and b is never marked. Deciding move's enabledness
  // before the delay (clock 0) would fire it with snd.
  test::Explored x(test::Net().P("x", 1).P("y").P("a", 1).P("b").T("snd").T("move")
                       .Arc("x", "snd", 1, "[2;-1]").Arc("snd", "y").Arc("a", "move", 1, "[0;1]").Arc("move", "b")
                       .Ev("snd", "move").Xml(),
                   true);
  ASSERT_TRUE(x.built);
  ExploreOptions o;
  TStateList& s = x.Generate(o);
  EXPECT_EQ(test::Markings(s), (std::vector<Marking>{{1, 0, 1, 0}, {0, 1, 1, 0}}));
  ExpectSame(x, "snd and move, timed", true);
}

TEST(CrossCheckTest, FeaturesArbiterWaitsForTheOpenRequest) {
  // arb.req_b is open: the environment's events make ask_b fire, so arb.wait_b is reachable.
  for (bool timed : {false, true}) {
    test::Explored x("features", "features.xml", timed);
    ASSERT_TRUE(x.built);
    ExploreOptions o;
    o.ModelTimed = timed;
    TStateList& s = x.Generate(o);
    std::string error, numbered;
    ASSERT_TRUE(model::SubstituteVariablesByNumbers("arb.wait_b", error, numbered, x.project.Root.get())) << error;
    SmallListLong found(4);
    s.Find(InfixToRPN(numbered), found);
    EXPECT_GT(found.Count, 0u) << (timed ? "timed" : "untimed");
  }
}

// A random basic module: conservative flow (each transition moves its tokens on), optional time
// intervals, AND/OR transitions, event and condition inputs, an internal event arc, and outputs.
struct RandomModule {
  std::string xml;
  int evIn = 0, condIn = 0, evOut = 0, condOut = 0;
};

RandomModule MakeModule(std::mt19937& rng, const std::string& type, bool timed) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RandomModule m;
  int places = pick(2, 4), trans = pick(2, 4);
  m.evIn = pick(0, 2);
  m.condIn = pick(0, 1);
  m.evOut = pick(0, 1);
  m.condOut = pick(0, 1);
  std::string iface = "<InterfaceList>";
  auto ports = [&](const char* tag, const char* elem, const char* prefix, int n) {
    if (n == 0) return;
    iface += std::string("<") + tag + ">";
    for (int i = 1; i <= n; ++i)
      iface += std::string("<") + elem + " Name=\"" + prefix + std::to_string(i) + "\" LocNum=\"" + std::to_string(i) + "\"/>";
    iface += std::string("</") + tag + ">";
  };
  ports("EventInputs", "Event", "e", m.evIn);
  ports("EventOutputs", "Event", "o", m.evOut);
  ports("InputVars", "VarDeclaration", "c", m.condIn);
  ports("OutputVars", "VarDeclaration", "d", m.condOut);
  iface += "</InterfaceList>\n";
  std::string net = "<SNS>\n";
  int tokens = pick(1, 2);
  std::vector<int> mark(places, 0);
  for (int k = 0; k < tokens; ++k) ++mark[pick(0, places - 1)];
  for (int i = 0; i < places; ++i)
    net += "<place Name=\"q" + std::to_string(i + 1) + "\" LocNum=\"" + std::to_string(i + 1) + "\" Mark=\"" +
           std::to_string(mark[i]) + "\" Capacity=\"0\" Clock=\"0\"/>\n";
  for (int i = 0; i < trans; ++i)
    net += "<trans Name=\"u" + std::to_string(i + 1) + "\" LocNum=\"" + std::to_string(i + 1) + "\" Type=\"" +
           (pick(0, 1) ? "OR" : "AND") + "\"" + (pick(0, 2) == 0 ? " Priority=\"" + std::to_string(pick(1, 2)) + "\"" : "") +
           "/>\n";
  auto q = [&] { return "q" + std::to_string(pick(1, places)); };
  auto u = [&] { return "u" + std::to_string(pick(1, trans)); };
  for (int i = 1; i <= trans; ++i) {
    std::string t = "u" + std::to_string(i);
    int width = pick(1, 3) == 3 ? 2 : 1;
    std::set<std::string> ins;
    for (int k = 0; k < width; ++k) ins.insert(q());
    for (const auto& p : ins) {
      std::string time;
      if (timed && pick(0, 1)) {
        int lo = pick(0, 2), hi = pick(0, 2);
        time = " TimeValue=\"[" + std::to_string(lo) + ";" + (hi == 0 ? std::string("-1") : std::to_string(lo + hi)) + "]\"";
      }
      net += "<arc StartPoint=\"" + p + "\" EndPoint=\"" + t + "\"" + time + "/>\n";
    }
    for (std::size_t k = 0; k < ins.size(); ++k) net += "<arc StartPoint=\"" + t + "\" EndPoint=\"" + q() + "\"/>\n";
  }
  for (int i = 1; i <= m.evIn; ++i) net += "<evarc StartPoint=\"e" + std::to_string(i) + "\" EndPoint=\"" + u() + "\"/>\n";
  for (int i = 1; i <= m.condIn; ++i)
    net += "<condarc StartPoint=\"c" + std::to_string(i) + "\" EndPoint=\"" + u() + "\"/>\n";
  for (int i = 1; i <= m.evOut; ++i) net += "<evarc StartPoint=\"" + u() + "\" EndPoint=\"o" + std::to_string(i) + "\"/>\n";
  for (int i = 1; i <= m.condOut; ++i)
    net += "<condarc StartPoint=\"" + q() + "\" EndPoint=\"d" + std::to_string(i) + "\"/>\n";
  if (trans >= 2 && pick(0, 2) == 0) {
    // An event arc inside the module, from a lower to a higher transition (no circuit).
    int a = pick(1, trans - 1), b = pick(a + 1, trans);
    net += "<evarc StartPoint=\"u" + std::to_string(a) + "\" EndPoint=\"u" + std::to_string(b) + "\"/>\n";
  }
  if (places >= 2 && pick(0, 2) == 0) net += "<condarc StartPoint=\"" + q() + "\" EndPoint=\"" + u() + "\"/>\n";
  m.xml = "<?xml version=\"1.0\"?>\n<FBType Name=\"" + type + "\">\n" + iface + net + "</SNS>\n</FBType>\n";
  return m;
}

// Two instances of random modules; some inputs of the second are fed by the first, the rest are open.
std::vector<std::pair<std::string, std::string>> MakeModel(std::mt19937& rng, bool timed, bool& alone) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RandomModule a = MakeModule(rng, "ma", timed), b = MakeModule(rng, "mb", timed);
  alone = pick(0, 3) == 0;
  if (alone) return {{"ma.xml", a.xml}};
  std::string net = "<?xml version=\"1.0\"?>\n<FBType Name=\"top\">\n<ModuleNetwork>\n"
                    "<ModuleInstance Name=\"a\" Type=\"ma\" x=\"0\" y=\"0\"/>\n"
                    "<ModuleInstance Name=\"b\" Type=\"mb\" x=\"100\" y=\"0\"/>\n";
  std::string ev;
  for (int i = 1; i <= b.evIn; ++i)
    if (a.evOut > 0 && pick(0, 1))
      ev += "<Connection Source=\"a.o1\" Destination=\"b.e" + std::to_string(i) + "\"/>\n";
  if (!ev.empty()) net += "<EventConnections>\n" + ev + "</EventConnections>\n";
  for (int i = 1; i <= b.condIn; ++i)
    if (a.condOut > 0 && pick(0, 1)) net += "<condarc StartPoint=\"a.d1\" EndPoint=\"b.c" + std::to_string(i) + "\"/>\n";
  net += "</ModuleNetwork>\n</FBType>\n";
  return {{"ma.xml", a.xml}, {"mb.xml", b.xml}, {"top.xml", net}};
}

TEST(CrossCheckTest, RandomModelsWithOpenInputs) {
  // Single steps, untimed and timed, with and without priorities: the explorer's --nopriorities
  // against the analyzer's default. EXPLORER_CROSSCHECK_SEED and EXPLORER_CROSSCHECK_COUNT choose
  // another seed and more models for a longer run.
  auto knob = [](const char* name, unsigned long dflt) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : dflt;
  };
  std::mt19937 rng(static_cast<std::uint32_t>(knob("EXPLORER_CROSSCHECK_SEED", 2)));
  const int count = static_cast<int>(knob("EXPLORER_CROSSCHECK_COUNT", 60));
  for (int n = 0; n < count; ++n) {
    bool timed = n % 2 == 1;
    bool alone = false;
    auto files = MakeModel(rng, timed, alone);
    test::Explored x(files, alone ? "ma.xml" : "top.xml", timed);
    std::string what = "model " + std::to_string(n) + (timed ? " timed" : " untimed");
    ASSERT_TRUE(x.built) << what << "\n" << files.back().second;
    ExpectSame(x, what, timed);
    ExpectSame(x, what + " without priorities", timed, false);
    if (HasFailure()) {
      for (const auto& [name, text] : files) ADD_FAILURE() << name << ":\n" << text;
      return;
    }
  }
}

}  // namespace
}  // namespace quvo::explorer
