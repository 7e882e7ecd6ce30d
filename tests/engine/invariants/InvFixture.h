#pragma once
// An engine whose session report lives in a fresh temporary folder, with helpers that build small
// nets directly in the net model and read back what the report holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/analyses/Invariants.h"
#include "engine/analyses/Properties.h"

namespace torv::test {

class InvFixture : public ::testing::Test {
protected:
    InvFixture() : e(term, Profile::Standalone) {}

    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-inv-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.StartSESSION();
    }
    void TearDown() override {
        e.io.CloseAll();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    // The session report after its first line, with LF line ends.
    std::string report() {
        std::ifstream f("SESSION.sna", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string r;
        for (char c : s.str())
            if (c != '\r') r += c;
        const std::string head = "Torv session report:\n";
        if (r.rfind(head, 0) == 0) r.erase(0, head.size());
        return r;
    }

    NDREC* place(uint32_t nr) {
        e.TORVSTATE.hasNet = true;
        return e.PN.CREATE(nr, true);
    }
    NDREC* trans(uint32_t nr) {
        e.TORVSTATE.hasNet = true;
        return e.PN.CREATE(nr, false);
    }
    void arc(NDREC* a, NDREC* b, uint32_t m = 1) { e.PN.CNNCT(a, b, m); }
    // The invariant analyses only ask whether the pre-analysis ran; the tests of the report texts
    // leave its own sentences out.
    void preAnalysed() { e.TORVSTATE.didPreAnalysis = true; }

    ScriptTerminal term;
    Engine e;
    InvBase base;

private:
    std::filesystem::path old_, dir_;
};

} // namespace torv::test
