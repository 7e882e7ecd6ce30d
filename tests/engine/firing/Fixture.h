#pragma once
// A fresh engine in a temporary folder, nets built through the net operations, and readers for the
// session report and the files a run writes.
#include <string>
#include <vector>

#include "engine/firing/StateSpace.h"
#include "tests/engine/support/EngineFixture.h"

namespace torv::test {

class FiringTest : public EngineFixture {
protected:
    FiringTest() : EngineFixture("torv-fire-") {}

    void SetUp() override {
        EngineFixture::SetUp();
        e.io.SetDefault("net.pnt");
    }

    void openSession() { e.io.StartSESSION(); }

    // The steps of the initial state, as transition lists in list order.
    std::vector<std::vector<uint32_t>> initialSteps(uint32_t* delay = nullptr) {
        TorvFire& f = Space(e).fire;
        EXPECT_TRUE(f.INITFIRE());
        std::vector<uint32_t> nrs;
        const uint32_t d = f.FireList(nrs);
        if (delay) *delay = d;
        std::vector<std::vector<uint32_t>> out;
        for (uint32_t n : nrs) {
            auto s = Space(e).store.Steps.Step(n);
            out.emplace_back(s.begin(), s.end());
        }
        return out;
    }
};

using Steps = std::vector<std::vector<uint32_t>>;

} // namespace torv::test
