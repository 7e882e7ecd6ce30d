// The seam between the explorer and whoever shows it: the main window (later, Qt) or the windowless
// `quvo explore`. Runs call it from their worker thread; the window forwards every call to its own
// thread (queued signals) and reads the graph store only after RunEnded. Every call has an empty default.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quvo::explorer {

enum class RunKind { Generation, Search };

class ExplorerView {
 public:
  virtual ~ExplorerView() = default;

  // The state-number display of store 1 or 2 ("empty", or the count with "[arcs]"; StateNumberText).
  virtual void SetStateNumber(int /*store*/, std::uint32_t /*states*/, std::uint32_t /*arcs*/) {}
  // A message of the status bar that stays (results, errors).
  virtual void Status(std::string_view /*message*/) {}
  // A progress text of the status bar (path waves, files being written, paths found).
  virtual void Progress(std::string_view /*message*/) {}
  // The Check page's status label.
  virtual void CheckLabel(std::string_view /*message*/) {}
  // The state box ("State, ending the path"): its text, and its list of entries (replaced; empty = emptied).
  virtual void StateBoxText(std::string_view /*text*/) {}
  virtual void StateBoxList(const std::vector<std::uint32_t>& /*entries*/) {}
  // The end of a run (the end handler): result 1, or -1 when an exception ended it.
  virtual void RunEnded(RunKind /*kind*/, int /*result*/) {}
};

// The text of a state-number display.
std::string StateNumberText(std::uint32_t states, std::uint32_t arcs);

// The program-wide run flags: written by the user-interface thread, read by the worker.
struct RunFlags {
  std::atomic<bool> StopGeneration{false};
  std::atomic<bool> GenerationRunning{false};
  std::atomic<bool> EnoughPaths{false};
};

}  // namespace quvo::explorer
