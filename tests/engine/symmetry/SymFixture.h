#pragma once
// A fresh engine in a temporary folder with its session report open, nets built through the net
// operations, and the texts a symmetry computation leaves on the console and in the report.
#include "engine/analyses/Symmetry.h"
#include "tests/engine/support/EngineFixture.h"

namespace torv::test {

// A small deterministic generator: rnd(n) is a number below n.
class Random {
public:
    explicit Random(uint64_t seed) : seed_(seed) {}
    uint32_t operator()(uint32_t n) {
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((seed_ >> 33) % n);
    }

private:
    uint64_t seed_;
};

class SymTest : public EngineFixture {
public:
    SymTest() : EngineFixture("torv-sym-") {}

    void SetUp() override {
        EngineFixture::SetUp();
        e.io.SetDefault("net.pnt");
        e.io.StartSESSION();
    }

    // n unconnected copies of p -> t, place i and transition i in copy i.
    void copies(uint32_t n) {
        fresh();
        for (uint32_t i = 1; i <= n; ++i) {
            place(i, 1);
            trans(i);
            in(i, i);
        }
    }
};

} // namespace torv::test
