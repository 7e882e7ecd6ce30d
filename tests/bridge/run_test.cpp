// The run side of the engine bridge: the command files as written, the engine options preparation, the
// in-process run with its protocol, "Wait" with "Next step", STOP during "StateGraph", one run at a time,
// the child runner's failures and "Call TORV".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "bench/engine/stategraph/Families.h"
#include "bridge/commands.h"
#include "bridge/external.h"
#include "bridge/zorik.h"
#include "engine/files/Terminal.h"
#include "explorer/explorer.h"
#include "tests/explorer/helpers.h"

namespace fs = std::filesystem;

namespace quvo::bridge {
namespace {

using explorer::test::Lines;

// Records every callback; `onCount` and `onOK` let a test act from the run's worker.
class Recorder : public ZorikCallbacks {
 public:
  void CounterLabel(const std::string& t) override { add("label " + t); }
  void Status(const std::string& t) override { add("status " + t); }
  void AddLog(const std::string& l) override {
    std::lock_guard<std::mutex> g(mu);
    log.push_back(l);
  }
  void StatesNum(std::uint32_t n) override {
    {
      std::lock_guard<std::mutex> g(mu);
      maxCount = std::max(maxCount, n);
      lastCount = n;
    }
    cv.notify_all();
    if (onCount) onCount(n);
  }
  void SetOKButton() override {
    add("ok on");
    if (onOK) onOK();
  }
  void UnSetOKButton() override { add("ok off"); }
  void SetStopButton() override { add("stop on"); }
  void UnSetStopButton() override { add("stop off"); }
  void EngineOutput(const std::string& l) override {
    std::lock_guard<std::mutex> g(mu);
    output.push_back(l);
  }
  void add(const std::string& e) {
    std::lock_guard<std::mutex> g(mu);
    events.push_back(e);
  }
  bool Logged(const std::string& l) {
    std::lock_guard<std::mutex> g(mu);
    return std::find(log.begin(), log.end(), l) != log.end();
  }

  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> log, events, output;
  std::uint32_t maxCount = 0, lastCount = 0;
  std::function<void(std::uint32_t)> onCount;
  std::function<void()> onOK;
};

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

struct Folder {
  explorer::test::ScratchDir dir;
  std::string torv;
  Folder() : torv(dir.path() + "/torv") { fs::create_directories(torv); }
  void CopyMutex() { fs::copy_file(EXPLORER_SOURCE_ROOT "/examples/mutex.pnt", torv + "/mutex.pnt"); }
  std::string WriteIn(const std::string& name, const std::vector<std::string>& lines) {
    std::string error;
    EXPECT_TRUE(WriteCommandFile(torv + "/" + name, lines, error)) << error;
    return torv + "/" + name;
  }
  std::string Read(const std::string& rel) const { return dir.Read("torv/" + rel); }
};

// ---------------------------------------------------------------- command files

TEST(BridgeScripts, CommandFilesAsWritten) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    EngineCommand command;
    std::string formula;
    V formulas, expected;
  };
  const Case cases[] = {
      {"formula typed with blanks", EngineCommand::CheckWithZorik, "AG (p1 + p2)", {},
       {"ReadNet", "M.pnt", "PreAnalyse", "StateGraph", "InitCTL", "ProofCTL", "AG(p1+p2)", "ReleaseCTL",
        "ReleaseStateGraph", "ReleaseNet", "Quit"}},
      {"empty formula: graph only", EngineCommand::CheckWithZorik, "  ", {},
       {"ReadNet", "M.pnt", "PreAnalyse", "StateGraph", "ReleaseStateGraph", "ReleaseNet", "Quit"}},
      {"check all; a blank entry is no formula", EngineCommand::CheckAll, "", {"EF p1", " ", "AG\tp2"},
       {"ReadNet", "M.pnt", "PreAnalyse", "StateGraph", "InitCTL", "ProofCTL", "EFp1", "ProofCTL", "AGp2",
        "ReleaseCTL", "ReleaseStateGraph", "ReleaseNet", "Quit"}},
      {"graph script", EngineCommand::GenerateGraph, "EF p1", {},
       {"ReadNet", "M.pnt", "PreAnalyse", "StateGraph", "WriteArcs", "ReleaseStateGraph", "Quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    Recorder rec;
    explorer::RunGuard guard;
    TZorik z(rec, guard);
    EngineRunRequest r{c.command, f.torv, "M", c.formula, c.formulas};
    EngineRunFiles files;
    std::string refusal;
    ASSERT_TRUE(StartEngineRun(z, r, {}, files, refusal)) << refusal;
    z.Wait();
    EXPECT_EQ(files.CommandFile, f.torv + "/M.in");
    const std::string text = f.Read("M.in");
    EXPECT_EQ(Lines(text), c.expected);
    EXPECT_NE(text.find("ReadNet\r\n"), std::string::npos);  // CR LF as the tree's files
  }
  // "Call TORV": the formula unchanged, "Timed" first for a timed model, "Wait" to look at the results.
  EXPECT_EQ(ExternalScript("M.pnt", "AG (p1 + p2)", true),
            (V{"Timed", "ReadNet", "M.pnt", "PreAnalyse", "Wait", "StateGraph", "InitCTL", "ProofCTL", "AG (p1 + p2)",
               "Wait", "ReleaseCTL", "Wait", "ReleaseStateGraph", "Wait", "Quit"}));
  EXPECT_EQ(ExternalScript("M.pnt", "", false),
            (V{"ReadNet", "M.pnt", "PreAnalyse", "Wait", "StateGraph", "Wait", "ReleaseStateGraph", "Wait", "Quit"}));
}

TEST(BridgeScripts, RefusalsLeaveNoRun) {
  Folder f;
  Recorder rec;
  explorer::RunGuard guard;
  TZorik z(rec, guard);
  struct Case {
    EngineRunRequest r;
    std::string message;
  };
  const Case cases[] = {
      {{EngineCommand::CheckWithZorik, f.dir.path() + "/none", "M", "EF p1", {}}, "TORV is not found"},
      {{EngineCommand::CheckAll, f.torv, "M", "", {}}, "List of properties is empty"},
      // A line break would make the rest of the formula a command of the file.
      {{EngineCommand::CheckWithZorik, f.torv, "M", "EF p1\nReleaseNet", {}},
       "Formula not checked: the formula holds a line break or another control character"},
      {{EngineCommand::CheckWithZorik, f.torv, "../M", "", {}}, "Please load and build model first"},
  };
  for (const Case& c : cases) {
    EngineRunFiles files;
    std::string refusal;
    EXPECT_FALSE(StartEngineRun(z, c.r, {}, files, refusal));
    EXPECT_EQ(refusal, c.message);
  }
  EXPECT_FALSE(f.dir.Exists("torv/M.in"));
  // The formula history: trimmed, added once, saved as ctl.log.
  std::vector<std::string> list = {"EF p1"};
  std::string error;
  ASSERT_TRUE(RecordFormulaHistory("  AG p2 ", list, f.dir.path(), error)) << error;
  ASSERT_TRUE(RecordFormulaHistory("EF p1", list, f.dir.path(), error)) << error;
  EXPECT_EQ(list, (std::vector<std::string>{"EF p1", "AG p2"}));
  EXPECT_EQ(f.dir.Read("ctl.log"), "EF p1\r\nAG p2\r\n");
}

// ---------------------------------------------------------------- engine options

TEST(BridgeOptions, PreparationByModelAndCheckPage) {
  struct Case {
    const char* name;
    bool timedBox, maximal, hasTimed, needSync;
    std::string message;
    std::optional<bool> timed, sync;
    char fmod;
    bool maximalAfter;
  };
  const Case cases[] = {
      {"untimed box: options left", false, false, true, true, "", {}, {}, 'S', false},
      {"maximal steps", false, true, false, false, "", {}, {}, 'N', true},
      {"timed model", true, false, true, false, "", true, false, 'S', false},
      {"no clocked places with Timed", true, false, false, false, kNonTimedMessage, false, false, 'S', false},
      {"clocked places and greedy transitions", true, false, true, true, "", true, true, 'N', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    explorer::RunGuard guard;
    TZorik z(rec, guard);
    CheckPageChoices page{c.timedBox, c.maximal};
    EXPECT_EQ(PrepareEngineOptions(z, page, c.hasTimed, c.needSync), c.message);
    EngineSettings s = z.Settings();
    EXPECT_EQ(s.Timed, c.timed);
    EXPECT_EQ(s.SyncEmulation, c.sync);
    EXPECT_EQ(s.FiringRule, std::optional<char>(c.fmod));
    EXPECT_EQ(page.MaximalSteps, c.maximalAfter);
  }
}

// ---------------------------------------------------------------- in-process runs

// Two processes share a critical section: three states in either firing mode (worked out by hand:
// both idle; first inside; second inside), mutual exclusion holds, both sections can be reached.
TEST(InProcess, RunProtocolResultsAndReport) {
  Folder f;
  f.CopyMutex();
  Recorder rec;
  explorer::RunGuard guard;
  TZorik z(rec, guard);
  const std::string in =
      f.WriteIn("mutex.in", {"ReadNet", "mutex.pnt", "PreAnalyse", "StateGraph", "InitCTL", "ProofCTL", "AGNOT(p2ANDp5)",
                             "CheckCTL", "EF(p2ANDp5)", "ReleaseCTL", "ReleaseStateGraph", "ReleaseNet", "Quit"});
  RunOutcome o = z.Invoke(f.torv + "/mutex.pnt");  // the extension becomes ".in"
  EXPECT_EQ(o.Result, 1) << o.Error;
  EXPECT_EQ(o.CommandFile, in);
  // Three states generated; every transition fires, no state is dead, the net is bounded; the two
  // verdicts as worked out.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Generated RG of 3 states", "dead_trans=false", "dead_states=false", "bound=true",
                                               "formula AGNOT(p2ANDp5)... =true", "formula EF(p2ANDp5)... =false"}))
      << Join(rec.output);
  ASSERT_EQ(o.Formulas.size(), 2u);
  EXPECT_EQ(o.Formulas[0].Formula, "AGNOT(p2ANDp5)");
  EXPECT_EQ(o.Formulas[0].Value, FormulaResult::Verdict::True);
  EXPECT_EQ(o.Formulas[1].Value, FormulaResult::Verdict::False);
  EXPECT_TRUE(o.StateGraphRun && o.StateGraphCompleted);
  // Only "StateGraph" enables STOP; after every command it is disabled again.
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "stop on"), 1);
  EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "status computed states"), rec.events.end());
  // The protocol: each line echoed, the relative net name taken in the command file's folder, "Quit" last.
  ASSERT_FALSE(rec.output.empty());
  EXPECT_EQ(rec.output.front(), "debug: ReadNet");
  EXPECT_EQ(rec.output[1], "debug: " + f.torv + "/mutex.pnt");
  EXPECT_EQ(rec.output.back(), "info: Quit");
  // The session report of this run, in the analyzer folder, with the in-process option summary.
  EXPECT_EQ(o.SessionFile, f.torv + "/SESSION.sna");
  std::vector<std::string> report = Lines(f.Read("SESSION.sna"));
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[0], "Torv session report:");
  EXPECT_EQ(report[1], "Current net options are:");
  EXPECT_EQ(report.back(), "End of Analyser session.");
  EXPECT_FALSE(z.Active());
}

TEST(InProcess, EndOfFileFailuresAndMissingFile) {
  Folder f;
  f.CopyMutex();
  Recorder rec;
  explorer::RunGuard guard;
  TZorik z(rec, guard);
  // No "Quit": the run ends with the file. A formula line longer than 80 characters is not cut into
  // another formula: its command fails. "Timed" is known in-process.
  const std::string longFormula = "EF(p1" + std::string(80, ' ') + ")";
  f.WriteIn("t.in", {"Timed", "ReadNet", "missing.pnt", "ReadNet", "mutex.pnt", "PreAnalyse", "StateGraph", "InitCTL",
                     "CheckCTL", longFormula});
  RunOutcome o = z.Invoke(f.torv + "/t.in");
  EXPECT_EQ(o.Result, 1);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"error: could not read net", "Generated RG of 3 states", "dead_trans=false", "dead_states=false",
                                                "bound=true", "error: could not check EF(p1" + std::string(10, ' ') + "..."}))
      << Join(rec.output);
  EXPECT_EQ(rec.output.back(), "info: Quit");
  // A command file that does not exist: nothing is run, and the run says so.
  RunOutcome none = z.Invoke(f.torv + "/nothing.in");
  EXPECT_EQ(none.Result, -1);
  EXPECT_NE(none.Error.find("nothing.in"), std::string::npos);
}

TEST(InProcess, WaitEndsWithNextStep) {
  Folder f;
  Recorder rec;
  explorer::RunGuard guard;
  TZorik z(rec, guard);
  rec.onOK = [&] { z.Interrupt(); };  // "Next step" pressed as soon as it is enabled
  f.WriteIn("w.in", {"Wait", "# after", "Quit"});
  RunOutcome o = z.Invoke(f.torv + "/w.in");
  EXPECT_EQ(o.Result, 1);
  auto at = [&](const std::string& e) { return std::find(rec.events.begin(), rec.events.end(), e) - rec.events.begin(); };
  EXPECT_LT(at("ok on"), at("status Waiting, press OK"));
  EXPECT_LT(at("status Waiting, press OK"), static_cast<long>(rec.events.size()));
  EXPECT_EQ(rec.output, (std::vector<std::string>{"debug: Wait", "info: Stop", "debug: # after", "debug: Quit",
                                                  "info: Quit"}));
}

// Stages of a pipeline move independently: 8 stages of 8 places give 8^8 states, far beyond what the
// run reaches before the stop.
std::string WriteLargeNet(const std::string& folder) {
  torv::ConsoleTerminal term(false);
  torv::Engine e(term, torv::Profile::Standalone);
  torv::bench::Pipeline(e, 8, 8);
  EXPECT_TRUE(torv::bench::WriteNetFiles(e, folder + "/big"));
  return folder + "/big.pnt";
}

TEST(InProcess, StopDuringStateGraphAndOneRunAtATime) {
  Folder f;
  WriteLargeNet(f.torv);
  // No "ReleaseStateGraph": the end step writes the arcs of the unfinished graph and releases it.
  f.WriteIn("big.in", {"ReadNet", "big.pnt", "PreAnalyse", "StateGraph", "# after", "Quit"});
  Recorder rec;
  explorer::RunGuard guard;
  TZorik z(rec, guard);
  z.SetFiringRule('S');
  // The worker holds at state 2000 until the checks below are made and STOP is pressed.
  std::mutex gateMu;
  std::condition_variable gateCv;
  bool reached = false, released = false;
  rec.onCount = [&](std::uint32_t n) {
    if (n != 2000) return;
    std::unique_lock<std::mutex> g(gateMu);
    reached = true;
    gateCv.notify_all();
    gateCv.wait(g, [&] { return released; });
  };
  RunOutcome outcome;
  std::string refusal;
  ASSERT_TRUE(z.Start(f.torv + "/big.in", [&](const RunOutcome& o) { outcome = o; }, refusal));
  {
    std::unique_lock<std::mutex> g(gateMu);
    gateCv.wait(g, [&] { return reached; });
  }
  // Meanwhile a second engine run and a native generation are refused.
  EXPECT_FALSE(z.Start(f.torv + "/big.in", {}, refusal));
  EXPECT_EQ(refusal, explorer::kBusyMessage);
  explorer::test::Explored native(explorer::test::Net().P("a", 1).P("b").T("t").Arc("a", "t").Arc("t", "b").Xml(), false);
  ASSERT_TRUE(native.built);
  native.ex.SetRunGuard(&guard);
  EXPECT_FALSE(native.ex.StartGeneration(explorer::GenerationModes::WholeGraph));
  EXPECT_TRUE(native.view.Said(explorer::kBusyMessage));
  z.Interrupt();  // STOP
  {
    std::lock_guard<std::mutex> g(gateMu);
    released = true;
  }
  gateCv.notify_all();
  z.Wait();
  EXPECT_EQ(outcome.Result, 1);
  // The generation ended at its next stop check: far fewer states than the 8^8 of the whole graph,
  // counted in the result list, then the command's failure line; the report says the graph is cut.
  EXPECT_TRUE(outcome.StateGraphRun);
  EXPECT_FALSE(outcome.StateGraphCompleted);
  EXPECT_LE(rec.maxCount, 2001u);
  ASSERT_FALSE(outcome.Log.empty());
  EXPECT_EQ(outcome.Log.back(), "error: could not generate state graph") << Join(outcome.Log);
  EXPECT_TRUE(rec.Logged("Generated RG of " + std::to_string(rec.lastCount) + " states")) << Join(outcome.Log);
  EXPECT_GE(rec.lastCount, 2000u);
  EXPECT_NE(f.Read("SESSION.sna").find("The computed graph is not complete."), std::string::npos);
  // The run went on with the next line.
  auto it = std::find(rec.output.begin(), rec.output.end(), "info: Stop");
  ASSERT_NE(it, rec.output.end()) << Join(rec.output);
  EXPECT_EQ(*(it - 1), "debug: StateGraph");
  EXPECT_NE(std::find(it, rec.output.end(), "debug: # after"), rec.output.end());
  EXPECT_EQ(rec.output.back(), "info: Quit");
  // The unfinished graph's arcs were written by the end step: its states in order.
  EXPECT_EQ(outcome.ArcFile, f.torv + "/big.arc");
  const std::string arcs = f.Read("big.arc");
  EXPECT_NE(arcs.find("State nr. 2000"), std::string::npos);
  EXPECT_EQ(arcs.find("State nr. 2002"), std::string::npos);
  // The guard is free again: the native generation may start.
  EXPECT_FALSE(guard.Busy());
  EXPECT_TRUE(native.ex.StartGeneration(explorer::GenerationModes::WholeGraph));
  native.ex.Wait();
}

// ---------------------------------------------------------------- the analyzer as a child

TEST(External, ChildRunnerFailures) {
  Folder f;
  const std::string head = "[function: CreateDOSProcessRedirected]\n\n";
  struct Case {
    std::vector<std::string> argv;
    std::string input, output, message;
  };
  f.dir.Write("torv/in.txt", "");
  const Case cases[] = {
      {{"/bin/true"}, "none.in", "o.out", head + "Input file * none.in *\ndoes not exist\n\nERROR"},
      {{"/bin/true"}, "in.txt", "no/such/o.out",
       head + "Function open returned an invalid file descriptor (No such file or directory)\nfor the output file * "
              "no/such/o.out *\n\nERROR"},
      {{f.torv + "/torvwinr"}, "in.txt", "o.out",
       head + "Function failure (No such file or directory: " + f.torv + "/torvwinr)\n\nERROR"},
  };
  for (const Case& c : cases) {
    try {
      CreateDOSProcessRedirected(c.argv, f.torv, c.input, c.output, "ERROR");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ChildProcessError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // Arguments go to the child as they are: no shell sees them.
  auto child = CreateDOSProcessRedirected({"/bin/echo", "a;b", "$HOME"}, f.torv, "in.txt", "o.out", "ERROR");
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(f.Read("o.out"), "a;b $HOME\n");
}

TEST(External, CallTorvEndsItsWaitsWithoutAWindow) {
  Folder f;
  f.CopyMutex();
  fs::create_symlink(TORVWINR, f.torv + "/torvwinr");
  TorvCall call{f.torv, "mutex", "AG NOT (p2 AND p5)", false, true};
  std::string message;
  auto child = CallTorv(call, message);
  ASSERT_TRUE(child) << message;
  EXPECT_EQ(child->Wait(), 0);  // the four "Wait" lines did not hold it
  EXPECT_EQ(Lines(f.Read("mutex.in")).front(), "ReadNet");
  std::vector<std::string> out = Lines(f.Read("mutex.out"));
  EXPECT_NE(std::find(out.begin(), out.end(), "result: formula AG NOT (p2 AND ... =true"), out.end());
  EXPECT_EQ(out.back(), "info: Quit");
  // A timed call: "Timed" first, unknown to the standalone analyzer.
  call.ModelTimed = true;
  call.Formula.clear();
  child = CallTorv(call, message);
  ASSERT_TRUE(child) << message;
  child->Wait();
  EXPECT_EQ(Lines(f.Read("mutex.in")).front(), "Timed");
  EXPECT_EQ(Lines(f.Read("mutex.out")).at(1), "error: Timed");
  // No analyzer folder.
  call.AnalyzerFolder = f.dir.path() + "/none";
  EXPECT_FALSE(CallTorv(call, message));
  EXPECT_EQ(message, kTorvNotFound);
}

}  // namespace
}  // namespace quvo::bridge
