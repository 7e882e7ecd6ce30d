// TStateList: one reachability graph of the desktop program — its states numbered from 1 in order of
// creation and its arcs — with deadlocks, the maximum marking, shortest paths (backward waves), all
// simple paths within limits, and the state-wise and structural comparisons of two graphs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/firing/BlockVec.h"
#include "explorer/lists.h"
#include "explorer/state.h"
#include "explorer/view.h"

namespace quvo::explorer {

class TEvolutionLite;

// A message of the comparison lists: its kind ("Compared", "Unique state ", "State ") and text.
struct CompareMessage {
  std::string Kind;
  std::string Text;
};

using StateVector = std::vector<std::unique_ptr<TStateInfo>>;

// Equal-state lookup: an open-addressing table of state numbers keyed by the hash of what EQ compares
// (eight bytes a slot: the number and 32 bits of the hash). It answers the first (lowest-numbered)
// equal state, as a scan of the states in order would. The states are those of `states`, the state
// numbered n at position n - 1.
class StateIndex {
 public:
  explicit StateIndex(const StateVector* states = nullptr) : states_(states) {}
  void Reset(bool timed);
  TStateInfo* Find(const TStateInfo& s) const;
  // Enters s (a state of the vector, by its ID) unless an equal state is indexed already (that one
  // stays the answer).
  void Insert(const TStateInfo* s);
  void Erase(const TStateInfo* s);
  std::size_t Size() const { return used_; }
  std::size_t Bytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = 0;  // 0: free
  };
  std::uint32_t Key(const TStateInfo& s) const;
  void Grow();
  const StateVector* states_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  bool timed_ = false;
};

class TStateList {
 public:
  explicit TStateList(TEvolutionLite* model = nullptr, int number = 1, ExplorerView* view = nullptr);
  ~TStateList();
  TStateList(const TStateList&) = delete;
  TStateList& operator=(const TStateList&) = delete;

  StateVector States;  // Elem[1]: the state numbered n at position n - 1
  std::vector<TRGLinkInfo*> Arcs;                   // Elem[2]: every arc, in order of creation
  TStateInfo* Current = nullptr;
  TStateInfo* Head = nullptr;
  TStateInfo* StoredHead = nullptr;
  std::vector<SmallListLong> Waves;
  TEvolutionLite* Model = nullptr;
  SmallListLong Deadlocks;
  bool Incomplete = false;
  std::uint32_t ExpandedCount = 0;  // states whose arcs the generator has computed
  std::uint32_t PlaceWithMaxMarking = 0, MaxMarking = 0, StateWithMaxMarking = 0;
  int Number = 1;  // 1 or 2: which state-number display is this store's
  ExplorerView* View = nullptr;

  // Init(root): Head := a copy of root, the only state; no arcs; not incomplete. `timed` is the
  // equality that the equal-state lookup uses.
  void Init(const TStateInfo& root, bool timed);
  std::uint32_t Count() const { return static_cast<std::uint32_t>(States.size()); }
  // Every state has been expanded: the store holds the whole graph reachable from its head.
  bool AllExpanded() const { return ExpandedCount == Count(); }
  // Marks s expanded (once).
  void MarkExpanded(TStateInfo* s) {
    if (!s->Expanded) {
      s->Expanded = true;
      ++ExpandedCount;
    }
  }
  bool StateExists(std::uint32_t n, TStateInfo*& s) const;
  TStateInfo* State(std::uint32_t n) const { return n >= 1 && n <= States.size() ? States[n - 1].get() : nullptr; }
  void SetDeadlocks();
  void SetMaxMarking();
  // "The model checking ended. Maximum marking =" ... as the post-check shows it.
  std::string MaxMarkingMessage() const;
  // Shortest path from `from` to `to` along arcs; nil and "Path not found" when there is none; nothing
  // happens when the store is empty, from is 0 or to is beyond the store.
  void PathBuild(std::uint32_t from, std::uint32_t to, std::unique_ptr<SmallListLong>& path);
  // All simple paths from `from` to `to`; limitKind 0 "states", 1 "time"; limit 0 = none; maxPaths 0 =
  // all. `enough` ends the walk (set here when maxPaths is reached, or by a stop request).
  void AllPaths(std::uint32_t from, std::uint32_t to, std::vector<TPathList>& list, int limitKind,
                std::uint64_t limit, std::uint32_t maxPaths, std::atomic<bool>& enough);
  void FindUniqueStates(TStateList& other, SmallListLong& res, bool timed, std::vector<CompareMessage>& msgs);
  // Structural comparison; returns the last state that did not match (nil: "Graphs are equivalent").
  TStateInfo* CompareByArcs(TStateList& other, bool timed, std::vector<CompareMessage>& msgs);
  // Clears every state's Compared flag (the pairs of a comparison are kept by the comparison itself).
  void ClearSuspects();
  // Predicate search over the whole store (the text in reverse Polish form); see predicate.h.
  void Find(const std::string& rpn, SmallListLong& res);

  // Store operations of the generator and of the readers of analyzer output.
  TStateInfo* FindEqual(const TStateInfo& s) const { return index_.Find(s); }
  // Numbers s as the next state, appends and indexes it.
  TStateInfo* Append(std::unique_ptr<TStateInfo> s);
  // Removes a state (a withdrawn arc's target): later states' numbers drop by one.
  void RemoveState(TStateInfo* s);
  void RemoveArc(const TRGLinkInfo* arc);
  // Rebuilds the equal-state index from the states' present markings (states read from a file get
  // theirs after they were appended).
  void Reindex();
  bool Timed() const { return timed_; }
  std::size_t IndexBytes() const { return index_.Bytes(); }

  // The memory budget of the store: states and arcs are charged before they are made; a charge beyond
  // the limit throws std::bad_alloc, which ends the run as "Memory exhausted!" with what was found kept.
  // 0 = three quarters of the physical memory, as the analyzer's store has.
  void SetMemoryLimit(std::size_t bytes) { budget_.setLimit(bytes ? bytes : torv::DefaultMemoryBudget()); }
  std::size_t MemoryUsed() const { return budget_.used(); }
  void ChargeArc(std::size_t steps) { budget_.charge(ArcBytes(steps)); }
  void RefundArc(std::size_t steps) { budget_.refund(ArcBytes(steps)); }
  static std::size_t StateBytes(const TStateInfo& s);
  static std::size_t ArcBytes(std::size_t steps);

 private:
  StateIndex index_{&States};
  bool timed_ = false;
  torv::MemBudget budget_{torv::DefaultMemoryBudget()};
};

}  // namespace quvo::explorer
