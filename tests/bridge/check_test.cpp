// `quvo check`: agreement with the standalone analyzer run by hand on the same files with the same
// options, for the bundled models and a set of formulas; "Call TORV" giving the same verdicts in T.out;
// the edge cases of the Check page (untimed model with "Timed", greedy timed model); usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "bridge/check_cli.h"
#include "bridge/commands.h"
#include "bridge/external.h"
#include "tests/explorer/helpers.h"

namespace fs = std::filesystem;

namespace quvo::bridge {
namespace {

using explorer::test::Lines;

struct Cli {
  explorer::test::ScratchDir dir;
  std::ostringstream out, err;
  CheckReport report;
  explicit Cli(const std::string& example = "") {
    if (!example.empty())
      fs::copy(fs::path(EXPLORER_SOURCE_ROOT) / "examples" / example, dir.path(), fs::copy_options::recursive);
    dir.MakeStartFolder(EXPLORER_SOURCE_ROOT);
  }
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    report = {};
    args.insert(args.begin(), "check");
    return model::RunQuvo(args, dir.path(), EXPLORER_SOURCE_ROOT "/sysmod", out, err, {CheckCommand()});
  }
  // `quvo check` itself, with the report of its runs.
  int Check(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    report = {};
    return RunCheck(args, dir.path(), EXPLORER_SOURCE_ROOT "/sysmod", out, err, &report);
  }
  bool Printed(const std::string& line) const {
    for (const auto& l : Lines(out.str()))
      if (l == line) return true;
    return false;
  }
  std::string torv() const { return dir.path() + "/torv"; }
};

// The analyzer's arguments for the options an in-process run used.
std::vector<std::string> AnalyzerArguments(const EngineSettings& s) {
  std::vector<std::string> a = {"-nowindow", s.Timed.value_or(false) ? "-timed" : "-notimes"};
  if (s.FiringRule) a.push_back(*s.FiringRule == 'S' ? "-single" : "-maximal");
  if (s.SyncEmulation) {
    a.push_back(*s.SyncEmulation ? "-sync" : "-nosync");
    a.push_back(*s.SyncEmulation ? "-nogreedy" : "-greedy");
  }
  return a;
}

// Runs the standalone analyzer on `lines` in the analyzer folder; its "result: " lines (bare) and
// "error: " lines, as the result list shows them. Its session report is torv/hand.sna.
std::vector<std::string> RunAnalyzer(const Cli& c, const std::vector<std::string>& args,
                                     const std::vector<std::string>& lines) {
  std::string error;
  EXPECT_TRUE(WriteCommandFile(c.torv() + "/hand.in", lines, error)) << error;
  std::vector<std::string> argv = {TORVWINR, "-session", "hand.sna"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = CreateDOSProcessRedirected(argv, c.torv(), "hand.in", "hand.out", "");
  EXPECT_EQ(child->Wait(), 0);
  std::vector<std::string> r;
  for (const auto& l : Lines(c.dir.Read("torv/hand.out"))) {
    if (l.rfind("result: ", 0) == 0) r.push_back(l.substr(8));
    else if (l.rfind("error: ", 0) == 0) r.push_back(l);
  }
  return r;
}

// The result list of an in-process run without the line that only the in-process engine writes;
// `generated` gets the state counts of those lines.
std::vector<std::string> Comparable(const std::vector<std::string>& log, std::vector<std::string>& generated) {
  std::vector<std::string> r;
  for (const auto& l : log) {
    const std::string head = "Generated RG of ", tail = " states";
    if (l.rfind(head, 0) == 0 && l.ends_with(tail))
      generated.push_back(l.substr(head.size(), l.size() - head.size() - tail.size()));
    else
      r.push_back(l);
  }
  return r;
}

// The count of the line "States generated:" of a session report, or "" when it has none.
std::string StatesGenerated(const std::string& report) {
  for (const auto& l : Lines(report))
    if (l.rfind("States generated:", 0) == 0) {
      std::string n = l.substr(17);
      n.erase(0, n.find_first_not_of(' '));
      return n;
    }
  return "";
}

struct Case {
  const char* example;
  const char* file;
  bool untimed;
  const char* firing;
  std::vector<std::string> formulas;
};

// Formulas of the bundled lists and a few more, timed and untimed, in single and maximal steps.
// (The features model untimed has no finite graph: its timer refills without bound.)
// The exit status `quvo check` owes its verdicts: 0 when every formula holds, 1 when one does not,
// 3 when one could not be checked.
int ExitFor(const CheckReport& report) {
  bool anyFalse = false;
  for (const CheckRun& run : report.Runs)
    for (const FormulaResult& f : run.Outcome.Formulas) {
      if (f.Value == FormulaResult::Verdict::NotChecked) return 3;
      anyFalse |= f.Value == FormulaResult::Verdict::False;
    }
  return anyFalse ? 1 : 0;
}

TEST(CheckAgreement, InProcessMatchesStandaloneAnalyzer) {
  const Case cases[] = {
      {"pickplace", "pickplace.xml", false, "single", {"AG (p1 + p2 + p3 + p4 = 1)", "EF[0,40] p22", "EF p22 AND p7"}},
      {"pickplace", "pickplace.xml", false, "maximal", {"AG NOT (p7 AND (p2 OR p4))", "AG EF p16"}},
      {"pickplace", "pickplace.xml", true, "single", {"AG EF p16", "EF[0,40] p22"}},
      {"pickplace", "pickplace.xml", true, "maximal", {"AG (p20 -> p11)"}},
      {"features", "features.xml", false, "single", {"AG (p1 + p2 + p3 = 1)", "EF[0,10] p3", "EX TRUE"}},
      {"features", "features.xml", false, "maximal", {"AG (p6 + p7 + p8 + p9 = 1)", "AG EF p9"}},
  };
  for (const Case& m : cases) {
    SCOPED_TRACE(std::string(m.example) + (m.untimed ? " untimed " : " timed ") + m.firing);
    Cli c(m.example);
    std::vector<std::string> args = {m.file, "--firing", m.firing};
    if (m.untimed) args.push_back("--untimed");
    for (const auto& f : m.formulas) {
      args.push_back("--formula");
      args.push_back(f);
    }
    const int rc = c.Check(args);
    ASSERT_EQ(c.report.Runs.size(), m.formulas.size());
    EXPECT_EQ(rc, ExitFor(c.report)) << c.err.str() << c.out.str();
    for (std::size_t i = 0; i < m.formulas.size(); ++i) {
      const CheckRun& run = c.report.Runs[i];
      // A time interval cannot be checked untimed: then both give the same failure line.
      ASSERT_EQ(run.Outcome.Formulas.size(), 1u);
      const std::string type = fs::path(m.file).stem().string();
      std::vector<std::string> hand = {"ReadNet", type + ".pnt", "PreAnalyse", "StateGraph", "InitCTL", "ProofCTL",
                                       RemoveBlanks(m.formulas[i]), "ReleaseCTL", "ReleaseStateGraph", "Quit"};
      std::vector<std::string> generated;
      EXPECT_EQ(Comparable(run.Outcome.Log, generated), RunAnalyzer(c, AnalyzerArguments(run.Outcome.Settings), hand))
          << m.formulas[i];
      // The in-process run says how many states its graph has: as many as the analyzer's report counts.
      const std::string count = StatesGenerated(c.dir.Read("torv/hand.sna"));
      EXPECT_FALSE(count.empty());
      EXPECT_EQ(generated, std::vector<std::string>{count}) << m.formulas[i];
      // The timed witness of a time-bounded formula is read back and printed as a path.
      if (!m.untimed && m.formulas[i] == "EF[0,40] p22") {
        EXPECT_TRUE(run.PathRead) << c.out.str();
        EXPECT_FALSE(run.PathStates.empty());
      }
    }
  }
}

// "Call TORV" on the same model: the analyzer's output file holds the same verdicts.
TEST(CheckAgreement, ExternalRunGivesTheSameVerdicts) {
  Cli c("features");
  fs::create_directories(c.torv());
  fs::create_symlink(TORVWINR, c.torv() + "/torvwinr");
  const std::vector<std::string> formulas = {"AG (p1 + p2 + p3 = 1)", "EF[0,10] p3", "AG EF p9"};
  std::vector<std::string> args = {"features.xml", "--firing", "maximal"};
  for (const auto& f : formulas) args.insert(args.end(), {"--formula", f});
  const int rc = c.Check(args);
  EXPECT_EQ(rc, ExitFor(c.report)) << c.err.str();
  std::vector<FormulaResult::Verdict> inProcess;
  for (const auto& run : c.report.Runs) inProcess.push_back(run.Outcome.Formulas.at(0).Value);
  args.push_back("--external");
  EXPECT_EQ(c.Check(args), rc) << c.err.str();
  ASSERT_EQ(c.report.Runs.size(), formulas.size());
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const std::string verdict = inProcess[i] == FormulaResult::Verdict::True ? "=true" : "=false";
    EXPECT_TRUE(c.Printed("result: formula " + formulas[i].substr(0, 15) + "... " + verdict)) << c.out.str();
    EXPECT_EQ(c.report.Runs[i].ChildExit, 0);
  }
}

// A chain a -t-> b -u-> c, worked out by hand: three states, the last one dead; EF p3 holds with the
// witness s1 t s2 u s3; the graph read back has the same three states and two arcs.
TEST(CheckPaths, WitnessPathGraphAndReadGraph) {
  using explorer::test::Net;
  Cli c;
  c.dir.Write("chain.xml",
              Net().P("a", 1).P("b").P("c").T("t").T("u").Arc("a", "t").Arc("t", "b").Arc("b", "u").Arc("u", "c").Xml("chain"));
  ASSERT_EQ(c.Check({"chain.xml", "--untimed", "--formula", "EF p3", "--path-report", "w.pth"}), 0) << c.err.str();
  EXPECT_TRUE(c.Printed("Check with Zorik: EF p3"));
  EXPECT_TRUE(c.Printed("formula EFp3... =true"));
  EXPECT_TRUE(c.Printed("Path: s1 ={t1}=> s2 ={t2}=> s3")) << c.out.str();
  ASSERT_EQ(c.report.Runs.size(), 1u);
  EXPECT_EQ(c.report.Runs[0].PathStates, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(Lines(c.dir.Read("w.pth")).at(1), "State 1 TimeInc=0");
  // A false AG has a counterexample to the state where it fails; a formula that does not hold gives
  // exit status 1.
  ASSERT_EQ(c.Check({"chain.xml", "--untimed", "--formula", "AG NOT p2"}), 1) << c.err.str();
  EXPECT_TRUE(c.Printed("formula AGNOTp2... =false"));
  EXPECT_TRUE(c.Printed("Path: s1 ={t1}=> s2")) << c.out.str();
  // "Generate graph and read it", then the same arcs file read by itself.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"chain.xml", "--untimed", "--graph"},
        std::vector<std::string>{"chain.xml", "--untimed", "--read-graph", "torv/chain.arc"}}) {
    ASSERT_EQ(c.Check(args), 0) << c.err.str() << c.out.str();
    EXPECT_TRUE(c.Printed("Deadlocks: 3")) << c.out.str();
    EXPECT_TRUE(c.Printed("RG1: 3 states, 2 arcs"));
    EXPECT_TRUE(c.Printed("Reachability graph is read"));
  }
  // A broken arcs file: the reading stops with the file and line named, and the run ends with the
  // status of an error.
  c.dir.Write("bad.arc", "State nr.    1\n=={t1}==> s2\nState nr.    x\n");
  EXPECT_EQ(c.Check({"chain.xml", "--untimed", "--read-graph", "bad.arc"}), 3);
  EXPECT_NE(c.err.str().find("bad.arc"), std::string::npos) << c.err.str();
}

// The tank untimed (examples/tank, numbers as in its name map): nothing stops the valve while the tank
// is full, so AG NOT plant.tank.overflow is false. Its counterexample, worked out by hand: the
// controller starts and opens the valve ({t1,t8}), the tank rises twice ({t3}, {t4}) and spills ({t5}).
// Seven states are reachable (the four of that path, the overflow, and full and half with the valve
// closed again); the overflow state is the last one the depth-first generation creates (spill is the
// last step it takes from the full tank), so it is s7. The path is printed by name, numbers in brackets,
// and the JSON record carries it.
TEST(CheckPaths, CounterexampleByNameOnTheTank) {
  Cli c("tank");
  ASSERT_EQ(c.Check({"tank.xml", "--untimed", "--formula", "AG NOT plant.tank.overflow", "--json", "v.json"}), 1)
      << c.err.str();
  EXPECT_TRUE(c.Printed("Generated RG of 7 states")) << c.out.str();
  EXPECT_TRUE(c.Printed("Path: s1 ={t1,t8}=> s2 ={t3}=> s3 ={t4}=> s4 ={t5}=> s7")) << c.out.str();
  const std::vector<std::string> named = {
      "  s1: plant.valve.closed [p1], plant.tank.empty [p3], controller.idle [p7]",
      "    -> plant.valve.do_open [t1], controller.start [t8]",
      "  s2: plant.valve.opened [p2], plant.tank.empty [p3], controller.filling [p8]",
      "    -> plant.tank.rise [t3]",
      "  s3: plant.valve.opened [p2], plant.tank.half [p4], controller.filling [p8]",
      "    -> plant.tank.rise_full [t4]",
      "  s4: plant.valve.opened [p2], plant.tank.full [p5], controller.filling [p8]",
      "    -> plant.tank.spill [t5]",
      "  s7: plant.valve.opened [p2], plant.tank.overflow [p6], controller.filling [p8]",
      "Verdict FALSE: AG NOT plant.tank.overflow"};
  const std::vector<std::string> out = Lines(c.out.str());
  auto at = std::find(out.begin(), out.end(), named.front());
  ASSERT_NE(at, out.end()) << c.out.str();
  EXPECT_EQ(std::vector<std::string>(at, std::min(out.end(), at + static_cast<std::ptrdiff_t>(named.size()))), named);
  const std::string json = c.dir.Read("v.json");
  EXPECT_NE(json.find("\"verdict\": \"FALSE\", \"states\": 7, "), std::string::npos) << json;
  EXPECT_NE(json.find("\"path\": [\"s1\", \"plant.valve.do_open [t1], controller.start [t8]\", \"s2\", "
                      "\"plant.tank.rise [t3]\", \"s3\", \"plant.tank.rise_full [t4]\", \"s4\", "
                      "\"plant.tank.spill [t5]\", \"s7\"]"),
            std::string::npos)
      << json;
  // A name the model does not have: the error names it and the closest names, nothing is run.
  EXPECT_EQ(c.Check({"tank.xml", "--formula", "AG NOT plant.tank.overfow"}), 3);
  EXPECT_NE(c.err.str().find("formula \"AG NOT plant.tank.overfow\": no place or transition is named "
                             "plant.tank.overfow (closest: plant.tank.overflow"),
            std::string::npos)
      << c.err.str();
  EXPECT_TRUE(c.report.Runs.empty());
}

TEST(CheckEdgeCases, UntimedModelGreedyTimedModelAndUsage) {
  using explorer::test::Net;
  // No clocked places with "Timed" set: the message, and the engine runs untimed.
  {
    Cli c;
    c.dir.Write("plain.xml", Net().P("a", 1).P("b").T("t").Arc("a", "t").Arc("t", "b").Xml("plain"));
    ASSERT_EQ(c.Check({"plain.xml", "--formula", "EF p2"}), 0) << c.err.str();
    EXPECT_TRUE(c.Printed(kNonTimedMessage));
    EXPECT_TRUE(c.Printed("formula EFp2... =true"));
    EXPECT_NE(c.dir.Read("torv/SESSION.sna").find("    time option: no times"), std::string::npos);
  }
  // Clocked places and greedy transitions: maximal steps with the synchronisation sets of T.syn.
  {
    Cli c;
    c.dir.Write("greedy.xml", Net()
                                  .P("a", 1)
                                  .P("b")
                                  .P("c", 1)
                                  .P("d")
                                  .T("t", "SwitchMode=\"g\"")
                                  .T("u")
                                  .Arc("a", "t", 1, "[1;2]")
                                  .Arc("t", "b")
                                  .Arc("c", "u")
                                  .Arc("u", "d")
                                  .Xml("greedy"));
    ASSERT_EQ(c.Check({"greedy.xml", "--formula", "EF (p2 AND p4)"}), 0) << c.err.str();
    EXPECT_TRUE(c.Printed("Firing rule: Maximal steps"));
    ASSERT_EQ(c.report.Runs.size(), 1u);
    EXPECT_EQ(c.report.Runs[0].Outcome.Settings.FiringRule, std::optional<char>('N'));
    EXPECT_EQ(c.report.Runs[0].Outcome.Settings.SyncEmulation, std::optional<bool>(true));
    EXPECT_EQ(c.report.Runs[0].Outcome.Formulas.at(0).Value, FormulaResult::Verdict::True);
    // Without T.syn beside the net the engine cannot emulate greediness.
    fs::remove(c.torv() + "/greedy.syn");
    std::vector<std::string> lines = {"ReadNet", "greedy.pnt", "StateGraph", "Quit"};
    std::string error;
    ASSERT_TRUE(WriteCommandFile(c.torv() + "/greedy.in", lines, error));
    struct Null : ZorikCallbacks {
    } cb;
    explorer::RunGuard guard;
    TZorik z(cb, guard);
    z.EmulateGreedyBySyncSets();
    z.SetTimed();
    RunOutcome o = z.Invoke(c.torv() + "/greedy.in");
    EXPECT_EQ(o.Log, (std::vector<std::string>{"error: could not read synchro file", "error: could not generate state graph"}));
  }
  // Usage and help.
  {
    Cli c;
    EXPECT_EQ(c.Run({"--formula", "EF p1"}), 2);
    EXPECT_EQ(c.Run({"m.xml", "--firing", "diamonds"}), 2);
    EXPECT_EQ(c.Run({"m.xml", "--external", "--graph"}), 2);
    EXPECT_EQ(c.Run({"missing.xml"}), 3);  // a model that was not built is an error
    std::ostringstream out, err;
    ASSERT_EQ(model::RunQuvo({"--help"}, c.dir.path(), "", out, err, {CheckCommand()}), 0);
    EXPECT_NE(out.str().find("quvo check MODEL [options]"), std::string::npos);
    EXPECT_NE(out.str().find("--read-graph FILE"), std::string::npos);
  }
}

}  // namespace
}  // namespace quvo::bridge
