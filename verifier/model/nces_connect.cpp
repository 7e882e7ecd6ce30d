// Connecting a module net: arc ends by name, link lists, clock bounds.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/nces.h"

namespace quvo::model {

// Both kind checks accept null and return false, so an arc end that was not resolved fails the
// test instead of being dereferenced.
static bool IsTransition(const TVisualObject* o) { return o && o->TypeIdentifier == kind::Trans; }
static bool IsPlace(const TVisualObject* o) { return o && o->TypeIdentifier == kind::Place; }
// Interface elements are the kinds from EventIn to CondOut, so this relies on those kinds being
// consecutive. Any other kind, and null, gives nullptr.
static TInputOutput* AsIO(TVisualObject* o) {
  return o && o->TypeIdentifier >= kind::EventIn && o->TypeIdentifier <= kind::CondOut
             ? static_cast<TInputOutput*>(o)
             : nullptr;
}

// Stops at the first arc whose ends are missing or of the same kind and returns false. Arcs after
// it keep whatever ends they had.
bool TNCES::ConnectFlowArcs() {
  for (TSNSArc* a : FlowArcs()) {
    // Ends are cleared first so that a repeated Connect never keeps pointers from an earlier pass.
    a->Source = a->Dest = nullptr;
    // Places: one matching EndPoint is the destination, else one matching StartPoint the source.
    a->Dest = FirstMatch(kind::Place, a->EndPoint);
    // A place that matches both names was already taken as the destination, so it is skipped here
    // and cannot also be the source.
    a->Source = FirstMatch(kind::Place, a->StartPoint, a->EndPoint);
    // When a place already matched the end name, a matching transition makes the name ambiguous.
    // Error 25 is reported, the place is kept and checking goes on.
    if (TVisualObject* t = FirstMatch(kind::Trans, a->EndPoint)) {
      if (a->Dest)
        Error(25, a->EndPoint);
      else
        a->Dest = t;
    }
    if (TVisualObject* t = FirstMatch(kind::Trans, a->StartPoint, a->EndPoint)) {
      if (a->Source)
        Error(25, a->StartPoint);
      else
        a->Source = t;
    }
    // A missing end aborts the whole pass, so Connect leaves the net unconnected and the signal
    // arcs unresolved.
    if (!a->Source) {
      Error(27, a->StartPoint);
      return false;
    }
    if (!a->Dest) {
      Error(28, a->EndPoint);
      return false;
    }
    // A flow arc joins a place and a transition; place-to-place or transition-to-transition arcs
    // would give link lists the analyzer files cannot express.
    if (IsPlace(a->Source) == IsPlace(a->Dest)) {
      Error(24, a->StartPoint + "->" + a->EndPoint);
      return false;
    }
  }
  return true;
}

// Rebuilds every flow link list from scratch from the arcs' resolved ends. Matching returns all
// same-named elements, so each of them gets the link.
void TNCES::LinkFlowArcs() {
  struct Bound {
    std::uint32_t m = 0, l = 0;
  };
  std::unordered_map<TPlace*, Bound> bounds;
  for (TPlace* p : Places()) {
    p->Links[1].clear();
    p->Links[2].clear();
    // A place with no outgoing arcs keeps CSP 0.
    p->CSP = 0;
  }
  for (TTransition* t : Transitions()) {
    t->InArcs.clear();
    t->InCondArcs.clear();
    for (auto& l : t->Links) l.clear();
    t->InCapacity.clear();
    t->InCapCond.clear();
    t->OutCapacity.clear();
  }
  for (TSNSArc* a : FlowArcs()) {
    for (TVisualObject* o : Matching(kind::Place, a->EndPoint))
      static_cast<TPlace*>(o)->Links[1].push_back(static_cast<TSNSNode*>(a->Source));
    for (TVisualObject* o : Matching(kind::Place, a->StartPoint)) {
      // Same rule as the source search in ConnectFlowArcs: a place that also matches the end name
      // is the destination, not a source.
      if (o->MatchesName(a->EndPoint)) continue;
      auto* p = static_cast<TPlace*>(o);
      p->Links[2].push_back(static_cast<TSNSNode*>(a->Dest));
      Bound& b = bounds[p];
      // Infinite upper times are left out of the maximum. Lower times always count.
      if (a->HiTime != kInfinite) b.m = std::max(b.m, a->HiTime);
      b.l = std::max(b.l, a->LoTime);
    }
  }
  // Clock bound: the largest finite upper time plus one, or else the largest lower time. For
  // example, upper times 3 and infinite give 4. Only infinite upper times with lower time 5 give
  // 5.
  for (auto& [p, b] : bounds) p->CSP = b.m > 0 ? b.m + 1 : b.l;
  // InArcs, Links[1] and InCapacity grow together, one entry per arc, so index i in each refers to
  // the same arc. OutCapacity is parallel to Links[2] in the same way.
  for (TSNSArc* a : FlowArcs()) {
    for (TVisualObject* o : Matching(kind::Trans, a->EndPoint)) {
      auto* t = static_cast<TTransition*>(o);
      t->InArcs.push_back(a);
      t->Links[1].push_back(static_cast<TSNSNode*>(a->Source));
      t->InCapacity.push_back(a->Weight);
    }
    for (TVisualObject* o : Matching(kind::Trans, a->StartPoint)) {
      auto* t = static_cast<TTransition*>(o);
      t->Links[2].push_back(static_cast<TSNSNode*>(a->Dest));
      t->OutCapacity.push_back(a->Weight);
    }
  }
}

// With dedupe false, the event and condition lists are rebuilt. With dedupe true, existing entries
// are kept and only sources or destinations not yet listed are appended. The seen sets are filled
// from the current lists, so InCondArcs and InCapCond stay parallel to Links[5].
void TNCES::LinkSignalArcs(bool dedupe) {
  std::unordered_map<TTransition*, std::unordered_set<TVisualObject*>> in3, out4, in5;
  for (TTransition* t : Transitions()) {
    if (dedupe) {
      in3[t].insert(t->Links[3].begin(), t->Links[3].end());
      out4[t].insert(t->Links[4].begin(), t->Links[4].end());
      in5[t].insert(t->Links[5].begin(), t->Links[5].end());
    } else {
      t->Links[3].clear();
      t->Links[4].clear();
      t->Links[5].clear();
      t->InCondArcs.clear();
      t->InCapCond.clear();
    }
    // Independent means no incoming event arc. ForcedOnlyByInputs means every incoming event arc
    // starts at an event input.
    t->Independent = true;
    t->ForcedOnlyByInputs = true;
  }
  for (TSNSArc* a : EventArcs()) {
    if (IsTransition(a->Dest)) {
      auto* t = static_cast<TTransition*>(a->Dest);
      // The transition counts as dependent even when the duplicate source is not appended again.
      if (!dedupe || in3[t].insert(a->Source).second) t->Links[3].push_back(static_cast<TSNSNode*>(a->Source));
      t->Independent = false;
      auto* io = AsIO(a->Source);
      if (!(io && io->Event && io->Input)) t->ForcedOnlyByInputs = false;
    }
    if (IsTransition(a->Source)) {
      auto* t = static_cast<TTransition*>(a->Source);
      if (!dedupe || out4[t].insert(a->Dest).second) t->Links[4].push_back(static_cast<TSNSNode*>(a->Dest));
    }
  }
  // A transition with no incoming event arcs would satisfy "only by inputs" trivially, so that
  // case is cleared.
  for (TTransition* t : Transitions())
    if (t->Independent) t->ForcedOnlyByInputs = false;
  for (TSNSArc* a : CondArcs()) {
    if (!IsTransition(a->Dest)) continue;
    auto* t = static_cast<TTransition*>(a->Dest);
    if (dedupe && !in5[t].insert(a->Source).second) continue;
    t->Links[5].push_back(static_cast<TSNSNode*>(a->Source));
    t->InCondArcs.push_back(a);
    t->InCapCond.push_back(a->Weight);
  }
}

// Sources and InArcs of an interface element grow together, one entry per arc ending at it.
// Resolver reads them by index.
void TNCES::LinkIOs() {
  for (int k = kind::EventIn; k <= kind::CondOut; ++k)
    for (TInputOutput* io : IOs(k)) {
      io->Sources.clear();
      io->Targets.clear();
      io->InArcs.clear();
    }
  for (auto* list : {&Elem[kind::EvArc], &Elem[kind::CondArc]})
    for (TVisualObject* o : *list) {
      auto* a = static_cast<TSNSArc*>(o);
      if (TInputOutput* d = AsIO(a->Dest)) {
        d->Sources.push_back(a->Source);
        d->InArcs.push_back(a);
      }
      // An arc leading from an interface element back to itself is not recorded as a target.
      if (TInputOutput* s = AsIO(a->Source); s && s != a->Dest) s->Targets.push_back(a->Dest);
    }
}

// The order matters: LinkFlowArcs and LinkSignalArcs read the Source and Dest pointers that the
// three resolve steps set. A failed flow arc returns early with Connected still false.
void TNCES::Connect() {
  PlaceNum = Elem[kind::Place].size();
  TransNum = Elem[kind::Trans].size();
  if (!ConnectFlowArcs()) return;
  ConnectEventArcs();
  ConnectCondArcs();
  LinkFlowArcs();
  LinkSignalArcs(false);
  LinkIOs();
  Connected = true;
}

// A transition is preferred at both ends. Otherwise the source must be an event input and the
// destination an event output. The destination search skips transitions that also match the start
// name. After error 5 is logged, parsing aborts with an exception.
void TNCES::ConnectEventArcs() {
  for (TSNSArc* a : EventArcs()) {
    a->Source = FirstMatch(kind::Trans, a->StartPoint);
    a->Dest = FirstMatch(kind::Trans, a->EndPoint, a->StartPoint);
    if (!a->Source) a->Source = FirstMatch(kind::EventIn, a->StartPoint);
    if (!a->Dest) a->Dest = FirstMatch(kind::EventOut, a->EndPoint);
    if (!a->Source || !a->Dest) {
      Error(5, a->StartPoint + "->" + a->EndPoint);
      throw ESyntaxError("Incorrect event arc " + a->StartPoint + "->" + a->EndPoint);
    }
  }
}

// A source place is preferred over a condition input, and a destination transition over a
// condition output.
void TNCES::ConnectCondArcs() {
  for (TSNSArc* a : CondArcs()) {
    a->Source = FirstMatch(kind::Place, a->StartPoint);
    if (!a->Source) a->Source = FirstMatch(kind::CondIn, a->StartPoint);
    a->Dest = FirstMatch(kind::Trans, a->EndPoint);
    if (!a->Dest) a->Dest = FirstMatch(kind::CondOut, a->EndPoint);
    if (!a->Source || !a->Dest) {
      Error(5, a->StartPoint + "->" + a->EndPoint);
      throw ESyntaxError("Incorrect condition arc " + a->StartPoint + "->" + a->EndPoint);
    }
  }
}

// Does not resolve names. It relinks the already set ends of signal arcs, for example those made
// by ConnectSignal, while keeping existing links, and rebuilds the interface lists. Flow links are
// untouched.
void TNCES::SetPointersOfTransitionsAndIOs() {
  LinkSignalArcs(true);
  LinkIOs();
  Connected = true;
}

}  // namespace quvo::model
