// In-process engine runs: the wrapper TZorik runs a command file through the analyzer's command
// interpreter on an engine of its own (one engine per run), in a worker thread, and reports through
// ZorikCallbacks, which the main window and the command line implement.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explorer/runguard.h"

namespace quvo::bridge {

// What a run shows. Every call comes from the run's worker thread; a window forwards it to its own
// thread. Every operation has an empty default.
class ZorikCallbacks {
 public:
  virtual ~ZorikCallbacks() = default;
  virtual void CounterLabel(const std::string& /*text*/) {}  // the counter's label
  virtual void Status(const std::string& /*text*/) {}        // a status text; "" clears it
  virtual void AddLog(const std::string& /*line*/) {}        // a result or error line for the result list
  virtual void StatesNum(std::uint32_t /*n*/) {}             // the counter value (0 shows as "empty")
  virtual void SetOKButton() {}                              // enable "Next step"
  virtual void UnSetOKButton() {}                            // disable "Next step"
  virtual void SetStopButton() {}                            // enable "STOP"
  virtual void UnSetStopButton() {}                          // disable "STOP"
  // Every line of the engine's output channel, as the analyzer writes it to its standard output
  // ("debug: ...", "info: ...", "result: ...", "error: ...").
  virtual void EngineOutput(const std::string& /*line*/) {}
};

inline constexpr const char* kWaitingStatus = "Waiting, press OK";
inline constexpr const char* kTorvNotFound = "TORV is not found";
inline constexpr const char* kListEmpty = "List of properties is empty";
inline constexpr const char* kNonTimedMessage =
    "This model contains no timed arcs, so will be checked in non-timed mode.";

// The engine options that the main window sets; they hold for every later run until changed, as the
// engine's option set does. Unset: the value of the option file (or the default) stays.
struct EngineSettings {
  std::optional<bool> Timed;          // SetTimed / ResetTimed
  std::optional<bool> SyncEmulation;  // EmulateGreedyBySyncSets / ResetSyncSetEmulation
  std::optional<char> FiringRule;     // 'S' single spontaneous steps, 'N' maximal steps
};

// The outcome of one formula command ("CheckCTL" / "ProofCTL") of a run.
struct FormulaResult {
  enum class Verdict { True, False, NotChecked };
  std::string Formula;  // as the command file holds it
  Verdict Value = Verdict::NotChecked;
  std::string Line;     // its result line ("formula ...=true") or error line
};

// What a run leaves when Invoke has ended.
struct RunOutcome {
  int Result = 1;                       // 1, or -1 when an exception ended the run
  std::string Error;                    // that exception's message
  std::string CommandFile;              // the ".in" file that was run
  std::string SessionFile;              // the session report this run wrote ("" when none was opened)
  std::string ArcFile;                  // the arcs file written by "WriteArcs" or by the end step
  bool StateGraphRun = false;           // a "StateGraph" command was executed
  bool StateGraphCompleted = false;     // ... and the last one completed
  std::vector<FormulaResult> Formulas;  // in the order of the command file
  std::vector<std::string> Log;         // every line given to AddLog, in order
};

class TZorik {
 public:
  // `guard` is shared with the native explorer: one run at a time in the whole program.
  TZorik(ZorikCallbacks& callbacks, explorer::RunGuard& guard);
  ~TZorik();  // waits for a running worker
  TZorik(const TZorik&) = delete;
  TZorik& operator=(const TZorik&) = delete;

  // Engine options for the following runs.
  void SetTimed();
  void ResetTimed();
  void EmulateGreedyBySyncSets();  // synchronisation sets on, greediness off
  void ResetSyncSetEmulation();    // synchronisation sets off, greediness on
  void SetFiringRule(char fmod);   // 'S' or 'N'
  EngineSettings Settings() const;

  // Runs the command file `name` (its extension changed to ".in") in the calling thread on a new
  // engine. Relative file names in the command file are taken relative to the file's folder, and the
  // engine's session report and option file are those of that folder.
  RunOutcome Invoke(const std::string& name);

  // Starts Invoke(name) in a worker thread. `ended` runs in the worker after Invoke (the after-run
  // step); the guard is given back after it. FALSE, with the busy message in `refusal`, while any run
  // (of this wrapper or of the native explorer) holds the guard.
  bool Start(const std::string& name, std::function<void(const RunOutcome&)> ended, std::string& refusal);
  // Waits until the worker of the last Start has ended.
  void Wait();

  // An Invoke is running.
  bool Active() const { return active_.load(); }
  // Some run of the program (this wrapper's or the native explorer's) holds the guard.
  bool Busy() const { return guard_.Busy(); }
  // "STOP" and "Next step": the engine stops computing at its next stop check, and "Wait" ends.
  void Interrupt();

 private:
  class Run;
  ZorikCallbacks& cb_;
  explorer::RunGuard& guard_;
  mutable std::mutex settingsMu_;
  EngineSettings settings_;
  std::atomic<bool> active_{false};
  std::atomic<bool> interrupted_{false};
  std::thread worker_;
  friend class Run;
};

}  // namespace quvo::bridge
