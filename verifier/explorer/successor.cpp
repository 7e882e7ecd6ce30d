// Firing a step with clocks, adding the successor to the graph store (subset rules, withdrawal of arcs,
// equal-state lookup), and the markings of states read without them.
#include <algorithm>
#include <limits>

#include "explorer/evolution.h"
#include "explorer/statelist.h"

namespace quvo::explorer {

std::unique_ptr<TStateInfo> TEvolution::FireStep(const TStateInfo& s, const SmallList& step, CountArray& clkChg) {
  auto n = std::make_unique<TStateInfo>();
  n->M = s.M;
  n->Ages = s.Ages;
  n->MI1 = s.MI1;
  n->PA = s.PA;
  n->MarkingAssigned = true;
  if (TInc > 0)
    for (std::uint16_t k = 1; k <= NumWithTimer; ++k) {
      std::uint32_t p = PlacesWithTimer[k - 1];
      if (n->M[p] != 0 && n->Ages[k] < Csp[p])
        n->Ages[k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{n->Ages[k]} + TInc, Csp[p]));
    }
  // The clocks after the delay, before the resets. Without clocked places slot 0 is all there is, and it
  // reads 0 without storage.
  if (NumWithTimer != 0) clkChg = n->Ages;
  CountArray& M = n->M;
  for (std::uint16_t t : step) {
    const TrData& d = trans_[t - 1];
    for (const auto& in : d.consume) {
      std::uint32_t p = in.place;
      if (M[p] != 0) {
        M[p] -= std::min(M[p], in.weight);
        if (M[p] == 0) {
          n->UnmarkIndex(p);
          n->PA.SetPL(p, 0);
        }
      }
      n->Ages[TimerHash[p]] = 0;
    }
    for (const auto& out : d.produce) {
      std::uint32_t p = out.place;
      std::uint32_t before = M[p];
      // Saturating: a count that wrapped would be a different (wrong) marking.
      M[p] = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{before} + out.weight, std::numeric_limits<std::uint32_t>::max()));
      // The key counts a place when it becomes marked (an arc of weight 0 into an empty place marks nothing).
      if (before == 0 && M[p] != 0) {
        n->MarkIndex(p);
        n->PA.SetPL(p, 1);
      }
      n->Ages[TimerHash[p]] = 0;
    }
  }
  n->TimeInc = TInc;
  return n;
}

void TEvolution::FireAndAdd(TStateInfo* s, const SmallList& step) {
  CountArray clk;
  auto next = FireStep(*s, step, clk);
  AddSuccessor(std::move(next), step, std::move(clk), s);
}

void TEvolution::AddSuccessor(std::unique_ptr<TStateInfo> next, const SmallList& step, CountArray clkChg,
                              TStateInfo* s) {
  ShowCount(static_cast<std::uint32_t>(s->ArcCount()));
  if (s->Links) {
    for (std::size_t i = 0; i < s->Links->size();) {
      const SmallList& e = (*s->Links)[i]->TrList;
      if (SpontFiringMode != 1 && step.SubSet(e)) return;
      if (step.Equiv(e)) return;
      if (SpontFiringMode != 1 && e.SubSet(step)) {
        Withdraw(s, i);
        continue;
      }
      ++i;
    }
  }
  TStateInfo* equal = RG->FindEqual(*next);
  // The arc is charged to the store's memory budget before anything changes; running out of memory
  // anywhere below leaves S without the arc (S stays unexpanded) and the store consistent.
  RG->ChargeArc(step.Count);
  std::unique_ptr<TRGLinkInfo> arc;
  try {
    arc = std::make_unique<TRGLinkInfo>();
    arc->TrList = SmallList::Copy(step);
    arc->Source = s;
    arc->ClkChg = std::move(clkChg);
    if (!s->Links) s->Links = std::make_unique<LinkList>();
    // Room for one more entry, growing geometrically.
    auto room = [](auto& v) {
      if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(4, v.capacity() * 2));
    };
    room(*s->Links);
    room(RG->Arcs);
    if (CurrentListOfSuccessorStates) room(*CurrentListOfSuccessorStates);
    if (HasNextLevel) room(NewNewSt);
  } catch (...) {
    RG->RefundArc(step.Count);
    throw;
  }
  if (equal) {
    arc->Dest = equal;
  } else {
    TStateInfo* d = nullptr;
    try {
      d = RG->Append(std::move(next));  // nothing has changed yet when it throws
    } catch (...) {
      RG->RefundArc(step.Count);
      throw;
    }
    if (HasNextLevel) NewNewSt.push_back(d);
    arc->Dest = d;
  }
  // The reservations above make the rest allocation-free.
  if (CurrentListOfSuccessorStates) CurrentListOfSuccessorStates->push_back(arc->Dest);
  RG->Arcs.push_back(arc.get());
  s->Links->push_back(std::move(arc));
}

void TEvolution::Withdraw(TStateInfo* s, std::size_t i) {
  TRGLinkInfo* arc = (*s->Links)[i].get();
  TStateInfo* d = arc->Dest;
  // The successor list holds one entry per arc added by this expansion, in arc order.
  if (CurrentListOfSuccessorStates && i >= firstNewArc_) {
    std::size_t k = i - firstNewArc_;
    auto& l = *CurrentListOfSuccessorStates;
    if (k < l.size()) l.erase(l.begin() + static_cast<std::ptrdiff_t>(k));
  }
  RG->RemoveArc(arc);
  s->Links->erase(s->Links->begin() + static_cast<std::ptrdiff_t>(i));
  // The target goes only when this expansion created it and no other arc of S leads to it; a state
  // reached before is referenced elsewhere (or waits in a successor list) and stays, only the arc goes.
  if (!d || d == s || d->ID == 0 || d->ID - 1 < firstNewState_) return;
  for (const auto& l : *s->Links)
    if (l->Dest == d) return;
  if (HasNextLevel) {
    auto it = std::find(NewNewSt.rbegin(), NewNewSt.rend(), d);
    if (it != NewNewSt.rend()) NewNewSt.erase(std::next(it).base());
  }
  RG->RemoveState(d);
}

void TEvolution::AssignMarking(TStateInfo* root) {
  if (!root) return;
  // Each target's marking is computed when it is first reached, and its own arcs are followed next.
  if (FaceForm) FaceForm->Progress("Assigning marking to the state " + std::to_string(root->ID));
  DepthFirst(*root, [&](TStateInfo& from, TRGLinkInfo& link) {
    TStateInfo* v = &from;
    TRGLinkInfo* arc = &link;
    TStateInfo* d = arc->Dest;
    if (d->MarkingAssigned) return false;
    if (!arc->TrList.empty()) {
      // The delay of the target as read from the file, not whatever delay the generator last held.
      TInc = d->TimeInc;
      CountArray clk;
      auto fired = FireStep(*v, arc->TrList, clk);
      d->M = std::move(fired->M);
      d->Ages = std::move(fired->Ages);
      d->MI1 = fired->MI1;
      d->PA = std::move(fired->PA);
      arc->ClkChg = std::move(clk);
    } else {
      // Time only: the marking stays; clocks advance by single units until a candidate is enabled.
      std::vector<std::uint32_t> c = v->Ages;
      std::uint32_t units = 0;
      bool enabled = false;
      if (Timed) {
        ComputeEnForced(*v, c);
        for (;;) {
          bool advanced = false;
          for (std::uint16_t k = 1; k <= NumWithTimer; ++k) {
            std::uint32_t p = PlacesWithTimer[k - 1];
            if (v->M[p] != 0 && c[k] < Csp[p]) {
              ++c[k];
              advanced = true;
            }
          }
          if (!advanced) break;
          ++units;
          for (std::uint16_t t : IndepTr) {
            const TrData& td = trans_[t];
            bool syncOk = !td.syncro || std::any_of(td.evTargets.begin(), td.evTargets.end(),
                                                    [&](std::uint32_t u) { return EnForcedTr[u] != 0; });
            if (syncOk && TransitionEnabled(t, *v, c)) {
              enabled = true;
              break;
            }
          }
          if (enabled) break;
        }
      }
      d->M = v->M;
      d->Ages = c;
      d->MI1 = v->MI1;
      d->PA = v->PA;
      // When no clock can advance at all, nothing happens after any delay: the target keeps delay 0.
      d->TimeInc = enabled || units == 0 ? units : units + 1;
    }
    d->MarkingAssigned = true;
    if (FaceForm) FaceForm->Progress("Assigning marking to the state " + std::to_string(d->ID));
    return true;
  });
}

}  // namespace quvo::explorer
