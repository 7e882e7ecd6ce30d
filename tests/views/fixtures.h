// Fixtures of the graph and model view tests: hand-made graph stores, scratch folders, and the bundled
// pick-and-place model built and explored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../explorer/helpers.h"
#include "explorer/statelist.h"

namespace quvo::views::test {

// An arc of a hand-made store: its target and its step.
struct HandArc {
  std::uint32_t to = 0;
  std::vector<std::uint16_t> step;
};

// States 1..n (one place, marked with the state's number less one) with the given arcs and delays.
struct HandGraph {
  explorer::TStateList store;
  explicit HandGraph(const std::vector<std::vector<HandArc>>& succ, const std::vector<std::uint32_t>& delays = {});
};

class Scratch : public explorer::test::ScratchDir {
 public:
  std::string File(const std::string& rel) const { return path() + "/" + rel; }
};

// The pick-and-place model of examples/, built and its timed graph generated into store 1, with a path
// from the initial state to the last state of the store.
struct PickPlace {
  PickPlace();
  explorer::test::Explored e;
  explorer::TStateList* store = nullptr;
  explorer::SmallListLong path;
  const model::TBlock* root() const { return e.project.Root.get(); }
  // The first basic instance of the given module type, depth first.
  const model::TBlock* Instance(const std::string& type) const;
};

}  // namespace quvo::views::test
