#pragma once
// A fresh engine in a temporary folder with its session report open, nets built through the net
// operations, and the texts a symmetry computation leaves on the console and in the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/engine/stategraph/Families.h"
#include "engine/Engine.h"
#include "engine/analyses/Symmetry.h"

namespace torv::test {

class SymTest : public ::testing::Test {
public:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-sym-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.SetDefault("net.pnt");
        e.io.StartSESSION();
    }
    void TearDown() override {
        e.io.CloseAll();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    // The session report after its header line, without carriage returns.
    std::string report() {
        std::ifstream f("SESSION.sna", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string out;
        for (char c : s.str())
            if (c != '\r') out += c;
        const std::string head = "Torv session report:\n";
        return out.rfind(head, 0) == 0 ? out.substr(head.size()) : out;
    }

    void fresh() { bench::NetBuilder b(e); }
    NDREC* place(uint32_t nr, uint32_t tokens = 0) {
        NDREC* p = e.PN.CREATE(nr, true);
        p->MARK = tokens;
        e.TORVSTATE.hasNet = true;
        return p;
    }
    NDREC* trans(uint32_t nr) { return e.PN.CREATE(nr, false); }
    NDREC* P(uint32_t nr) { return e.PN.SEARCH(nr, true); }
    NDREC* T(uint32_t nr) { return e.PN.SEARCH(nr, false); }
    void in(uint32_t p, uint32_t t, uint32_t m = 1) { e.PN.CNNCT(P(p), T(t), m); }
    void out(uint32_t t, uint32_t p, uint32_t m = 1) { e.PN.CNNCT(T(t), P(p), m); }
    void cond(uint32_t p, uint32_t t, uint32_t m = 1) { NBagINEXCL(p, m, true, T(t)->COND); }
    void signal(uint32_t from, uint32_t to) { StepInsert(from, T(to)->SIG); }

    // n unconnected copies of p -> t, place i and transition i in copy i.
    void copies(uint32_t n) {
        fresh();
        for (uint32_t i = 1; i <= n; ++i) {
            place(i, 1);
            trans(i);
            in(i, i);
        }
    }

    ScriptTerminal term;
    Engine e{term, Profile::Standalone};

private:
    std::filesystem::path old_, dir_;
};

} // namespace torv::test
