// The generator's set-up, enabledness, candidates, the delay search and the two drivers.
#include "explorer/evolution.h"

#include <algorithm>
#include <limits>

#include "explorer/statelist.h"

namespace quvo::explorer {

using model::TPlace;
using model::TrModes;
using model::TTransition;

std::uint32_t TrData::Demand(std::uint32_t place) const {
  for (const auto& d : demand)
    if (d.place == place) return d.weight;
  return 0;
}

TEvolutionLite::TEvolutionLite(const model::TNCES& flat) : model::TNCES(flat.Ctx()) {
  for (TPlace* p : flat.Places()) AppendShared(p);
  for (TTransition* t : flat.Transitions()) AppendShared(t);
}

TEvolutionLite::~TEvolutionLite() = default;

void TEvolutionLite::PrepareToCheck() {
  auto places = Places();
  auto trs = Transitions();
  // Steps and place lists are 16-bit lists.
  constexpr std::size_t kMax = std::numeric_limits<std::uint16_t>::max();
  if (places.size() > kMax || trs.size() > kMax)
    throw ExplorerError("The model is too large for the explorer: more than " + std::to_string(kMax) +
                        " places or transitions");
  places_ = places.size();
  PlaceNum = places.size();
  TransNum = trs.size();
  for (std::size_t i = 0; i < places.size(); ++i)
    if (places[i]->ID != i + 1) throw ExplorerError("The model is not built: places are not numbered 1.." + std::to_string(places.size()));
  Csp.assign(places_, 0);
  TimerHash.assign(places_, 0);
  PlacesWithTimer = SmallList(static_cast<std::uint16_t>(places_));
  NumWithTimer = 0;
  for (std::size_t i = 0; i < places_; ++i) {
    Csp[i] = places[i]->CSP;
    if (Csp[i] != 0) {
      PlacesWithTimer.Add(static_cast<std::uint16_t>(i));
      TimerHash[i] = ++NumWithTimer;
    }
  }
  auto placeIndex = [&](std::uint32_t number, std::uint32_t& idx) {
    if (number == 0 || number > places_) return false;
    idx = number - 1;
    return true;
  };
  auto transIndex = [&](std::uint32_t number, std::uint32_t& idx) {
    if (number == 0 || number > trs.size()) return false;
    idx = number - 1;
    return true;
  };
  trans_.assign(trs.size(), TrData());
  ForcedTr = SmallList(static_cast<std::uint16_t>(trs.size()));
  IndepTr = SmallList(static_cast<std::uint16_t>(trs.size()));
  for (std::size_t i = 0; i < trs.size(); ++i) {
    const TTransition* t = trs[i];
    if (t->ID != i + 1)
      throw ExplorerError("The model is not built: transitions are not numbered 1.." + std::to_string(trs.size()));
    TrData& d = trans_[i];
    d.id = t->ID;
    d.priority = t->Priority;
    d.syncro = t->Syncro;
    d.forcedOnlyByInputs = t->ForcedOnlyByInputs;
    d.mode = t->Mode;
    std::uint32_t idx = 0;
    for (const model::TSNSArc* a : t->InArcs) {
      // An arc without a source place ends the list.
      if (!a || !a->Source || a->Source->TypeIdentifier != model::kind::Place || !placeIndex(a->Source->ID, idx)) break;
      d.in.push_back({idx, a->Weight, a->LoTime, a->HiTime});
      auto it = std::find_if(d.demand.begin(), d.demand.end(), [&](const auto& x) { return x.place == idx; });
      if (it == d.demand.end())
        d.demand.push_back({idx, a->Weight});
      else
        it->weight = a->Weight;
    }
    auto pairs = [&](const std::vector<std::uint32_t>& nums, const std::vector<std::uint32_t>& ws,
                     std::vector<TrData::PlaceWeight>& out, bool skipZero) {
      std::size_t n = std::min(nums.size(), ws.size());
      for (std::size_t k = 0; k < n; ++k)
        if (placeIndex(nums[k], idx) && !(skipZero && ws[k] == 0)) out.push_back({idx, ws[k]});
    };
    pairs(t->LinkNum[1], t->InCapacity, d.consume, false);
    pairs(t->LinkNum[2], t->OutCapacity, d.produce, false);
    pairs(t->LinkNum[5], t->InCapCond, d.cond, true);
    // Senders and receivers as sets: a sender reached through two paths signals once.
    auto addOnce = [](std::vector<std::uint32_t>& v, std::uint32_t x) {
      if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
    };
    for (std::uint32_t n : t->LinkNum[3])
      if (transIndex(n, idx)) addOnce(d.evSources, idx);
    for (std::uint32_t n : t->LinkNum[4])
      if (transIndex(n, idx)) addOnce(d.evTargets, idx);
  }
  // The signal relation is the receivers' lists of senders, as the analyzer's net file has it. An event
  // input resolved to a sender outside its module (the system module's event source standing for the
  // free environment, or a module output reached through connections) is listed only on the receiver:
  // each sender's receivers are made the inverse of the senders' lists (the listed order first), so that
  // the forced part of a step finds them. A transition is forced when it has a sender.
  for (std::size_t i = 0; i < trans_.size(); ++i) {
    auto& targets = trans_[i].evTargets;
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [&](std::uint32_t u) {
                                   const auto& src = trans_[u].evSources;
                                   return std::find(src.begin(), src.end(), i) == src.end();
                                 }),
                  targets.end());
  }
  for (std::size_t i = 0; i < trans_.size(); ++i)
    for (std::uint32_t src : trans_[i].evSources) {
      auto& targets = trans_[src].evTargets;
      if (std::find(targets.begin(), targets.end(), i) == targets.end()) targets.push_back(static_cast<std::uint32_t>(i));
    }
  for (std::size_t i = 0; i < trans_.size(); ++i) {
    if (!trans_[i].evSources.empty())
      ForcedTr.Add(static_cast<std::uint16_t>(i));
    else
      IndepTr.Add(static_cast<std::uint16_t>(i));
  }
}

void TEvolutionLite::SetHeadState() {
  auto places = Places();
  HeadS = std::make_unique<TStateInfo>(places_, std::size_t{NumWithTimer} + 1);
  HeadS->ID = 1;
  HeadS->TimeInc = 0;
  for (std::size_t i = 0; i < places_; ++i) HeadS->M[i] = places[i]->Mark;
  HeadS->CountIndexes();
  HeadS->Pack(places_);
  HeadS->MarkingAssigned = true;
}

void TEvolutionLite::StoreHead() {
  if (HeadS) StoredHead = HeadS->Copy();
}

void TEvolutionLite::ReStoreHead() {
  if (!StoredHead) return;
  if (HeadS) HeadS->AssignFrom(StoredHead.get());
  if (RG && RG->Head) RG->Head->AssignFrom(StoredHead.get());
}

std::string TEvolutionLite::GetAllGreedy() {
  SmallList g(static_cast<std::uint16_t>(std::max<std::size_t>(trans_.size(), 1)));
  for (const TrData& t : trans_)
    if (t.mode == TrModes::Greed) g.Add(static_cast<std::uint16_t>(t.id));
  GreedyNum = static_cast<std::int32_t>(g.Count);
  return g.Stroka();
}

TEvolution::TEvolution(const model::TNCES& flat, ExplorerView* view, RunFlags* flags)
    : TEvolutionLite(flat), FaceForm(view), Flags(flags ? flags : &ownFlags_) {}

TEvolution::~TEvolution() = default;

TStateList& TEvolution::NewStore(int number) {
  DropSearch();  // the kept search walks the store it was made in
  auto store = std::make_unique<TStateList>(this, number, FaceForm);
  RG = store.get();
  (number == 2 ? RG2 : RG1) = std::move(store);
  return *RG;
}

void TEvolution::Init(bool timed) {
  Timed = timed;
  std::size_t n = trans_.size();
  EnForcedTr.assign(n, 0);
  enForcedSet_.clear();
  TrAndMode.assign(n, 0);
  TrInEventsInfo.assign(n, 0);
  TrInEvents.assign(n, 0);
  TrInEvents1.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    TrAndMode[i] = trans_[i].mode == TrModes::AND_;
    // The senders that must all fire with an AND_ transition: each distinct one counts once.
    TrInEventsInfo[i] = static_cast<std::int32_t>(trans_[i].evSources.size());
  }
  stamp_.assign(n * 4 + places_ + 8, 0);
  stampNow_ = 0;
  demand_.assign(places_, 0);
  GreedyFiringMode = 0;
  SpontFiringMode = 0;
  LimitCut = false;
  DropSearch();
  if (!HeadS) SetHeadState();
  if (!RG) NewStore(1);
  RG->Init(*HeadS, Timed);
  NewSt.assign(1, RG->Head);
  NewNewSt.clear();
  HasNextLevel = true;
  CrSt = RG->Current;
  LastSuccessors.clear();
  CurrentListOfSuccessorStates = nullptr;
  auto cap = static_cast<std::uint16_t>(n);
  for (int k = 1; k <= 3; ++k) Stp[k] = SmallList(cap);
  Greedy = SmallList(cap);
  Spont = SmallList(cap);
}

std::uint32_t TEvolution::NextStamp() {
  if (++stampNow_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    stampNow_ = 1;
  }
  return stampNow_;
}

bool TEvolution::LimitAllows() const { return Limit == 0 || (Limit > 0 && RG && RG->Count() < static_cast<std::uint32_t>(Limit)); }

bool TEvolution::StopRequested() const { return Flags->StopGeneration.load(std::memory_order_relaxed); }

void TEvolution::ShowCount(std::uint32_t arcs) {
  if (FaceForm && RG) FaceForm->SetStateNumber(RG->Number, RG->Count(), arcs);
}

void TEvolution::NullIOs() {
  for (int k = model::kind::EventIn; k <= model::kind::CondOut; ++k)
    for (model::TInputOutput* io : IOs(k)) io->Value = 0;
}

bool TEvolution::TransitionEnabled(std::size_t t, const TStateInfo& s, const std::vector<std::uint32_t>& c) const {
  const TrData& d = trans_[t];
  for (const auto& a : d.in) {
    std::uint32_t m = s.M[a.place];
    if (m == 0) return false;
    if (Timed) {
      std::uint32_t slot = TimerHash[a.place];
      std::uint32_t clk = slot ? c[slot] : 0;  // an unclocked place reads slot 0, which holds 0
      if (clk < a.lo || clk > a.hi) return false;
    }
    if (m < a.weight) return false;
  }
  for (const auto& k : d.cond) {
    std::uint32_t m = s.M[k.place];
    if (m == 0 || m < k.weight) return false;
  }
  return true;
}

void TEvolution::ComputeEnForced(const TStateInfo& s, const std::vector<std::uint32_t>& c) {
  for (std::uint32_t t : enForcedSet_) EnForcedTr[t] = 0;
  enForcedSet_.clear();
  NumOfEnForced = 0;
  for (std::uint16_t t : ForcedTr)
    if (TransitionEnabled(t, s, c)) {
      EnForcedTr[t] = 1;
      enForcedSet_.push_back(t);
      ++NumOfEnForced;
    }
}

void TEvolution::CollectEnabled(const TStateInfo& s, const std::vector<std::uint32_t>& c, SmallList& greedy,
                                SmallList& spont) {
  if (GreedyFiringMode == 0) {
    // Event inputs of the model with a value force their targets (the flat net of a built model has none).
    for (model::TInputOutput* in : IOs(model::kind::EventIn)) {
      if (in->Value == 0) continue;
      for (model::TVisualObject* o : in->Targets) {
        auto* t = dynamic_cast<model::TTransition*>(o);
        if (t && t->ForcedOnlyByInputs && t->ID >= 1 && t->ID <= trans_.size() && EnForcedTr[t->ID - 1])
          greedy.Add(static_cast<std::uint16_t>(t->ID));
      }
    }
  }
  for (std::uint16_t t : IndepTr) {
    if (!TransitionEnabled(t, s, c)) continue;
    const TrData& d = trans_[t];
    if (d.mode != TrModes::Greed) {
      spont.Add(static_cast<std::uint16_t>(d.id));
    } else if (!d.syncro) {
      greedy.Add(static_cast<std::uint16_t>(d.id));
    } else {
      for (std::uint32_t u : d.evTargets)
        if (EnForcedTr[u]) {
          greedy.Add(static_cast<std::uint16_t>(d.id));
          break;
        }
    }
  }
  MaxPr = 0;
  for (std::uint16_t x : spont) MaxPr = std::max<std::uint16_t>(MaxPr, trans_[x - 1].priority);
  if (!UsePriorities) return;
  std::uint16_t k = 0;
  for (std::size_t i = 0; i < spont.Count; ++i)
    if (trans_[spont[i] - 1].priority >= MaxPr) spont.Set(k++, spont[i]);
  spont.Count = k;
}

bool TEvolution::SearchDelay(const TStateInfo& s) {
  std::vector<std::uint32_t> c = s.Ages;
  SmallList g(static_cast<std::uint16_t>(trans_.size())), sp(static_cast<std::uint16_t>(trans_.size()));
  std::uint64_t d = 0;
  for (;;) {
    // Nothing changes for the candidates until some advancing clock reaches an interval bound of an arc
    // from its place or its clock bound: advance straight to the nearest such point instead of unit by unit.
    std::uint64_t step = std::numeric_limits<std::uint64_t>::max();
    for (std::uint16_t k = 1; k <= NumWithTimer; ++k) {
      std::uint32_t p = PlacesWithTimer[k - 1];
      if (s.M[p] == 0 || c[k] >= Csp[p]) continue;
      std::uint64_t v = c[k];
      step = std::min<std::uint64_t>(step, Csp[p] - v);
      for (const TrData& t : trans_)
        for (const auto& a : t.in) {
          if (a.place != p) continue;
          if (a.lo > v) step = std::min<std::uint64_t>(step, a.lo - v);
          if (a.hi != model::kInfinite && std::uint64_t{a.hi} + 1 > v) step = std::min<std::uint64_t>(step, a.hi + 1 - v);
        }
    }
    if (step == std::numeric_limits<std::uint64_t>::max()) return false;  // no clock can advance
    for (std::uint16_t k = 1; k <= NumWithTimer; ++k) {
      std::uint32_t p = PlacesWithTimer[k - 1];
      if (s.M[p] != 0 && c[k] < Csp[p]) c[k] = static_cast<std::uint32_t>(c[k] + step);
    }
    d += step;
    g.Init();
    sp.Init();
    // Forced transitions fire after the delay too: whether they are enabled is decided under the
    // advanced clocks, not those before the delay (an interval may open or close meanwhile).
    ComputeEnForced(s, c);
    CollectEnabled(s, c, g, sp);
    if (!g.empty() || !sp.empty()) {
      TInc = static_cast<std::uint32_t>(std::min<std::uint64_t>(d, std::numeric_limits<std::uint32_t>::max()));
      CurGreedy = g;
      CurSpont = sp;
      return true;
    }
  }
}

void TEvolution::Step(TStateList& store, TStateInfo* s) {
  RG = &store;
  Greedy.Init();
  Spont.Init();
  CrSt = s;
  store.Current = s;
  clocks_.assign(s->Ages.begin(), s->Ages.end());
  ComputeEnForced(*s, clocks_);
  firstNewState_ = store.Count();
  firstNewArc_ = s->ArcCount();
  CollectEnabled(*s, clocks_, Greedy, Spont);
  if (!Greedy.empty() || !Spont.empty()) {
    TInc = 0;
    CurGreedy = Greedy;
    CurSpont = Spont;
    ComposeSteps(s);
  } else if (Timed && SearchDelay(*s)) {
    ComposeSteps(s);
  }
  if (s->Links) s->Links->shrink_to_fit();  // a state keeps its arcs for the life of the store
  s->SetDesc();
  store.MarkExpanded(s);
}

void TEvolution::LinearStep(TStateList& store) {
  RG = &store;
  if (FaceForm) FaceForm->SetStateNumber(store.Number, 0, 0);
  LimitCut = false;
  while (!NewSt.empty() && LimitAllows() && !StopRequested()) {
    NewNewSt.clear();
    HasNextLevel = true;
    ShowCount(0);
    for (TStateInfo* s : NewSt) Step(store, s);
    NewSt.swap(NewNewSt);
  }
  NewNewSt.clear();
  LimitCut = !NewSt.empty() && !StopRequested();
}

void TEvolution::RecursiveStep(TStateInfo* start) {
  // The recursion of the depth-first driver, on an explicit stack: one frame per state on the current
  // path with its successor list and the next entry to enter.
  struct Frame {
    std::vector<TStateInfo*> list;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](TStateInfo* s) {
    if (StopRequested()) return;
    bool limitReached = !LimitAllows();
    Frame f;
    CurrentListOfSuccessorStates = &f.list;
    ShowCount(0);
    Step(*RG, s);
    CurrentListOfSuccessorStates = nullptr;
    LastSuccessors = f.list;
    if (f.list.empty() || limitReached) {
      if (!f.list.empty()) LimitCut = true;
      if (RGmode == GenerationModes::FindDeadlock) Flags->StopGeneration = true;
      return;
    }
    stack.push_back(std::move(f));
  };
  LimitCut = false;
  enter(start);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.list.size() && LimitAllows()) {
      TStateInfo* s = top.list[top.next++];
      enter(s);
    } else {
      if (top.next < top.list.size()) LimitCut = true;
      stack.pop_back();
    }
  }
}

}  // namespace quvo::explorer
