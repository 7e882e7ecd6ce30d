// Step composition: greedy and spontaneous parts in every mode and subset order, the forced part
// through event arcs with its justification, and the resolution of conflicts for tokens.
#include <algorithm>
#include <limits>

#include "explorer/evolution.h"
#include "explorer/statelist.h"

namespace quvo::explorer {

using model::TrModes;

namespace {

// Greedy combinations, and spontaneous combinations of more than 32 candidates: the empty set first,
// then counting up in binary with the first element as the lowest bit; members from the last down
// ({}, {a}, {b}, {b, a} for a, b). `body` returns false to end the enumeration.
template <class F>
void RecursiveSubsets(const SmallList& l, F&& body) {
  std::size_t n = l.Count;
  std::uint64_t last = n >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << n) - 1;
  SmallList set(static_cast<std::uint16_t>(n));
  for (std::uint64_t mask = 0;; ++mask) {
    set.Init();
    for (std::size_t i = n; i-- > 0;)
      if (i < 64 && (mask >> i & 1)) set.Add(l[i]);
    if (!body(set) || mask == last) return;
  }
}

// Spontaneous combinations of up to 32 candidates: the empty set, then the masks 2^n - 1 down to 1,
// bit k selecting candidate k; members in list order ({}, {a, b}, {b}, {a}).
template <class F>
void MaskSubsets(const SmallList& l, F&& body) {
  std::size_t n = l.Count;
  SmallList set(static_cast<std::uint16_t>(n));
  if (!body(set)) return;
  for (std::uint64_t mask = (std::uint64_t{1} << n) - 1; mask >= 1; --mask) {
    set.Init();
    for (std::size_t i = 0; i < n; ++i)
      if (mask >> i & 1) set.Add(l[i]);
    if (!body(set)) return;
  }
}

}  // namespace

void TEvolution::ComposeSteps(TStateInfo* s) {
  if (GreedyFiringMode == 0) {
    Stp[1].Init();
    for (std::uint16_t g : CurGreedy)
      if (!trans_[g - 1].syncro) Stp[1].Add(g);
    ComposeWithGreedy(s);
    return;
  }
  SmallList greedy = CurGreedy;
  RecursiveSubsets(greedy, [&](const SmallList& g) {
    Stp[1].Init();
    for (std::uint16_t x : g)
      if (!trans_[x - 1].syncro) Stp[1].Add(x);
    ComposeWithGreedy(s);
    return !StopRequested();
  });
}

void TEvolution::ComposeWithGreedy(TStateInfo* s) {
  SmallList spont = CurSpont;
  auto withSpont = [&](const SmallList& p) {
    if (p.empty() && Stp[1].empty()) return true;
    Stp[2] = p;
    ForcedPart();
    SmallList step = SmallList::Concat(&Stp[1], &Stp[2]);
    step = SmallList::Concat(&step, &Stp[3]);
    ResolveConflicts(s, step);
    return true;
  };
  SmallList one(1);
  switch (SpontFiringMode) {
    case 1:
      if (spont.Count <= 32)
        MaskSubsets(spont, [&](const SmallList& p) { return withSpont(p) && !StopRequested(); });
      else
        RecursiveSubsets(spont, [&](const SmallList& p) { return withSpont(p) && !StopRequested(); });
      break;
    case 2:
      withSpont(spont);
      break;
    default:
      if (spont.empty()) {
        withSpont(one);  // the empty set once
        break;
      }
      for (std::uint16_t x : spont) {
        one.Init();
        one.Add(x);
        withSpont(one);
      }
      break;
  }
}

void TEvolution::ForcedPart() {
  Stp[3].Init();
  // Stamps: [0, n) the TrInEvents entry is current; [n, 2n) in Stp[3].
  const std::size_t n = trans_.size();
  std::uint32_t now = NextStamp();
  auto events = [&](std::uint32_t u) -> std::int32_t& {
    if (stamp_[u] != now) {
      stamp_[u] = now;
      TrInEvents[u] = TrInEventsInfo[u];
    }
    return TrInEvents[u];
  };
  auto inForced = [&](std::uint32_t u) { return stamp_[n + u] == now; };
  struct Item {
    std::uint32_t t;
    std::size_t next;
  };
  std::vector<Item> stack;
  auto propagate = [&](std::uint32_t x) {
    // Depth-first: an added transition is propagated from at once, before the next target of its sender.
    stack.assign(1, Item{x, 0});
    while (!stack.empty()) {
      Item& top = stack.back();
      const auto& targets = trans_[top.t].evTargets;
      if (top.next >= targets.size()) {
        stack.pop_back();
        continue;
      }
      std::uint32_t u = targets[top.next++];
      std::int32_t& left = events(u);
      --left;
      if (!EnForcedTr[u] || inForced(u)) continue;
      TrModes m = trans_[u].mode;
      if (m == TrModes::OR_ || (m == TrModes::AND_ && left <= 0)) {
        stamp_[n + u] = now;
        Stp[3].Add(static_cast<std::uint16_t>(u + 1));
        stack.push_back(Item{u, 0});
      }
    }
  };
  for (int k = 1; k <= 2; ++k)
    for (std::uint16_t x : Stp[k]) propagate(x - 1u);
  if (!Stp[3].empty()) Justify();
}

void TEvolution::Justify() {
  // A forced transition stays when it is justified: it is in the greedy or spontaneous part, or its event
  // sources justify it (all of them for AND_, one for OR_ and Greed). Justification is taken as the least
  // fixed point of that rule, so a cycle of event arcs justifies nothing by itself and cannot loop.
  const std::size_t n = trans_.size();
  std::uint32_t now = NextStamp();
  auto justified = [&](std::uint32_t u) { return stamp_[2 * n + u] == now; };
  std::vector<std::uint32_t> work;
  for (int k = 1; k <= 2; ++k)
    for (std::uint16_t x : Stp[k])
      if (!justified(x - 1u)) {
        stamp_[2 * n + x - 1] = now;
        work.push_back(x - 1u);
      }
  while (!work.empty()) {
    std::uint32_t x = work.back();
    work.pop_back();
    for (std::uint32_t u : trans_[x].evTargets) {
      if (justified(u)) continue;
      const TrData& d = trans_[u];
      if (d.evSources.empty()) continue;
      bool ok;
      if (d.mode == TrModes::AND_)
        ok = std::all_of(d.evSources.begin(), d.evSources.end(), justified);
      else
        ok = std::any_of(d.evSources.begin(), d.evSources.end(), justified);
      if (ok) {
        stamp_[2 * n + u] = now;
        work.push_back(u);
      }
    }
  }
  std::uint16_t k = 0;
  for (std::size_t i = 0; i < Stp[3].Count; ++i)
    if (justified(Stp[3][i] - 1u)) Stp[3].Set(k++, Stp[3][i]);
  Stp[3].Count = k;
}

bool TEvolution::Consumes(std::uint32_t t, std::uint32_t place) const {
  for (const auto& d : trans_[t].demand)
    if (d.place == place) return true;
  return false;
}

void TEvolution::ResolveConflicts(TStateInfo* s, const SmallList& step) {
  // Demand per place: the sum of the flow-arc weights of the step's transitions, in 64 bits so that no
  // weight or sum of weights is out of range.
  const std::size_t n = trans_.size();
  std::uint32_t now = NextStamp();
  std::vector<std::uint32_t> touched;
  for (std::uint16_t t : step)
    for (const auto& d : trans_[t - 1].demand) {
      if (stamp_[4 * n + d.place] != now) {
        stamp_[4 * n + d.place] = now;
        touched.push_back(d.place);
        demand_[d.place] = 0;
      }
      demand_[d.place] += d.weight;
    }
  std::sort(touched.begin(), touched.end());
  Conflict c;
  for (std::uint32_t p : touched)
    if (s->M[p] < demand_[p]) {
      c.places.push_back(p);
      c.deficits.push_back(demand_[p] - s->M[p]);
    }
  if (c.places.empty()) {
    FireAndAdd(s, step);
    return;
  }
  c.step = step;
  OrigPlWDef = SmallList(static_cast<std::uint16_t>(c.places.size()));
  for (std::uint32_t p : c.places) OrigPlWDef.Add(static_cast<std::uint16_t>(p));
  Resolve(s, std::move(c), -1, false, -1, true);
}

void TEvolution::RemoveDependents(Conflict& c, std::uint32_t dropped, std::int64_t current) {
  // Walk from the dropped transition along event arcs inside the step. A reached transition that is not
  // AND_ and still has another event source inside the step only loses one source; any other is removed,
  // once, and the walk goes on from it. The dropped transition itself is always removed.
  const std::size_t n = trans_.size();
  std::uint32_t now = NextStamp();
  // Stamps: [0, n) in the step at the start of the walk; [n, 2n) removed; [2n, 3n) source count known.
  for (std::uint16_t t : c.step) stamp_[t - 1u] = now;
  auto inStep = [&](std::uint32_t u) { return stamp_[u] == now && stamp_[n + u] != now; };
  std::vector<std::pair<std::uint32_t, std::int64_t>> srcLeft;  // the transitions reached: sources left
  auto sourcesLeft = [&](std::uint32_t u) -> std::int64_t& {
    for (auto& e : srcLeft)
      if (e.first == u) return e.second;
    std::int64_t k = 0;
    for (std::uint32_t src : trans_[u].evSources)
      if (stamp_[src] == now) ++k;
    srcLeft.emplace_back(u, k);
    return srcLeft.back().second;
  };
  auto lower = [&](std::uint32_t r) {
    for (const auto& d : trans_[r].demand) {
      if (static_cast<std::int64_t>(d.place) == current) continue;
      for (std::size_t i = 0; i < c.places.size(); ++i)
        if (c.places[i] == d.place) {
          c.deficits[i] -= std::max<std::int64_t>(d.weight, 1);
          if (c.deficits[i] <= 0) {
            c.places.erase(c.places.begin() + static_cast<std::ptrdiff_t>(i));
            c.deficits.erase(c.deficits.begin() + static_cast<std::ptrdiff_t>(i));
          }
          break;
        }
    }
  };
  std::vector<std::uint32_t> walk;
  auto remove = [&](std::uint32_t r) {
    stamp_[n + r] = now;
    lower(r);
    walk.push_back(r);
  };
  remove(dropped);
  while (!walk.empty()) {
    std::uint32_t x = walk.back();
    walk.pop_back();
    for (std::uint32_t u : trans_[x].evTargets) {
      if (!inStep(u)) continue;
      std::int64_t& k = sourcesLeft(u);
      if (trans_[u].mode != TrModes::AND_ && k > 1) {
        --k;
        continue;
      }
      remove(u);
    }
  }
  std::uint16_t k = 0;
  for (std::size_t i = 0; i < c.step.Count; ++i)
    if (stamp_[n + c.step[i] - 1] != now) c.step.Set(k++, c.step[i]);
  c.step.Count = k;
}

void TEvolution::Resolve(TStateInfo* s, Conflict c, std::int64_t dropped, bool finished, std::int64_t current,
                         bool hadConflict) {
  if (dropped >= 0) {
    RemoveDependents(c, static_cast<std::uint32_t>(dropped), current);
    if (!finished && current >= 0 && !c.places.empty()) {
      bool consumed = false;
      for (std::uint16_t t : c.step)
        if (Consumes(t - 1u, static_cast<std::uint32_t>(current))) {
          consumed = true;
          break;
        }
      if (!consumed) {
        c.places.pop_back();
        c.deficits.pop_back();
      }
    }
  }
  if (!c.places.empty()) {
    std::uint32_t q = c.places.back();
    std::int64_t def = c.deficits.back();
    std::vector<std::uint32_t> candidates;
    for (std::uint16_t t : c.step)
      if (Consumes(t - 1u, q)) candidates.push_back(t - 1u);
    if (StopRequested()) return;
    for (std::uint32_t cand : candidates) {
      // Dropping a consumer lowers the deficit by what it takes from the place (one token for the
      // weight-1 arcs of most models), so a conflict between weighted arcs is resolved too.
      Conflict next = c;
      std::int64_t left = def - std::max<std::int64_t>(trans_[cand].Demand(q), 1);
      bool fin = left <= 0;
      if (fin) {
        next.places.pop_back();
        next.deficits.pop_back();
      } else {
        next.deficits.back() = left;
      }
      Resolve(s, std::move(next), cand, fin, q, hadConflict);
    }
    return;
  }
  bool fire = !hadConflict;
  if (!fire) {
    fire = true;
    for (std::uint16_t p : OrigPlWDef) {
      bool consumer = false;
      for (std::uint16_t t : c.step)
        if (Consumes(t - 1u, p)) {
          consumer = true;
          break;
        }
      if (!consumer) {
        fire = false;
        break;
      }
    }
  }
  if (!fire) fire = !c.step.empty() && dropped >= 0;
  if (fire) FireAndAdd(s, c.step);
}

}  // namespace quvo::explorer
