// The native generator of the reachability graph of a built model under the timed NCES rules:
// enabledness, candidates with priorities and event inputs, greedy and spontaneous step composition,
// the forced part through event arcs, conflict resolution by dropping consumers, the delay search,
// firing with clocks, adding successors to the graph store, and the breadth-first and depth-first
// drivers. The flat net's places and transitions are filed into this net (shared, not copied); the hot
// loops work on compact per-transition tables made from them by PrepareToCheck.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/lists.h"
#include "explorer/state.h"
#include "explorer/view.h"
#include "model/nces.h"

namespace quvo::explorer {

class TStateList;
class TOPZStack;

enum class GenerationModes { FindDeadlock = 0, WholeGraph = 1, FindPredicate = 2 };

// A model the explorer cannot take (too many places or transitions for its 16-bit lists, numbering gaps).
class ExplorerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the generator reads of one transition, in arrays (indexes are 0-based).
struct TrData {
  struct InArc {
    std::uint32_t place, weight, lo, hi;
  };
  struct PlaceWeight {
    std::uint32_t place, weight;
  };
  std::uint32_t id = 0;
  std::uint8_t priority = 0;
  bool syncro = false;
  bool forcedOnlyByInputs = false;
  model::TrModes mode = model::TrModes::AND_;
  std::vector<InArc> in;            // incoming flow arcs in arc order (enabledness)
  std::vector<PlaceWeight> demand;  // Tm: one entry per input place (the weight of its last arc)
  std::vector<PlaceWeight> consume; // LinkNum[1] with InCapacity (firing)
  std::vector<PlaceWeight> produce; // LinkNum[2] with OutCapacity
  std::vector<PlaceWeight> cond;    // LinkNum[5] with InCapCond, weight not 0
  std::vector<std::uint32_t> evSources;  // LinkNum[3]
  std::vector<std::uint32_t> evTargets;  // LinkNum[4]
  std::uint32_t Demand(std::uint32_t place) const;
};

class TEvolutionLite : public model::TNCES {
 public:
  // Files the flat net's places and transitions into this net.
  explicit TEvolutionLite(const model::TNCES& flat);
  ~TEvolutionLite() override;

  std::vector<std::uint32_t> Csp;         // clock bound per place; 0 = no clock
  std::vector<std::uint16_t> TimerHash;   // clock slot per place; 0 = unclocked
  TStateList* RG = nullptr;               // the active store
  std::unique_ptr<TStateList> RG1, RG2;
  bool Timed = true;
  std::vector<TStateInfo*> NewSt, NewNewSt;  // breadth-first levels
  bool HasNextLevel = true;                  // NewNewSt exists (nil in depth-first mode)
  std::int32_t Limit = 0;
  std::vector<std::uint8_t> EnForcedTr;
  std::int32_t GreedyFiringMode = 0;  // 0 "All greedy", 1 "Combinations"
  std::int32_t SpontFiringMode = 0;   // 0 "Single", 1 "Combinations", 2 "Maximal"
  bool UsePriorities = true;          // only the highest priority among spontaneous candidates fires
  std::int32_t GreedyNum = 0;
  SmallList Stp[4];  // [1] greedy, [2] spontaneous, [3] forced part of the step being composed
  SmallList Spont, Greedy, OrigPlWDef, ForcedTr, PlacesWithTimer, IndepTr, CurGreedy, CurSpont;
  std::uint32_t TInc = 0;
  std::vector<TStateInfo*>* CurrentListOfSuccessorStates = nullptr;
  std::uint16_t NumWithTimer = 0;
  TStateInfo* CrSt = nullptr;
  std::unique_ptr<TStateInfo> HeadS, StoredHead;
  std::int32_t NumOfEnForced = 0;

  std::size_t PlaceCount() const { return places_; }
  std::size_t TransCount() const { return trans_.size(); }
  const TrData& Tr(std::size_t index) const { return trans_[index]; }

  // Counts, clocks and the forced/independent split; raises ExplorerError for a model it cannot take.
  void PrepareToCheck();
  void SetHeadState();
  void StoreHead();
  void ReStoreHead();
  bool HasTimedArcs() const { return NumWithTimer != 0; }
  // GreedyNum := number of greedy transitions; their numbers in Stroka form.
  std::string GetAllGreedy();
  bool NeedToUseSynchroSetsInTorv() const { return NumWithTimer != 0 && GreedyNum > 0; }
  bool SuccessorsExist() const { return !LastSuccessors.empty(); }
  TStateInfo* GetFirstSuccessorState() const { return LastSuccessors.empty() ? nullptr : LastSuccessors.front(); }
  // The successor list of the last expansion (kept after the list itself is gone).
  std::vector<TStateInfo*> LastSuccessors;

 protected:
  std::size_t places_ = 0;
  std::vector<TrData> trans_;
};

class TEvolution : public TEvolutionLite {
 public:
  explicit TEvolution(const model::TNCES& flat, ExplorerView* view = nullptr, RunFlags* flags = nullptr);
  ~TEvolution() override;

  std::vector<std::int32_t> TrInEvents1, TrInEvents, TrInEventsInfo;
  std::vector<std::uint8_t> TrAndMode;
  GenerationModes RGmode = GenerationModes::WholeGraph;
  ExplorerView* FaceForm = nullptr;
  std::uint16_t MaxPr = 0;
  RunFlags* Flags;  // StopGeneration is read here

  // Init: timed semantics from "Model Timed"; sizes the per-transition arrays; both firing modes 0;
  // RG.Init(HeadS); the first level is the store's head.
  void Init(bool timed);
  void SetTimed() { Timed = true; }
  void SetCurrentState(TStateInfo* s) { CrSt = s; }
  // Makes a fresh store the active one (1 or 2) and the generator's RG.
  TStateList& NewStore(int number);
  // Expands S: adds all its arcs and new successor states to the store.
  void Step(TStateList& store, TStateInfo* s);
  void LinearStep(TStateList& store);
  void RecursiveStep(TStateInfo* s);
  void SetToRecursiveMode() { HasNextLevel = false; }
  // The size limit allows going on (0 = unlimited).
  bool LimitAllows() const;
  bool StopRequested() const;
  // Depth-first search from S for a state that satisfies a compiled predicate; its number goes to res.
  // With `resume`, the search of the last run in the same store goes on where it stopped (after the state
  // found last); without a kept search a resume starts from S.
  void RGOnTheFly(TStateInfo* s, const std::string& rpn, SmallListLong& res, bool resume = false);
  bool RGFindFirst(TStateInfo* s, const TOPZStack& predicate, TStateInfo*& found, bool resume = false);
  // The kept search can go on (a resume continues it rather than starting from a state).
  bool SearchKept() const { return searchStore_ != nullptr && searchStore_ == RG; }
  void DropSearch();
  // Markings and clocks of states read without them, from V along the arcs.
  void AssignMarking(TStateInfo* v);
  void NullIOs();
  // The run was cut short by the size limit (set by the drivers).
  bool LimitCut = false;

 private:
  friend class TStateList;
  // Enabledness of transition t (0-based) in S under clock values c.
  bool TransitionEnabled(std::size_t t, const TStateInfo& s, const std::vector<std::uint32_t>& c) const;
  void ComputeEnForced(const TStateInfo& s, const std::vector<std::uint32_t>& c);
  void CollectEnabled(const TStateInfo& s, const std::vector<std::uint32_t>& c, SmallList& greedy, SmallList& spont);
  bool SearchDelay(const TStateInfo& s);
  void ComposeSteps(TStateInfo* s);
  void ComposeWithGreedy(TStateInfo* s);
  void ForcedPart();
  void Justify();
  void ResolveConflicts(TStateInfo* s, const SmallList& step);
  struct Conflict {
    SmallList step;
    std::vector<std::uint32_t> places;
    std::vector<std::int64_t> deficits;
  };
  void Resolve(TStateInfo* s, Conflict c, std::int64_t dropped, bool finished, std::int64_t current, bool hadConflict);
  void RemoveDependents(Conflict& c, std::uint32_t dropped, std::int64_t current);
  bool Consumes(std::uint32_t t, std::uint32_t place) const;
  std::unique_ptr<TStateInfo> FireStep(const TStateInfo& s, const SmallList& step, CountArray& clkChg);
  void AddSuccessor(std::unique_ptr<TStateInfo> next, const SmallList& step, CountArray clkChg, TStateInfo* s);
  void Withdraw(TStateInfo* s, std::size_t arcIndex);
  void ShowCount(std::uint32_t arcs);
  void FireAndAdd(TStateInfo* s, const SmallList& step);

  // Scratch of one expansion.
  std::vector<std::uint32_t> clocks_;
  std::vector<std::uint32_t> enForcedSet_;
  std::vector<std::int64_t> demand_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t stampNow_ = 0;
  std::size_t firstNewState_ = 0;  // states from this position on were created by the current expansion
  std::size_t firstNewArc_ = 0;    // arcs of the expanded state from this position on are new
  RunFlags ownFlags_;
  // The depth-first search of the last on-the-fly run: a frame per state on the current path with its
  // successors not entered yet, and the successors of the state found last (entered on a resume).
  struct SearchFrame {
    std::vector<TStateInfo*> list;
    std::size_t next = 0;
  };
  std::vector<SearchFrame> searchStack_;
  SearchFrame foundFrame_;
  TStateList* searchStore_ = nullptr;
  std::uint32_t NextStamp();
};

}  // namespace quvo::explorer
