/*
 * Runs the check command. It parses the options, builds the model and turns the hierarchical names
 * in each formula into numbers. It then either starts the external analyzer once per formula, or
 * drives the in-process engine through an optional graph read, a graph generation, one run per
 * formula, a check-all run, or a default run. Every run appends a CheckRun to the report and its
 * formula results to a shared verdicts list, while rc collects the run failures. FinishCheck then
 * prints one verdict line per formula, writes the optional JSON and turns rc and the verdicts into
 * the exit status.
 */
#include "bridge/check_cli.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>

#include "bridge/commands.h"
#include "bridge/external.h"
#include "bridge/readback.h"
#include "explorer/explore_cli.h"
#include "explorer/explorer.h"
#include "model/namemap.h"
#include "model/project.h"
#include "model/text.h"

namespace quvo::bridge {

namespace {

const char* const kUsage = "quvo check MODEL [options]";

// The help entry that QuvoHelp prints for the check command, also after a usage error.
const char* const kHelp =
    "  check MODEL [options]\n"
    "                Builds MODEL as \"build\" does, then checks CTL formulas with the analyzer engine\n"
    "                inside quvo (\"Check with Zorik\"), on the files TYPE.pnt (TYPE.tmd, TYPE.syn) of\n"
    "                the analyzer folder ./torv/, through the command file TYPE.in written there. It\n"
    "                prints the result lines of each run in order (\"Generated RG of N states\",\n"
    "                \"formula ...=true\", \"error: ...\") and, after a witness or counterexample was read\n"
    "                back from the run's session report, the path as the analyzer's state numbers\n"
    "                with their steps: \"Path: s1 ={t1,t2}=> s4 ...\".\n"
    "                --formula F        one run per formula, in order (blanks removed); without\n"
    "                                   --formula, --all or --graph the graph alone is generated\n"
    "                --all FILE         \"Check all\": every line of FILE a formula, in one run\n"
    "                --untimed          \"Timed\" cleared: the model is built and checked untimed\n"
    "                                   (default: timed when the model has clocked places)\n"
    "                --firing single|maximal   \"Firing rule\" (default single); a timed model\n"
    "                                   with greedy transitions is checked in maximal steps with\n"
    "                                   synchronisation sets (TYPE.syn)\n"
    "                --graph            \"Generate graph and read it\": TYPE.arc read into the\n"
    "                                   graph store, then the deadlocks and the maximum marking\n"
    "                --read-graph FILE  \"Read reachability graph\" from an arcs file\n"
    "                --external         \"Call TORV\": runs ./torv/torvwinr as a child (without its\n"
    "                                   window: its \"Wait\" lines end at once) for each --formula\n"
    "                                   and prints its output TYPE.out\n"
    "                --path-report FILE \"Save path\" of the last path read back\n"
    "                --json FILE        one record per formula: the formula, its verdict, the states\n"
    "                                   the run computed, its time, the witness or counterexample\n"
    "                                   path with the names of the states' steps\n"
    "                Formulas take hierarchical names of places and transitions as in TYPE.names\n"
    "                (AG NOT plant.tank.overflow); a path read back is printed again state by state,\n"
    "                each with its marked places and the steps between them by name, numbers in\n"
    "                brackets (\"s2: plant.valve.opened [p2], ...\", \"-> controller.start [t8]\"). After each\n"
    "                run one line per formula: \"Verdict TRUE: F\", \"Verdict FALSE: F\" or\n"
    "                \"Verdict ERROR: F\" with the formula as given.\n"
    "                Exit status: 0 every formula holds, 1 one does not, 3 an error (a formula that\n"
    "                could not be checked, a run that failed, a model that was not built), 2 usage.\n";

// Prints the engine's result lines as they come (from the run's worker).
class CliCallbacks : public ZorikCallbacks {
 public:
  explicit CliCallbacks(std::ostream& out) : out_(out) {}
  // Called from the run's worker, so each line is written under the mutex and flushed at once to
  // keep lines whole and in order.
  void AddLog(const std::string& line) override {
    std::lock_guard<std::mutex> g(mu_);
    out_ << line << "\n";
    out_.flush();
  }
  // The run's state counter: the states it computed.
  void StatesNum(std::uint32_t n) override {
    // Keeps the largest count seen, so the value only grows during a run.
    if (n > states_) states_ = n;
  }
  // Returns the count and resets it to 0; engineRun calls it before waiting, to drop an earlier
  // run's count, and after waiting, to read this run's.
  std::uint32_t TakeStates() { return states_.exchange(0); }

 private:
  std::ostream& out_;
  std::mutex mu_;
  std::atomic<std::uint32_t> states_{0};
};

// The verdict of one formula, for the verdict lines, the exit status and the JSON record.
struct Verdict {
  std::string formula;  // as the user wrote it
  std::string checked;  // as it went to the engine (names replaced by numbers)
  // Stays ERROR unless a result sets TRUE or FALSE, so a formula whose result never appears counts
  // as an error.
  const char* value = "ERROR";
  std::uint32_t states = 0;
  double seconds = 0;
  std::vector<std::string> path;  // "s1", step, "s4", step, ...; steps by name
};

std::string JsonString(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

// One record per formula, in the order they were checked.
std::string JsonText(const std::vector<Verdict>& verdicts) {
  std::string t = "[\n";
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const Verdict& v = verdicts[i];
    char secs[32];
    // Seconds with three decimals, for example 1.2346 becomes 1.235.
    std::snprintf(secs, sizeof secs, "%.3f", v.seconds);
    t += "  {\"formula\": " + JsonString(v.formula) + ", \"checked\": " + JsonString(v.checked) +
         ", \"verdict\": " + JsonString(v.value) + ", \"states\": " + std::to_string(v.states) +
         ", \"seconds\": " + secs + ", \"path\": [";
    for (std::size_t k = 0; k < v.path.size(); ++k) t += (k ? ", " : "") + JsonString(v.path[k]);
    // Every record but the last ends with a comma, so the array stays valid JSON.
    t += "]}" + std::string(i + 1 < verdicts.size() ? "," : "") + "\n";
  }
  return t + "]\n";
}

// The engine runs a formula without its blanks; the user's text is found by that form.
std::string WithoutBlanks(const std::string& f) {
  // Only spaces and tabs go; "AG NOT p3" becomes "AGNOTp3".
  std::string r;
  for (char c : f)
    if (c != ' ' && c != '\t') r += c;
  return r;
}

// A step "t1,t8" by name: "plant.valve.do_open [t1], controller.start [t8]".
std::string NamedStep(const std::string& step, const model::NameMap& names) {
  // Splits the step at its commas. A token t followed by a positive number is named by
  // names.Label, and any other token is kept verbatim, so "t1,x" gives the label of t1 followed by
  // ", x".
  std::string r, rest = step;
  while (!rest.empty()) {
    std::size_t c = rest.find(',');
    std::string t = rest.substr(0, c);
    // Without a further comma the rest is emptied, which ends the loop after the last token.
    rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
    std::int64_t n = 0;
    std::string label = t.size() > 1 && t[0] == 't' && model::ParseInt64(t.substr(1), n) && n > 0
                            ? names.Label('t', static_cast<std::uint32_t>(n))
                            : t;
    r += (r.empty() ? "" : ", ") + label;
  }
  // An empty step, one that fired no transition, reads as time passing.
  return r.empty() ? "time passes" : r;
}

// The explorer's messages after a graph was read: the post-check's lines and the state box.
class CliView : public explorer::ExplorerView {
 public:
  explicit CliView(std::ostream& out) : out_(out) {}
  void Status(std::string_view m) override { out_ << m << "\n"; }
  // Box text and list are kept until PrintStateBox, which readGraph calls right after PostCheck.
  void StateBoxText(std::string_view t) override { box_ = t; }
  void StateBoxList(const std::vector<std::uint32_t>& e) override { list_ = e; }
  void PrintStateBox() {
    // Prints the box once: a Deadlocks box lists its state numbers and any other box prints its
    // text; clearing it makes a second call print nothing.
    if (box_.empty()) return;
    if (box_ == "Deadlocks") {
      out_ << "Deadlocks:";
      for (std::uint32_t n : list_) out_ << " " << n;
      out_ << "\n";
    } else {
      out_ << "States: " << box_ << "\n";
    }
    box_.clear();
  }

 private:
  std::ostream& out_;
  std::string box_;
  std::vector<std::uint32_t> list_;
};

struct Request {
  std::string model;
  std::vector<std::string> formulas;
  std::string allFile, readGraph, pathReport, json;
  bool untimed = false, maximal = false, graph = false, external = false;
};

// Fills r from the arguments and returns an empty string on success, or else the reason for a
// usage error. The first argument must be the model and must not start with '-'. An option taking
// a value is accepted only when a value follows. --all, --read-graph, --path-report and --json are
// accepted once, and a repeat falls through to the unknown-option message, while --formula may
// repeat and keeps its order.
std::string Parse(const std::vector<std::string>& a, Request& r) {
  if (a.empty() || a[0].empty() || a[0][0] == '-') return "MODEL missing";
  r.model = a[0];
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& o = a[i];
    const bool has = i + 1 < a.size();
    if (o == "--formula" && has) {
      r.formulas.push_back(a[++i]);
    } else if (o == "--all" && has && r.allFile.empty()) {
      r.allFile = a[++i];
    } else if (o == "--untimed") {
      r.untimed = true;
    } else if (o == "--firing" && has) {
      const std::string& m = a[++i];
      if (m == "single") r.maximal = false;
      else if (m == "maximal") r.maximal = true;
      else return "--firing takes single or maximal";
    } else if (o == "--graph") {
      r.graph = true;
    } else if (o == "--read-graph" && has && r.readGraph.empty()) {
      r.readGraph = a[++i];
    } else if (o == "--external") {
      r.external = true;
    } else if (o == "--path-report" && has && r.pathReport.empty()) {
      r.pathReport = a[++i];
    } else if (o == "--json" && has && r.json.empty() && !a[i + 1].empty()) {
      r.json = a[++i];
    } else {
      return "unknown or incomplete option " + o;
    }
  }
  // The external analyzer runs single formulas only, so check-all, graph generation, graph reading
  // and path reports are refused together with it.
  if (r.external && (!r.allFile.empty() || r.graph || !r.readGraph.empty()))
    return "--external runs single formulas (--formula) only";
  if (r.external && !r.pathReport.empty()) return "--path-report needs an in-process check";
  return "";
}

// The formula list file: one formula a line; blank lines are no formulas.
bool ReadFormulaList(const std::string& file, std::vector<std::string>& list, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "cannot read the formula list " + file;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string l;
  for (std::size_t n = 1; std::getline(in, l); ++n) {
    // A trailing carriage return from a CRLF file is dropped; the formula itself keeps its other
    // blanks.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (model::Trim(l).empty()) continue;
    std::string reason;
    // Each formula is checked against the command file's limits before any run starts; the first
    // one that does not fit stops the reading.
    if (!FormulaFitsCommandFile(l, reason)) {
      error = file + ", line " + std::to_string(n) + ": " + reason;
      return false;
    }
    list.push_back(l);
  }
  // A read error, unlike the end of the file, fails the whole list.
  if (in.bad()) {
    error = "cannot read the formula list " + file;
    return false;
  }
  return true;
}

// The path of a witness store: from state 1 along the first arc with a target, until a state repeats.
void WalkPath(const explorer::TStateList& store, const ReadBackResult& rb, CheckRun& run,
              std::vector<std::uint32_t>& storeNumbers) {
  // Maps a store state to the analyzer's number through AnalyzerNumbers at index ID-1, for example
  // ID 3 with AnalyzerNumbers {1,4,9} gives 9; an ID outside the table stays as it is.
  auto analyzerNo = [&](const explorer::TStateInfo* s) {
    return s->ID >= 1 && s->ID <= rb.AnalyzerNumbers.size() ? rb.AnalyzerNumbers[s->ID - 1] : s->ID;
  };
  std::set<const explorer::TStateInfo*> seen;
  const explorer::TStateInfo* s = store.State(1);
  while (s) {
    run.PathStates.push_back(analyzerNo(s));
    storeNumbers.push_back(s->ID);
    // The state is recorded before this test, so a walk that returns to a state ends with it
    // twice, for example 1, 2, 1; a state without links also ends the walk.
    if (!seen.insert(s).second || !s->Links) break;
    const explorer::TRGLinkInfo* next = nullptr;
    for (const auto& l : *s->Links)
      if (l->Dest) {
        next = l.get();
        break;
      }
    if (!next) break;
    std::string step;
    // The step's transitions as t1,t8; an arc firing none gives an empty step, which NamedStep
    // shows as time passes.
    for (std::uint32_t t : next->TrList) step += (step.empty() ? "t" : ",t") + std::to_string(t);
    run.PathSteps.push_back(step);
    s = next->Dest;
  }
}

std::string PathLine(const CheckRun& run) {
  // Each state but the last is followed by its step, since the walk records one step fewer than
  // states; with no state 1 the line is just Path:.
  std::string l = "Path:";
  for (std::size_t i = 0; i < run.PathStates.size(); ++i) {
    l += " s" + std::to_string(run.PathStates[i]);
    if (i < run.PathSteps.size()) l += " ={" + run.PathSteps[i] + "}=>";
  }
  return l;
}

// Prints the verdict lines, writes the JSON file when asked, and returns the exit status. An ERROR
// verdict or a failed JSON write sets rc to kError, and a failed run (kFailed) is raised to
// kError. Only while rc is still kOk does a FALSE verdict give kFailed. For example, TRUE and
// FALSE with rc kOk give kFailed, and the same with one failed run give kError.
int FinishCheck(const std::vector<Verdict>& verdicts, int rc, const std::string& json, std::ostream& out,
                std::ostream& err) {
  constexpr int kOk = static_cast<int>(model::CliExit::Built);
  constexpr int kFailed = static_cast<int>(model::CliExit::NotBuilt);
  constexpr int kError = 3;
  bool anyFalse = false;
  // One verdict line per formula with the whole formula as given; the exit status says the same.
  for (const Verdict& v : verdicts) {
    out << "Verdict " << v.value << ": " << v.formula << "\n";
    if (std::string(v.value) == "FALSE") anyFalse = true;
    if (std::string(v.value) == "ERROR") rc = kError;
  }
  if (!json.empty()) {
    std::ofstream j(json, std::ios::binary | std::ios::trunc);
    j << JsonText(verdicts);
    j.close();
    if (!j) {
      err << "quvo: cannot write " << json << "\n";
      rc = kError;
    }
  }
  out.flush();
  if (rc != kOk) return rc == kFailed ? kError : rc;
  return anyFalse ? kFailed : kOk;
}


// Does the whole command and fills the report given by RunCheck. The stages run in this order:
// options, formula list, build, name substitution, explorer set-up, graph read, engine options,
// then the runs.
int Check(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
          std::ostream& out, std::ostream& err, CheckReport& report) {
  constexpr int kOk = static_cast<int>(model::CliExit::Built);
  constexpr int kFailed = static_cast<int>(model::CliExit::NotBuilt);
  constexpr int kError = 3;  // a formula not checked, a run that failed, a model not built
  Request r;
  std::string problem = Parse(args, r);
  if (!problem.empty()) {
    err << "quvo: usage error: " << problem << "\n" << model::QuvoHelp({CheckCommand()});
    return static_cast<int>(model::CliExit::Usage);
  }
  // Relative file options are taken from startFolder, and only a leading slash counts as absolute;
  // the model path is not changed here.
  for (std::string* f : {&r.allFile, &r.readGraph, &r.pathReport, &r.json})
    if (!f->empty() && (*f)[0] != '/') *f = startFolder + "/" + *f;
  std::vector<std::string> all;
  // The formula list is read and checked before the model is built, so a bad list stops the
  // command early.
  if (!r.allFile.empty()) {
    std::string error;
    if (!ReadFormulaList(r.allFile, all, error)) {
      err << "quvo: " << error << "\n";
      return kError;
    }
  }

  model::CliModelView mview(out);
  model::ModelContext ctx(startFolder, &mview);
  ctx.InstalledSysmodFolder = installedSysmod;
  ctx.Options.ModelTimed = !r.untimed;
  model::Project project(ctx);
  const bool built = model::CliLoadAndBuild(project, r.model, err);
  // The build's messages are printed whether or not the build succeeded.
  for (const auto& l : mview.Lines()) out << l << "\n";
  if (!built) return kError;
  // Without a net file there is nothing for the analyzer to read, so the command stops with
  // kError.
  if (project.PntFile.empty()) {
    err << "quvo: no net file was written (the analyzer folder " << project.AnalyzerFolder() << " does not exist)\n";
    return kError;
  }
  // Hierarchical names become numbers (the names of this build's TYPE.names); the user's text is kept
  // for the verdict lines.
  std::map<std::string, std::string> asWritten;
  // Both lists are rewritten in place to their numbered form. asWritten maps the blank-free
  // numbered text back to the user's text, so an engine result is matched however its blanks were
  // placed. Two formulas with the same numbered form keep the later one's text.
  for (std::vector<std::string>* list : {&r.formulas, &all})
    for (std::string& f : *list) {
      std::string numbered, error;
      if (!project.Names.Substitute(f, numbered, error)) {
        err << "quvo: formula \"" << f << "\": " << error << "\n";
        return kError;
      }
      if (numbered != f) out << "Formula: " << f << " = " << numbered << "\n";
      asWritten[WithoutBlanks(numbered)] = f;
      f = numbered;
    }
  std::vector<Verdict> verdicts;
  // Every engine path ends through Finish, so the verdict lines and the JSON file always come out
  // the same way.
  auto Finish = [&](const std::vector<Verdict>& v, int code) { return FinishCheck(v, code, r.json, out, err); };
  const std::string folder = project.AnalyzerFolder();
  // TYPE, the base name of the analyzer folder's TYPE.* files, as in folder/TYPE.out below.
  const std::string type = model::WithoutExtension(std::filesystem::path(project.PntFile).filename().string());

  explorer::RunGuard guard;
  CliView view(out);
  explorer::Explorer ex(&view);
  ex.SetRunGuard(&guard);
  ex.Options.ModelTimed = !r.untimed;
  try {
    // A model the explorer cannot take throws; the error is reported and the command ends with
    // kError.
    ex.SetModel(project.FlatNet.get(), project.Root.get());
  } catch (const std::exception& e) {
    err << "quvo: " << e.what() << "\n";
    return kError;
  }
  explorer::TEvolution& gen = *ex.Generator();
  CliCallbacks cb(out);
  TZorik zorik(cb, guard);
  auto status = [](std::string_view) {};
  // Collects failures over all runs: each failed run sets kFailed, which FinishCheck turns into
  // kError.
  int rc = kOk;

  // "Read reachability graph" and the reading after "Generate graph and read it".
  auto readGraph = [&](const std::string& file, CheckRun& run) {
    // ResetRG runs before each reading, and the reading then fills *gen.RG.
    ex.ResetRG();
    explorer::TStateList& store = *gen.RG;
    ReadBackResult rb = ReadArcsFile(gen, store, file, status);
    // An incomplete reading fails the run, but the partial graph is still post-checked and
    // counted, marked (incomplete).
    if (!rb.Complete) {
      err << "quvo: " << rb.Error << "\n";
      run.Failed = true;
    }
    store.Incomplete = !rb.Complete;
    ex.PostCheck(store);
    view.PrintStateBox();
    out << "RG1: " << store.Count() << " states, " << store.Arcs.size() << " arcs"
        << (store.Incomplete ? " (incomplete)" : "") << "\n";
    if (rb.Complete) out << "Reachability graph is read\n";
  };

  // A graph read with --read-graph happens before the engine options are prepared and before any
  // engine run.
  if (!r.readGraph.empty()) {
    CheckRun run;
    run.What = CheckRun::Kind::ReadGraph;
    out << "Read reachability graph: " << r.readGraph << "\n";
    readGraph(r.readGraph, run);
    if (run.Failed) rc = kFailed;
    report.Runs.push_back(std::move(run));
  }

  // The engine options as the Check page sets them before every run.
  CheckPageChoices page;
  page.Timed = !r.untimed;
  page.MaximalSteps = r.maximal;
  const std::string prepared = PrepareEngineOptions(zorik, page, gen.HasTimedArcs(), gen.NeedToUseSynchroSetsInTorv());
  if (!prepared.empty()) out << prepared << "\n";
  // page.MaximalSteps was set from r.maximal, so this reports only a switch to maximal steps made
  // by PrepareEngineOptions.
  if (page.MaximalSteps && !r.maximal) out << "Firing rule: Maximal steps\n";

  // Runs one engine command to its end and records it. A refused start fails the run without
  // verdicts. Otherwise each formula result becomes a verdict, a graph run reads its arcs, and a
  // check run reads back its witness path. Both ways out append the CheckRun to the report.
  auto engineRun = [&](CheckRun::Kind kind, EngineCommand command, const std::string& formula) {
    CheckRun run;
    run.What = kind;
    run.Formula = formula;
    EngineRunRequest req;
    req.Command = command;
    req.AnalyzerFolder = folder;
    req.TypeName = type;
    req.Formula = formula;
    req.Formulas = all;
    EngineRunFiles files;
    std::string refusal;
    RunOutcome outcome;
    // The outcome arrives through the callback and is read only after zorik.Wait() below.
    if (!StartEngineRun(zorik, req, [&outcome](const RunOutcome& o) { outcome = o; }, files, refusal)) {
      err << "quvo: " << refusal << "\n";
      run.Failed = true;
      report.Runs.push_back(std::move(run));
      rc = kFailed;
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    // Clears a count left by an earlier run, so the count read after Wait belongs to this run.
    cb.TakeStates();
    zorik.Wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::uint32_t states = cb.TakeStates();
    run.Outcome = outcome;
    const std::size_t firstVerdict = verdicts.size();
    // A check-all run gives several results; each gets the same states count and time, those of
    // the whole run.
    for (const FormulaResult& fr : outcome.Formulas) {
      Verdict v;
      v.checked = fr.Formula;
      // The user's formulas are found by their blank-free numbered form; a result not found keeps
      // the engine's text.
      auto w = asWritten.find(WithoutBlanks(fr.Formula));
      v.formula = w != asWritten.end() ? w->second : fr.Formula;
      v.value = fr.Value == FormulaResult::Verdict::True    ? "TRUE"
                : fr.Value == FormulaResult::Verdict::False ? "FALSE"
                                                            : "ERROR";
      v.states = states;
      v.seconds = seconds;
      verdicts.push_back(std::move(v));
    }
    // A result other than 1 fails the run; the verdicts already taken from it stay.
    if (outcome.Result != 1) {
      err << "quvo: the engine run ended: " << outcome.Error << "\n";
      run.Failed = true;
      rc = kFailed;
    }
    if (kind == CheckRun::Kind::GenerateGraph) {
      // The arcs file named by the outcome, or else the one that StartEngineRun put in files.
      readGraph(outcome.ArcFile.empty() ? files.ArcFile : outcome.ArcFile, run);
      if (run.Failed) rc = kFailed;
    } else if (kind == CheckRun::Kind::CheckWithZorik && !outcome.SessionFile.empty()) {
      // The witness or counterexample of the report this run has just written.
      ReadBackResult rb = ReadWitnessPaths(gen, 1, !r.untimed, outcome.SessionFile, status);
      // A reading that stopped says why, also when it stopped before the first path line.
      if (!rb.Complete) err << "quvo: " << rb.Error << "\n";
      // The path is used whenever one was read, also after the error line of an incomplete
      // reading.
      if (rb.PathRead) {
        run.PathRead = true;
        std::vector<std::uint32_t> storeNumbers;
        WalkPath(*gen.RG, rb, run, storeNumbers);
        out << PathLine(run) << "\n";
        // The same path by name: each state with its marked places, the steps between them.
        std::vector<std::string> named;
        for (std::size_t i = 0; i < run.PathStates.size(); ++i) {
          named.push_back("s" + std::to_string(run.PathStates[i]));
          // storeNumbers runs parallel to PathStates, so the store state gives the marking; a
          // state the store lacks is printed by number only.
          const explorer::TStateInfo* st = i < storeNumbers.size() ? gen.RG->State(storeNumbers[i]) : nullptr;
          out << "  s" << run.PathStates[i] << (st ? ": " + explorer::MarkingText(*st, project.Names) : "") << "\n";
          if (i < run.PathSteps.size()) {
            named.push_back(NamedStep(run.PathSteps[i], project.Names));
            out << "    -> " << named.back() << "\n";
          }
        }
        // The named path goes to the last verdict of this run, the formula just checked; a run
        // without a verdict keeps it only in the report.
        if (verdicts.size() > firstVerdict) verdicts.back().path = named;
        if (!r.pathReport.empty()) {
          // The walked path, in store numbers rather than analyzer numbers, replaces
          // ex.CurrentPath before SavePath.
          ex.CurrentPath = std::make_unique<explorer::SmallListLong>(10);
          ex.CurrentPath->Init();
          for (std::uint32_t k : storeNumbers) ex.CurrentPath->Add(k);
          std::vector<std::uint32_t> rows;
          // Rows are the 1-based numbers of the places set in PlChkInfo, for example {0,1,1} gives
          // rows 2 and 3; with none set, every place of the flat net is a row.
          const auto& chk = project.Opt.PlChkInfo;
          for (std::size_t j = 0; j < chk.size(); ++j)
            if (chk[j]) rows.push_back(static_cast<std::uint32_t>(j + 1));
          if (rows.empty())
            for (std::size_t j = 0; j < project.FlatNet->Places().size(); ++j)
              rows.push_back(static_cast<std::uint32_t>(j + 1));
          // A failed save fails the command like a failed run.
          if (!ex.SavePath(r.pathReport, rows)) rc = kFailed;
        }
      }
    }
    report.Runs.push_back(std::move(run));
  };

  if (r.external) {
    // Without --formula the analyzer runs once with an empty formula; its output is printed but
    // gives no verdict.
    std::vector<std::string> fs = r.formulas.empty() ? std::vector<std::string>{""} : r.formulas;
    for (const std::string& f : fs) {
      CheckRun run;
      run.What = CheckRun::Kind::CallTorv;
      run.Formula = f;
      out << "Call TORV" << (f.empty() ? std::string() : ": " + f) << "\n";
      TorvCall call;
      call.AnalyzerFolder = folder;
      call.TypeName = type;
      call.Formula = f;
      call.ModelTimed = !r.untimed;
      call.Windowless = true;
      std::string message;
      try {
        std::unique_ptr<ChildProcess> child = CallTorv(call, message);
        if (!child) {
          err << "quvo: " << message << "\n";
          run.Failed = true;
        } else {
          run.ChildExit = child->Wait();
          std::ifstream tout(folder + "/" + type + ".out", std::ios::binary);
          Verdict v;
          v.checked = f;
          auto w = asWritten.find(WithoutBlanks(f));
          v.formula = w != asWritten.end() ? w->second : f;
          // Every output line is echoed. A result line ending in =true or =false sets the verdict,
          // the last such line wins, and a missing output file or one with no result line leaves
          // it ERROR.
          for (std::string l; std::getline(tout, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            out << l << "\n";
            // The analyzer's result line of the formula ("result: formula ... =true").
            if (l.rfind("result: formula ", 0) == 0 && l.ends_with("=true")) v.value = "TRUE";
            if (l.rfind("result: formula ", 0) == 0 && l.ends_with("=false")) v.value = "FALSE";
          }
          if (!f.empty()) verdicts.push_back(std::move(v));
          if (run.ChildExit != 0) {
            err << "quvo: the analyzer ended with exit code " << run.ChildExit << "\n";
            run.Failed = true;
          }
        }
      } catch (const ChildProcessError& e) {
        err << "quvo: " << e.what() << "\n";
        run.Failed = true;
      }
      if (run.Failed) rc = kFailed;
      report.Runs.push_back(std::move(run));
    }
    // The external mode ends here; no engine run follows.
    return Finish(verdicts, rc);
  }

  // Engine runs go in this order: graph generation, one run per --formula, the check-all run, then
  // the default run.
  if (r.graph) {
    out << "Generate graph and read it\n";
    engineRun(CheckRun::Kind::GenerateGraph, EngineCommand::GenerateGraph, "");
  }
  for (const std::string& f : r.formulas) {
    out << "Check with Zorik: " << f << "\n";
    engineRun(CheckRun::Kind::CheckWithZorik, EngineCommand::CheckWithZorik, f);
  }
  if (!r.allFile.empty()) {
    out << "Check all: " << r.allFile << "\n";
    engineRun(CheckRun::Kind::CheckAll, EngineCommand::CheckAll, "");
  }
  // With nothing asked, one check run with an empty formula is made; --read-graph alone counts as
  // asked and skips it.
  if (r.formulas.empty() && r.allFile.empty() && !r.graph && r.readGraph.empty()) {
    out << "Check with Zorik\n";
    engineRun(CheckRun::Kind::CheckWithZorik, EngineCommand::CheckWithZorik, "");
  }
  return Finish(verdicts, rc);
}

}  // namespace

model::QuvoCommand CheckCommand() {
  return {"check", kUsage, kHelp,
          [](const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err) { return RunCheck(args, startFolder, installedSysmod, out, err); }};
}

int RunCheck(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err, CheckReport* report) {
  // The report goes to local when the caller passes none, so Check always has one to fill.
  CheckReport local;
  try {
    return Check(args, startFolder, installedSysmod, out, err, report ? *report : local);
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "quvo: Memory exhausted!\n";
    return 3;
  }
}

}  // namespace quvo::bridge
