#pragma once
// Small random place/transition nets for tests that compare two ways of computing the same thing.
#include <random>

#include "bench/engine/stategraph/Families.h"

namespace torv::test {

// A random net of 2 to 6 places and transitions with multiplicities up to 2 (so some nets grow),
// some condition arcs and, with signals, some forced transitions with one or two senders.
inline void RandomNet(Engine& e, std::mt19937& rng, bool signals = true) {
    bench::NetBuilder b(e);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    const uint32_t np = pick(2, 6), nt = pick(2, 6);
    for (uint32_t p = 1; p <= np; ++p) b.place(p, pick(0, 2));
    for (uint32_t t = 1; t <= nt; ++t) b.trans(t);
    for (uint32_t t = 1; t <= nt; ++t) {
        for (uint32_t p = 1; p <= np; ++p) {
            const uint32_t r = pick(0, 9);
            if (r < 3) b.in(p, t, 1 + (r == 0));
            else if (r < 5) b.out(t, p, 1 + (r == 3));
            else if (r == 5) b.in(p, t), b.out(t, p);
        }
        if (signals && t > 1 && pick(0, 3) == 0) {
            b.signal(pick(1, t - 1), t);
            if (pick(0, 1)) b.signal(pick(1, nt), t);
            b.T(t)->KONJ = pick(0, 1);
        }
        if (pick(0, 4) == 0) b.cond(pick(1, np), t);
    }
}

} // namespace torv::test
