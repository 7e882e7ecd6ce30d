#pragma once
// Small instances of the benchmark families, small enough to check against a brute-force search.
#include <functional>
#include <vector>

#include "bench/engine/stategraph/Families.h"

namespace torv::test {

// A net by name, built into the engine it is given.
struct NamedNet {
    const char* name;
    std::function<void(Engine&)> make;
};

inline const std::vector<NamedNet>& SmallFamilies() {
    static const std::vector<NamedNet> nets = {
        {"philosophers 3", [](Engine& x) { bench::DiningPhilosophers(x, 3); }},
        {"philosophers 4", [](Engine& x) { bench::DiningPhilosophers(x, 4); }},
        {"token ring 3", [](Engine& x) { bench::TokenRing(x, 3); }},
        {"token ring 4", [](Engine& x) { bench::TokenRing(x, 4); }},
        {"pipeline 3x3", [](Engine& x) { bench::Pipeline(x, 3, 3); }},
        {"pipeline 4x2", [](Engine& x) { bench::Pipeline(x, 4, 2); }},
    };
    return nets;
}

} // namespace torv::test
