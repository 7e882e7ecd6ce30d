#include "bridge/zorik.h"

#include <chrono>
#include <fstream>
#include <new>
#include <streambuf>

#include "analyzer/Analyses.h"
#include "analyzer/Interpreter.h"
#include "analyzer/Matcher.h"
#include "analyzer/StatusWindow.h"
#include "engine/Engine.h"
#include "engine/core/FatalError.h"
#include "engine/files/OptionFile.h"
#include "explorer/explorer.h"

namespace quvo::bridge {

namespace {

// The longest line the in-process interpreter takes from a command file.
constexpr std::size_t kMaxLine = 80;

// The engine's console inside the desktop program: nothing to show it on and no keyboard, so every
// question answers as at the end of input and no run ever waits for a key.
class SilentTerminal : public torv::Terminal {
 public:
  void write(std::string_view) override {}
  int readKey() override { return -1; }
  int pollKey() override { return -1; }
  bool interactive() const override { return false; }
};

// The engine's output channel: each complete line goes to the callbacks.
class LineBuf : public std::streambuf {
 public:
  explicit LineBuf(ZorikCallbacks& cb) : cb_(cb) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (c == '\n') {
      cb_.EngineOutput(line_);
      line_.clear();
    } else {
      line_.push_back(static_cast<char>(c));
    }
    return c;
  }

 private:
  ZorikCallbacks& cb_;
  std::string line_;
};

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

std::string WithExtension(const std::string& file, const char* ext) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + ext;
  return file.substr(0, dot) + ext;
}

bool IsFormulaCommand(const std::string& c) { return torv::in(c, "CheckCTL", 7) || torv::in(c, "ProofCTL", 7); }

}  // namespace

// One Invoke: the command file as the interpreter's status window, plus what the run leaves.
class TZorik::Run : public torv::StatusWindow {
 public:
  Run(TZorik& z, std::vector<std::string> lines, std::string folder)
      : z_(z), lines_(std::move(lines)), folder_(std::move(folder)) {}

  void SetStatus(const std::string& text) override { z_.cb_.Status(text); }
  void SetCounter(uint32_t n) override { z_.cb_.StatesNum(n); }
  void SetCounterLabel(const std::string& text) override { z_.cb_.CounterLabel(text); }
  void AddResult(const std::string& text) override {
    outcome.Log.push_back(text);
    lastLine_ = text;
    z_.cb_.AddLog(text);
  }
  void SetWindowCaption(const std::string&) override {}
  void SetStopButton() override { z_.cb_.SetStopButton(); }
  void UnSetStopButton() override { z_.cb_.UnSetStopButton(); }
  void SetOKButton() override { z_.cb_.SetOKButton(); }
  void UnSetOKButton() override { z_.cb_.UnSetOKButton(); }
  // "STOP" or "Next step" pressed: the interpreter's stop request, seen at the next stop check.
  void PollMessage() override {
    if (z_.interrupted_.exchange(false) && notify) notify(torv::NotifyInfoType::requestStop);
  }
  // The next non-empty line of the command file, at most 80 characters. A request that came between
  // two commands is forgotten: it was meant for the command that has ended.
  void SpecialReadString(std::string& line) override {
    z_.interrupted_.store(false);
    line.clear();
    cut_ = false;
    while (next_ < lines_.size()) {
      std::string l = lines_[next_++];
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l.empty()) continue;
      if (l.size() > kMaxLine) {
        // A cut formula or file name would be a different one: the command fails instead.
        l.resize(kMaxLine);
        cut_ = true;
      }
      // The file names of the command file are relative to its folder, as a run in that folder sees them.
      if (argumentIsFile_ && l[0] != '/') l = folder_ + "/" + l;
      argumentIsFile_ = torv::in(l, "ReadNet", 6) || torv::in(l, "WritePNML", 6);
      lastArgument_ = l;
      line = l;
      return;
    }
    if (notify) notify(torv::NotifyInfoType::doExit);  // the file has ended: the run ends
  }
  bool LastLineCut() const override { return cut_; }
  void Idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

  std::function<void(torv::NotifyInfoType)> notify;
  RunOutcome outcome;
  const std::string& LastArgument() const { return lastArgument_; }
  const std::string& LastLine() const { return lastLine_; }
  void ClearLastLine() { lastLine_.clear(); }

 private:
  TZorik& z_;
  std::vector<std::string> lines_;
  std::string folder_;
  std::size_t next_ = 0;
  bool cut_ = false;
  bool argumentIsFile_ = false;
  std::string lastArgument_, lastLine_;
};

TZorik::TZorik(ZorikCallbacks& callbacks, explorer::RunGuard& guard) : cb_(callbacks), guard_(guard) {}

TZorik::~TZorik() { Wait(); }

void TZorik::SetTimed() {
  std::lock_guard<std::mutex> g(settingsMu_);
  settings_.Timed = true;
}
void TZorik::ResetTimed() {
  std::lock_guard<std::mutex> g(settingsMu_);
  settings_.Timed = false;
}
void TZorik::EmulateGreedyBySyncSets() {
  std::lock_guard<std::mutex> g(settingsMu_);
  settings_.SyncEmulation = true;
}
void TZorik::ResetSyncSetEmulation() {
  std::lock_guard<std::mutex> g(settingsMu_);
  settings_.SyncEmulation = false;
}
void TZorik::SetFiringRule(char fmod) {
  std::lock_guard<std::mutex> g(settingsMu_);
  settings_.FiringRule = fmod;
}
EngineSettings TZorik::Settings() const {
  std::lock_guard<std::mutex> g(settingsMu_);
  return settings_;
}

void TZorik::Interrupt() {
  if (active_.load()) interrupted_.store(true);
}

RunOutcome TZorik::Invoke(const std::string& name) {
  const std::string file = WithExtension(name, ".in");
  const std::string folder = FolderOf(file);
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string l; in && std::getline(in, l);) lines.push_back(std::move(l));
  const bool exists = static_cast<bool>(in) || in.eof();

  Run run(*this, std::move(lines), folder);
  run.outcome.CommandFile = file;
  SilentTerminal term;
  LineBuf buf(cb_);
  std::ostream out(&buf);
  auto engine = std::make_unique<torv::Engine>(term, torv::Profile::InProcess);
  torv::Engine& e = *engine;
  const EngineSettings s = Settings();

  cb_.UnSetOKButton();
  active_.store(true);
  interrupted_.store(false);
  torv::Interpreter interp(e, run, out);
  RunOutcome& o = run.outcome;
  bool started = false;
  try {
    // The option file of the analyzer folder (or the defaults), then the window's engine options.
    e.io.PrefixName = folder + "/";
    e.opts.IgnoreOptsFile = e.opts.IgnoreCmdFile = e.opts.AutoPntFile = false;
    torv::ReSetOptions(e);
    if (s.Timed) e.opts.TIMED = *s.Timed;
    if (s.SyncEmulation) {
      e.opts.UseSync = *s.SyncEmulation;
      e.opts.UseGreedyness = !*s.SyncEmulation;
    }
    if (s.FiringRule) e.opts.FMOD = *s.FiringRule;
    interp.syncSetEmulation = s.SyncEmulation.value_or(false);
    // Files named automatically before the first net is read (the session report) are in the folder.
    e.io.SetDefault(folder + "/net00.pnt");
    run.notify = [&interp](torv::NotifyInfoType what) { interp.NotifyProc(what); };
    interp.Start();
    started = true;
    o.SessionFile = e.io.SessionName();
    if (exists) {
      while (interp.running()) {
        run.PollMessage();
        std::string command;
        run.SpecialReadString(command);
        if (command.empty()) continue;
        run.ClearLastLine();
        const bool stateGraph = command[0] != '#' && torv::in(command, "StateGraph", 9);
        const bool formula = command[0] != '#' && IsFormulaCommand(command);
        const bool writeArcs = command[0] != '#' && torv::in(command, "WriteArcs", 8);
        interp.Execute(command);
        if (stateGraph) {
          o.StateGraphRun = true;
          o.StateGraphCompleted = run.LastLine() != "error: could not generate state graph";
        }
        if (writeArcs) o.ArcFile = e.io.OUTFN;
        if (formula) {
          FormulaResult r;
          r.Formula = run.LastArgument();
          r.Line = run.LastLine();
          if (r.Line.rfind("formula ", 0) == 0)
            r.Value = interp.lastResult() ? FormulaResult::Verdict::True : FormulaResult::Verdict::False;
          o.Formulas.push_back(std::move(r));
        }
      }
    }
    if (!exists) {
      o.Result = -1;
      o.Error = "cannot read the command file " + file;
    }
  } catch (const torv::FatalError& x) {
    o.Result = -1;
    o.Error = x.what();
  } catch (const std::bad_alloc&) {
    o.Result = -1;
    o.Error = "No space";
  } catch (const std::exception& x) {
    o.Result = -1;
    o.Error = x.what();
  }
  // The end step, also after an exception: the arcs of an unfinished graph, then the trailer.
  try {
    if (o.StateGraphRun && !o.StateGraphCompleted) {
      if (torv::cmd::WriteArcs(e)) o.ArcFile = e.io.OUTFN;
      torv::cmd::ReleaseStateGraph(e);
    }
  } catch (...) {
    if (o.Result == 1) o.Result = -1;
  }
  cb_.UnSetStopButton();
  cb_.UnSetOKButton();
  active_.store(false);
  try {
    if (started) interp.End();
  } catch (...) {
    if (o.Result == 1) o.Result = -1;
  }
  e.io.CloseAll();
  if (o.SessionFile.empty()) o.SessionFile = e.io.SessionName();
  return o;
}

bool TZorik::Start(const std::string& name, std::function<void(const RunOutcome&)> ended, std::string& refusal) {
  // A start from the worker itself (an end handler starting the next run) is refused like any other.
  if (!guard_.TryAcquire()) {
    refusal = explorer::kBusyMessage;
    return false;
  }
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, name, ended = std::move(ended)] {
    RunOutcome o;
    try {
      o = Invoke(name);
    } catch (const std::exception& x) {  // nothing may escape the worker
      o.Result = -1;
      o.Error = x.what();
    }
    try {
      if (ended) ended(o);
    } catch (...) {
    }
    guard_.Release();
  });
  return true;
}

void TZorik::Wait() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

}  // namespace quvo::bridge
