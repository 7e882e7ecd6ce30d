/*
 * Sets up the view tests' fixtures: HandGraph builds a state store by hand, PickPlace builds and
 * explores the bundled model, and Instance searches its block tree. HandGraph works in two passes:
 * it first adds one state per entry of succ, then links the arcs, because arcs look up their
 * targets by state number.
 */
#include "fixtures.h"

#include <functional>

#include "model/block.h"

namespace quvo::views::test {

HandGraph::HandGraph(const std::vector<std::vector<HandArc>>& succ, const std::vector<std::uint32_t>& delays) {
  for (std::size_t i = 0; i < succ.size(); ++i) {
    auto s = std::make_unique<explorer::TStateInfo>(1, 1);
    s->M[0] = static_cast<std::uint32_t>(i);
    s->TimeInc = i < delays.size() ? delays[i] : 0;
    s->CountIndexes();
    s->Pack(1);
    // The first state starts the store through Init, and its delay is set on the stored head as
    // well.
    if (i == 0) {
      store.Init(*s, false);
      store.Head->TimeInc = s->TimeInc;
    } else {
      explorer::TStateInfo* added = store.Append(std::move(s));
      added->TimeInc = i < delays.size() ? delays[i] : 0;
    }
  }
  // States are numbered from 1, so succ[i] holds the arcs of state i + 1.
  for (std::size_t i = 0; i < succ.size(); ++i) {
    explorer::TStateInfo* from = store.State(static_cast<std::uint32_t>(i + 1));
    for (const HandArc& h : succ[i]) {
      auto a = std::make_unique<explorer::TRGLinkInfo>();
      a->Source = from;
      a->Dest = store.State(h.to);
      a->DestNum = static_cast<std::int32_t>(h.to);
      for (std::uint16_t t : h.step) a->TrList.Add(t);
      if (!from->Links) from->Links = std::make_unique<explorer::LinkList>();
      // The state's link list owns the arc, while store.Arcs keeps only a raw pointer to it.
      store.Arcs.push_back(a.get());
      from->Links->push_back(std::move(a));
    }
  }
}

PickPlace::PickPlace() : e("pickplace", "pickplace.xml", true) {
  // If the build fails, store stays null, which the tests check first.
  if (!e.built) return;
  store = &e.Generate(explorer::ExploreOptions{});
  // If MakePath fails, path stays empty.
  if (e.ex.MakePath(1, store->Count(), {}) && e.ex.CurrentPath) path = *e.ex.CurrentPath;
}

const model::TBlock* PickPlace::Instance(const std::string& type) const {
  std::function<const model::TBlock*(const model::TBlock*)> find = [&](const model::TBlock* b) -> const model::TBlock* {
    if (!b) return nullptr;
    if (!b->Composite && b->TypeN == type) return b;
    for (const model::TBlock* c : b->Instances())
      if (const model::TBlock* f = find(c)) return f;
    return nullptr;
  };
  return find(root());
}

}  // namespace quvo::views::test
