// Comparison of two graph stores: state by state, and structurally along the arcs from the heads.
#include <deque>

#include "explorer/statelist.h"

namespace quvo::explorer {

// Each state of this store, in order, is looked up by an index built over the other store. A state
// with no equal is added to res by its 1-based position, so an unmatched third state adds 3. msgs
// is cleared first and res is not.
void TStateList::FindUniqueStates(TStateList& other, SmallListLong& res, bool timed, std::vector<CompareMessage>& msgs) {
  msgs.clear();
  // The other store's states by what EQ compares; the index answers the first equal state in its order.
  StateIndex idx(&other.States);
  idx.Reset(timed);
  for (auto& s : other.States) idx.Insert(s.get());
  for (std::size_t i = 0; i < States.size(); ++i) {
    TStateInfo& s = *States[i];
    std::string num = std::to_string(i + 1);
    if (View) View->Progress("Checking state" + num);
    TStateInfo* e = idx.Find(s);
    if (e) {
      msgs.push_back({"Compared", "State" + num + " is equivalent to " + std::to_string(e->ID)});
    } else {
      res.Add(static_cast<std::uint32_t>(i + 1));
      msgs.push_back({"Unique state ", num});
    }
  }
}

// Both graphs are walked breadth-first from their heads, and each state is paired with the state
// it is supposed to match. A pair matches when both have equal arc counts and every arc pairs
// one-to-one by equivalent transition lists. Returns the last state that failed to match, or null.
TStateInfo* TStateList::CompareByArcs(TStateList& other, bool /*timed*/, std::vector<CompareMessage>& msgs) {
  msgs.clear();
  TStateInfo* dif = nullptr;
  if (!Head) return nullptr;
  std::deque<TStateInfo*> queue{Head};
  std::vector<std::uint8_t> queued(Count() + 1, 0);
  queued[Head->ID] = 1;
  // suspect[n]: the state of the other graph that state n is supposed to match.
  std::vector<TStateInfo*> suspect(Count() + 1, nullptr);
  suspect[Head->ID] = other.Head;
  auto number = [](const TStateInfo* s) { return std::to_string(s ? s->ID : 0); };
  while (!queue.empty()) {
    while (!queue.empty() && !queue.front()) queue.pop_front();
    if (queue.empty()) break;
    TStateInfo* s = queue.front();
    // A state with no supposed match, or whose supposed match was already compared, fails.
    TStateInfo* t = s->ID < suspect.size() ? suspect[s->ID] : nullptr;
    bool match = false;
    std::vector<std::pair<TRGLinkInfo*, TRGLinkInfo*>> pairs;
    if (t && !t->Compared) {
      std::size_t ns = s->ArcCount(), nt = t->ArcCount();
      if (ns == 0 && nt == 0) {
        match = true;
      } else if (ns == nt) {
        // Pairing takes, for each arc of s, the first unpaired arc of t with an equivalent list,
        // so the first arc of s left unpaired fails the whole state.
        std::vector<std::uint8_t> paired(nt, 0);
        match = true;
        for (const auto& a : *s->Links) {
          bool found = false;
          for (std::size_t j = 0; j < nt; ++j)
            if (!paired[j] && a->TrList.Equiv((*t->Links)[j]->TrList)) {
              paired[j] = 1;
              pairs.emplace_back(a.get(), (*t->Links)[j].get());
              found = true;
              break;
            }
          if (!found) {
            match = false;
            break;
          }
        }
      }
    }
    if (match) {
      for (auto& [a, b] : pairs)
        if (a->Dest && a->Dest->ID < suspect.size()) suspect[a->Dest->ID] = b->Dest;
      for (auto& [a, b] : pairs) {
        TStateInfo* d = a->Dest;
        if (d && d->ID < queued.size() && !queued[d->ID] && !d->Compared) {
          queued[d->ID] = 1;
          queue.push_back(d);
        }
      }
      // States marked Compared are neither queued nor accepted as a match again.
      s->Compared = true;
      t->Compared = true;
      msgs.push_back({"Compared", "State" + number(s) + " is equivalent to " + number(t)});
    } else {
      dif = s;
      msgs.push_back({"State ", number(s) + "is not equivalent to" + number(t)});
    }
    queue.pop_front();
    // Clearing the flag lets a state that failed here be queued again when a later match reaches
    // it.
    queued[s->ID] = 0;
  }
  return dif;
}

}  // namespace quvo::explorer
