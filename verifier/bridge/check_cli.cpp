#include "bridge/check_cli.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>

#include "bridge/commands.h"
#include "bridge/external.h"
#include "bridge/readback.h"
#include "explorer/explorer.h"
#include "model/project.h"
#include "model/text.h"

namespace quvo::bridge {

namespace {

const char* const kUsage = "quvo check MODEL [options]";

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
    "                Exit status as for build; 1 also when a run could not be made or failed.\n";

// Prints the engine's result lines as they come (from the run's worker).
class CliCallbacks : public ZorikCallbacks {
 public:
  explicit CliCallbacks(std::ostream& out) : out_(out) {}
  void AddLog(const std::string& line) override {
    std::lock_guard<std::mutex> g(mu_);
    out_ << line << "\n";
    out_.flush();
  }

 private:
  std::ostream& out_;
  std::mutex mu_;
};

// The explorer's messages after a graph was read: the post-check's lines and the state box.
class CliView : public explorer::ExplorerView {
 public:
  explicit CliView(std::ostream& out) : out_(out) {}
  void Status(std::string_view m) override { out_ << m << "\n"; }
  void StateBoxText(std::string_view t) override { box_ = t; }
  void StateBoxList(const std::vector<std::uint32_t>& e) override { list_ = e; }
  void PrintStateBox() {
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
  std::string allFile, readGraph, pathReport;
  bool untimed = false, maximal = false, graph = false, external = false;
};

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
    } else {
      return "unknown or incomplete option " + o;
    }
  }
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
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (model::Trim(l).empty()) continue;
    std::string reason;
    if (!FormulaFitsCommandFile(l, reason)) {
      error = file + ", line " + std::to_string(n) + ": " + reason;
      return false;
    }
    list.push_back(l);
  }
  if (in.bad()) {
    error = "cannot read the formula list " + file;
    return false;
  }
  return true;
}

// The path of a witness store: from state 1 along the first arc with a target, until a state repeats.
void WalkPath(const explorer::TStateList& store, const ReadBackResult& rb, CheckRun& run,
              std::vector<std::uint32_t>& storeNumbers) {
  auto analyzerNo = [&](const explorer::TStateInfo* s) {
    return s->ID >= 1 && s->ID <= rb.AnalyzerNumbers.size() ? rb.AnalyzerNumbers[s->ID - 1] : s->ID;
  };
  std::set<const explorer::TStateInfo*> seen;
  const explorer::TStateInfo* s = store.State(1);
  while (s) {
    run.PathStates.push_back(analyzerNo(s));
    storeNumbers.push_back(s->ID);
    if (!seen.insert(s).second || !s->Links) break;
    const explorer::TRGLinkInfo* next = nullptr;
    for (const auto& l : *s->Links)
      if (l->Dest) {
        next = l.get();
        break;
      }
    if (!next) break;
    std::string step;
    for (std::uint32_t t : next->TrList) step += (step.empty() ? "t" : ",t") + std::to_string(t);
    run.PathSteps.push_back(step);
    s = next->Dest;
  }
}

std::string PathLine(const CheckRun& run) {
  std::string l = "Path:";
  for (std::size_t i = 0; i < run.PathStates.size(); ++i) {
    l += " s" + std::to_string(run.PathStates[i]);
    if (i < run.PathSteps.size()) l += " ={" + run.PathSteps[i] + "}=>";
  }
  return l;
}

int Check(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
          std::ostream& out, std::ostream& err, CheckReport& report) {
  constexpr int kOk = static_cast<int>(model::CliExit::Built);
  constexpr int kFailed = static_cast<int>(model::CliExit::NotBuilt);
  Request r;
  std::string problem = Parse(args, r);
  if (!problem.empty()) {
    err << "quvo: usage error: " << problem << "\n" << model::QuvoHelp({CheckCommand()});
    return static_cast<int>(model::CliExit::Usage);
  }
  for (std::string* f : {&r.allFile, &r.readGraph, &r.pathReport})
    if (!f->empty() && (*f)[0] != '/') *f = startFolder + "/" + *f;
  std::vector<std::string> all;
  if (!r.allFile.empty()) {
    std::string error;
    if (!ReadFormulaList(r.allFile, all, error)) {
      err << "quvo: " << error << "\n";
      return kFailed;
    }
  }

  model::CliModelView mview(out);
  model::ModelContext ctx(startFolder, &mview);
  ctx.InstalledSysmodFolder = installedSysmod;
  ctx.Options.ModelTimed = !r.untimed;
  model::Project project(ctx);
  const bool built = model::CliLoadAndBuild(project, r.model, err);
  for (const auto& l : mview.Lines()) out << l << "\n";
  if (!built) return kFailed;
  if (project.PntFile.empty()) {
    err << "quvo: no net file was written (the analyzer folder " << project.AnalyzerFolder() << " does not exist)\n";
    return kFailed;
  }
  const std::string folder = project.AnalyzerFolder();
  const std::string type = model::WithoutExtension(std::filesystem::path(project.PntFile).filename().string());

  explorer::RunGuard guard;
  CliView view(out);
  explorer::Explorer ex(&view);
  ex.SetRunGuard(&guard);
  ex.Options.ModelTimed = !r.untimed;
  try {
    ex.SetModel(project.FlatNet.get(), project.Root.get());
  } catch (const std::exception& e) {
    err << "quvo: " << e.what() << "\n";
    return kFailed;
  }
  explorer::TEvolution& gen = *ex.Generator();
  CliCallbacks cb(out);
  TZorik zorik(cb, guard);
  auto status = [](std::string_view) {};
  int rc = kOk;

  // "Read reachability graph" and the reading after "Generate graph and read it".
  auto readGraph = [&](const std::string& file, CheckRun& run) {
    ex.ResetRG();
    explorer::TStateList& store = *gen.RG;
    ReadBackResult rb = ReadArcsFile(gen, store, file, status);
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
  if (page.MaximalSteps && !r.maximal) out << "Firing rule: Maximal steps\n";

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
    if (!StartEngineRun(zorik, req, [&outcome](const RunOutcome& o) { outcome = o; }, files, refusal)) {
      err << "quvo: " << refusal << "\n";
      run.Failed = true;
      report.Runs.push_back(std::move(run));
      rc = kFailed;
      return;
    }
    zorik.Wait();
    run.Outcome = outcome;
    if (outcome.Result != 1) {
      err << "quvo: the engine run ended: " << outcome.Error << "\n";
      run.Failed = true;
      rc = kFailed;
    }
    if (kind == CheckRun::Kind::GenerateGraph) {
      readGraph(outcome.ArcFile.empty() ? files.ArcFile : outcome.ArcFile, run);
      if (run.Failed) rc = kFailed;
    } else if (kind == CheckRun::Kind::CheckWithZorik && !outcome.SessionFile.empty()) {
      // The witness or counterexample of the report this run has just written.
      ReadBackResult rb = ReadWitnessPaths(gen, 1, !r.untimed, outcome.SessionFile, status);
      if (!rb.Complete && rb.PathRead) err << "quvo: " << rb.Error << "\n";
      if (rb.PathRead) {
        run.PathRead = true;
        std::vector<std::uint32_t> storeNumbers;
        WalkPath(*gen.RG, rb, run, storeNumbers);
        out << PathLine(run) << "\n";
        if (!r.pathReport.empty()) {
          ex.CurrentPath = std::make_unique<explorer::SmallListLong>(10);
          ex.CurrentPath->Init();
          for (std::uint32_t k : storeNumbers) ex.CurrentPath->Add(k);
          std::vector<std::uint32_t> rows;
          const auto& chk = project.Opt.PlChkInfo;
          for (std::size_t j = 0; j < chk.size(); ++j)
            if (chk[j]) rows.push_back(static_cast<std::uint32_t>(j + 1));
          if (rows.empty())
            for (std::size_t j = 0; j < project.FlatNet->Places().size(); ++j)
              rows.push_back(static_cast<std::uint32_t>(j + 1));
          if (!ex.SavePath(r.pathReport, rows)) rc = kFailed;
        }
      }
    }
    report.Runs.push_back(std::move(run));
  };

  if (r.external) {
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
          for (std::string l; std::getline(tout, l);) out << l << "\n";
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
    out.flush();
    return rc;
  }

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
  if (r.formulas.empty() && r.allFile.empty() && !r.graph && r.readGraph.empty()) {
    out << "Check with Zorik\n";
    engineRun(CheckRun::Kind::CheckWithZorik, EngineCommand::CheckWithZorik, "");
  }
  out.flush();
  return rc;
}

}  // namespace

model::QuvoCommand CheckCommand() {
  return {"check", kUsage, kHelp,
          [](const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err) { return RunCheck(args, startFolder, installedSysmod, out, err); }};
}

int RunCheck(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err, CheckReport* report) {
  CheckReport local;
  try {
    return Check(args, startFolder, installedSysmod, out, err, report ? *report : local);
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "quvo: Memory exhausted!\n";
    return static_cast<int>(model::CliExit::NotBuilt);
  }
}

}  // namespace quvo::bridge
