// The graph store: states and arcs, the equal-state index, deadlocks and the maximum marking.
#include "explorer/statelist.h"

#include <algorithm>

namespace quvo::explorer {

std::string StateNumberText(std::uint32_t states, std::uint32_t arcs) {
  if (states == 0) return "empty";
  std::string s = std::to_string(states);
  if (arcs != 0) s += "[" + std::to_string(arcs) + "]";
  return s;
}

void StateIndex::Reset(bool timed) {
  slots_.assign(64, Slot{});
  used_ = 0;
  timed_ = timed;
}

std::uint32_t StateIndex::Key(const TStateInfo& s) const {
  std::uint64_t h = s.ComputeHash(timed_);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

TStateInfo* StateIndex::Find(const TStateInfo& s) const {
  if (slots_.empty() || !states_) return nullptr;
  const std::uint32_t key = Key(s);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key & mask;; i = (i + 1) & mask) {
    const Slot& x = slots_[i];
    if (x.number == 0) return nullptr;
    if (x.hash == key) {
      TStateInfo* t = (*states_)[x.number - 1].get();
      if (s.EQ(*t, timed_)) return t;
    }
  }
}

void StateIndex::Insert(const TStateInfo* s) {
  if (slots_.empty()) Reset(timed_);
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::uint32_t key = Key(*s);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key & mask;; i = (i + 1) & mask) {
    Slot& x = slots_[i];
    if (x.number == 0) {
      x = Slot{key, s->ID};
      ++used_;
      return;
    }
    // The first equal state stays the answer.
    if (x.hash == key && s->EQ(*(*states_)[x.number - 1], timed_)) return;
  }
}

void StateIndex::Erase(const TStateInfo* s) {
  if (slots_.empty()) return;
  std::size_t mask = slots_.size() - 1;
  std::size_t i = Key(*s) & mask;
  for (;; i = (i + 1) & mask) {
    if (slots_[i].number == 0) return;
    if (slots_[i].number == s->ID) break;
  }
  // Backward-shift deletion keeps every probe sequence unbroken.
  std::size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (slots_[j].number == 0) break;
    std::size_t home = slots_[j].hash & mask;
    bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!between) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --used_;
}

void StateIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  std::size_t mask = slots_.size() - 1;
  for (const Slot& x : old) {
    if (x.number == 0) continue;
    std::size_t i = x.hash & mask;
    while (slots_[i].number != 0) i = (i + 1) & mask;
    slots_[i] = x;
  }
}

TStateList::TStateList(TEvolutionLite* model, int number, ExplorerView* view)
    : Model(model), Number(number), View(view) {}

TStateList::~TStateList() = default;

void TStateList::Init(const TStateInfo& root, bool timed) {
  States.clear();
  Arcs.clear();
  budget_.refund(budget_.used());
  Waves.clear();
  Deadlocks.Init();
  timed_ = timed;
  index_.Reset(timed);
  auto head = root.Copy();
  head->TimeInc = 0;
  head->ID = 0;
  Head = Append(std::move(head));
  Current = Head;
  Incomplete = false;
  ExpandedCount = 0;
}

bool TStateList::StateExists(std::uint32_t n, TStateInfo*& s) const {
  s = Head;
  TStateInfo* x = State(n);
  if (!x || x->ID != n) return false;
  s = x;
  return true;
}

TStateInfo* TStateList::Append(std::unique_ptr<TStateInfo> s) {
  s->ID = Count() + 1;
  const std::size_t bytes = StateBytes(*s);
  budget_.charge(bytes);
  TStateInfo* p = s.get();
  try {
    States.push_back(std::move(s));
    index_.Insert(p);
  } catch (...) {
    // Out of memory: the store stays as it was (no state that the index does not know).
    if (!States.empty() && States.back().get() == p) States.pop_back();
    budget_.refund(bytes);
    throw;
  }
  return p;
}

std::size_t TStateList::StateBytes(const TStateInfo& s) {
  // The record, its marking and clocks (a block each unless they fit in the record), packed bits beyond
  // the record, the blocks of its arc and successor lists (their entries are charged with the arcs), its
  // slot in the state list and about two slots of the equal-state index; each block with the
  // allocator's header and rounding.
  constexpr std::size_t kBlock = 16;
  auto block = [](std::size_t values) { return values > 2 ? values * 4 + kBlock : 0; };
  return sizeof(TStateInfo) + kBlock + block(s.M.size()) + block(s.Ages.size()) +
         (s.PA.Num32 > 2 ? std::size_t{s.PA.Num32} * 4 + kBlock : 0) + 2 * kBlock + 8 + 16;
}

std::size_t TStateList::ArcBytes(std::size_t steps) {
  // The arc record with the allocator's header, a step beyond four transitions, its entries in the
  // state's arc list, in its successor list and in the store's list of arcs.
  constexpr std::size_t kBlock = 16;
  return sizeof(TRGLinkInfo) + kBlock + (steps > 4 ? steps * 2 + kBlock : 0) + 8 + 4 + 8;
}

void TStateList::RemoveState(TStateInfo* s) {
  if (!s || s->ID == 0 || s->ID > States.size() || States[s->ID - 1].get() != s) return;
  budget_.refund(StateBytes(*s));
  // The index holds state numbers: the states after s are entered again under their new numbers.
  std::size_t pos = s->ID - 1;
  for (std::size_t i = pos; i < States.size(); ++i) index_.Erase(States[i].get());
  if (s->Expanded) --ExpandedCount;
  if (Current == s) Current = Head;
  States.erase(States.begin() + static_cast<std::ptrdiff_t>(pos));
  for (std::size_t i = pos; i < States.size(); ++i) {
    States[i]->ID = static_cast<std::uint32_t>(i + 1);
    index_.Insert(States[i].get());
  }
}

void TStateList::RemoveArc(const TRGLinkInfo* arc) {
  auto it = std::find(Arcs.rbegin(), Arcs.rend(), arc);
  if (it != Arcs.rend()) {
    budget_.refund(ArcBytes(arc->TrList.Count));
    Arcs.erase(std::next(it).base());
  }
}

void TStateList::Reindex() {
  index_.Reset(timed_);
  for (auto& s : States) index_.Insert(s.get());
}

void TStateList::SetDeadlocks() {
  SmallListLong found(16);
  for (const auto& s : States)
    if (s->ArcCount() == 0) found.Add(s->ID);
  if (!found.empty()) Deadlocks = std::move(found);
}

void TStateList::SetMaxMarking() {
  if (States.empty()) return;
  MaxMarking = States[0]->MaxMarking(PlaceWithMaxMarking);
  StateWithMaxMarking = 1;
  for (std::size_t i = 1; i < States.size(); ++i) {
    std::uint32_t pn = 1;
    std::uint32_t m = States[i]->MaxMarking(pn);
    if (m > MaxMarking) {
      MaxMarking = m;
      PlaceWithMaxMarking = pn;
      StateWithMaxMarking = static_cast<std::uint32_t>(i + 1);
    }
  }
}

std::string TStateList::MaxMarkingMessage() const {
  return "The model checking ended. Maximum marking =" + std::to_string(MaxMarking) + " is in state" +
         std::to_string(StateWithMaxMarking) + " place " + std::to_string(PlaceWithMaxMarking);
}

void TStateList::ClearSuspects() {
  for (auto& s : States) s->Compared = false;
}

}  // namespace quvo::explorer
