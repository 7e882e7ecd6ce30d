#pragma once
// An engine whose session report lives in a fresh temporary folder, with helpers that build small
// nets directly in the net model and read back what the report holds.
#include "engine/analyses/Invariants.h"
#include "engine/analyses/Properties.h"
#include "tests/engine/support/EngineFixture.h"

namespace torv::test {

class InvFixture : public EngineFixture {
protected:
    InvFixture() : EngineFixture("torv-inv-") {}

    void SetUp() override {
        EngineFixture::SetUp();
        e.io.StartSESSION();
    }

    // The invariant analyses only ask whether the pre-analysis ran; the tests of the report texts
    // leave its own sentences out.
    void preAnalysed() { e.TORVSTATE.didPreAnalysis = true; }

    InvBase base;
};

} // namespace torv::test
