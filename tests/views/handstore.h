// A graph store written by hand: states with their markings and delays, arcs with their steps.
#pragma once

#include <memory>
#include <vector>

#include "explorer/statelist.h"
#include "views/timediagram.h"

namespace quvo::views::test {

struct HandStore {
  explorer::TStateList store;
  // State n gets marking m and delay d (numbered from 1 in the order added).
  HandStore& S(std::vector<std::uint32_t> m, std::uint32_t d = 0) {
    auto s = std::make_unique<explorer::TStateInfo>(m.size(), 1);
    s->M = std::move(m);
    s->TimeInc = d;
    if (store.Count() == 0) {
      store.Init(*s, true);
      store.Head->TimeInc = d;
    } else {
      store.Append(std::move(s));
    }
    return *this;
  }
  // An arc from state `from` to state `to` with the given step (1-based transition numbers).
  HandStore& A(std::uint32_t from, std::uint32_t to, std::vector<std::uint16_t> step) {
    auto a = std::make_unique<explorer::TRGLinkInfo>();
    a->Source = store.State(from);
    a->Dest = store.State(to);
    a->DestNum = static_cast<std::int32_t>(to);
    for (std::uint16_t t : step) a->TrList.Add(t);
    store.Arcs.push_back(a.get());
    auto* s = store.State(from);
    if (!s->Links) s->Links = std::make_unique<explorer::LinkList>();
    s->Links->push_back(std::move(a));
    return *this;
  }
};

inline explorer::SmallListLong PathOf(std::initializer_list<std::uint32_t> states) {
  explorer::SmallListLong p;
  for (std::uint32_t n : states) p.Add(n);
  return p;
}

inline VarRec PlaceRow(const std::string& name, std::uint32_t p) {
  VarRec r;
  r.Name = name;
  r.Typ = EventData::Data_;
  r.Pl = p;
  r.Tag = "p" + std::to_string(p);
  return r;
}

inline VarRec TransitionRow(const std::string& name, std::uint16_t t) {
  VarRec r;
  r.Name = name;
  r.Typ = EventData::Event_;
  r.L.Add(t);
  r.Tag = "t" + std::to_string(t);
  return r;
}

// Six pixels a character: widths worked out by hand.
inline int SixPx(std::string_view s) { return static_cast<int>(s.size()) * 6; }

}  // namespace quvo::views::test
