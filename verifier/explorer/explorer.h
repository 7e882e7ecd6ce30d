// The explorer's program-wide run state and its commands: graph generation and predicate search in a
// worker thread (one run at a time; stop requests are atomic flags; the end is reported through the
// view), the post-check, and the store commands of the main window — reset, paths, path enumeration,
// comparisons and the graph and path files.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "explorer/evolution.h"
#include "explorer/graphdot.h"
#include "explorer/runguard.h"
#include "explorer/statelist.h"
#include "explorer/view.h"

namespace quvo::model {
class TBlock;
}

namespace quvo::explorer {

// The options dialog's firing rules as the explorer reads them.
struct ExploreOptions {
  int GreedyMode = 0;        // "Greedy Mode": 0 "All greedy", 1 "Combinations"
  int SpontMode = 0;         // "Spont Mode": 0 "Single", 1 "Combinations", 2 "Maximal"
  bool ModelTimed = true;    // "Model Timed"
  bool RecursiveMC = false;  // "Recursive Model Checking"
  bool Priorities = true;    // a higher priority suppresses lower ones (off: priorities are ignored)
  std::size_t MemoryLimit = 0;  // bytes the graph store may take; 0 = three quarters of physical memory
};

inline constexpr const char* kMemoryExhausted = "Memory exhausted! The reachability graph is incomplete.";

enum class SearchCommand { FindInRG, CheckOnTheFly, Resume, Menu };

inline constexpr const char* kBusyMessage = "Model-checking is still in progress! Please wait.";

class Explorer {
 public:
  explicit Explorer(ExplorerView* view = nullptr);
  ~Explorer();
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  ExploreOptions Options;
  std::int32_t RGSizeLimit = 0;
  RunFlags Flags;
  int ActiveRGNumber = 1;
  std::unique_ptr<SmallListLong> CurrentPath, PathSegment;
  std::vector<TPathList> Paths;
  bool SearchStoredGraph = false;
  bool ResumeSearch = false;

  // After Build: the generator of the built model (its flat net; the root resolves qualified variable
  // names). nullptr: no model. Raises ExplorerError for a model the explorer cannot take.
  void SetModel(const model::TNCES* flat, const model::TBlock* root);
  TEvolution* Generator() const { return gen_.get(); }
  TStateList* ActiveStore() const;
  TStateList* Store(int number) const;
  // "Max.Size" / "RG size limit": a positive whole number becomes the limit; other text changes nothing.
  bool SetSizeLimit(std::string_view text);

  // "Create reachability graph" (WholeGraph) and "Find ->|" (FindDeadlock) in the worker thread.
  // FALSE with kBusyMessage while a run is in progress.
  bool StartGeneration(GenerationModes mode);
  // The search commands in the worker thread.
  bool StartSearch(const std::string& formula, SearchCommand command);
  void Wait();
  bool Running() const { return running_.load(); }
  // The guard shared with the engine runs of the bridge (owned by the caller; nullptr: none). A run
  // starts only when it can take the guard, and gives it back when its worker ends.
  void SetRunGuard(RunGuard* guard) { guard_ = guard; }
  // The Stop buttons: StopGeneration, not GenerationRunning, EnoughPaths.
  void Stop();

  // Whether a predicate text can be searched for: variables known, operands in range, and every
  // operator with two operands. FALSE with the reason in `error`.
  bool CheckPredicate(const std::string& formula, std::string& error) const;

  // The bodies of the two runs with their end handlers, in the calling thread (the worker calls these).
  int RunGeneration(GenerationModes mode);
  int RunSearch(const std::string& formula);
  void PostCheck(TStateList& store);

  // Store commands; each refuses with kBusyMessage while a run is in progress.
  bool ResetRG();
  // Shortest path from `from` through the `via` states in order to `to` into CurrentPath.
  bool MakePath(std::uint32_t from, std::uint32_t to, const std::vector<std::uint32_t>& via);
  // AllPaths into Paths.
  bool FindAllPaths(std::uint32_t from, std::uint32_t to, std::uint32_t maxPaths, int limitKind, std::uint64_t limit);
  // "<->": RG1 against RG2 state by state.
  bool CompareStates(SmallListLong& unique, std::vector<CompareMessage>& msgs);
  // "1-2" (first = 1) or "2-1" (first = 2); `equivalent` tells whether "Graphs are equivalent" was shown.
  bool CompareStructure(int first, std::vector<CompareMessage>& msgs, bool& equivalent);
  // "Save reachability graph", "RG->tlp" (to the given file), the aiSee file, "Save path" and
  // "Load and show a path". FALSE after a message (precondition) or an error message (file).
  bool SaveGraph(const std::string& file);
  bool SaveTulip(const std::string& file);
  bool SaveAiSee(const std::string& file);
  // The graph view's picture of the active store as a Graphviz DOT file (graphdot.h).
  bool SaveDot(const std::string& file, const GraphDrawOptions& options, std::uint32_t selected);
  bool SavePath(const std::string& file, const std::vector<std::uint32_t>& placeRows);
  bool LoadPath(const std::string& file);

 private:
  bool Refuse();
  bool Busy();
  void MemoryExhausted();
  void Prepare(int storeNumber);
  void Launch(RunKind kind, std::function<int()> body);
  ExplorerView* view_;
  ExplorerView nullView_;
  std::unique_ptr<TEvolution> gen_;
  const model::TBlock* root_ = nullptr;
  std::thread worker_;
  std::atomic<bool> running_{false};
  RunGuard* guard_ = nullptr;
};

}  // namespace quvo::explorer
