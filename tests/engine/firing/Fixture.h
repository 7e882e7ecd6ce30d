#pragma once
// A fresh engine in a temporary folder, nets built through the net operations, and readers for the
// session report and the files a run writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/engine/stategraph/Families.h"
#include "engine/Engine.h"
#include "engine/firing/StateSpace.h"

namespace torv::test {

class FiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-fire-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.SetDefault("net.pnt");
    }
    void TearDown() override {
        e.io.CloseAll();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    static void writeFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    static std::string readFile(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string t = s.str(), out;
        for (char c : t)
            if (c != '\r') out += c;
        return out;
    }
    void openSession() { e.io.StartSESSION(); }
    std::string session() { return readFile("SESSION.sna"); }

    // Net building: fresh() empties the net, the others add to it.
    void fresh() { bench::NetBuilder b(e); }
    void place(uint32_t nr, uint32_t tokens = 0, uint32_t clock = 0) {
        NDREC* p = e.PN.CREATE(nr, true);
        p->MARK = tokens;
        p->Clock = clock;
        e.TORVSTATE.hasNet = true;
    }
    NDREC* trans(uint32_t nr) { return e.PN.CREATE(nr, false); }
    NDREC* P(uint32_t nr) { return e.PN.SEARCH(nr, true); }
    NDREC* T(uint32_t nr) { return e.PN.SEARCH(nr, false); }
    void in(uint32_t p, uint32_t t, uint32_t m = 1) { e.PN.CNNCT(P(p), T(t), m); }
    void out(uint32_t t, uint32_t p, uint32_t m = 1) { e.PN.CNNCT(T(t), P(p), m); }
    void cond(uint32_t p, uint32_t t, uint32_t m = 1) { NBagINEXCL(p, m, true, T(t)->COND); }
    void signal(uint32_t from, uint32_t to) { StepInsert(from, T(to)->SIG); }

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

    ScriptTerminal term;
    Engine e{term, Profile::Standalone};

private:
    std::filesystem::path old_, dir_;
};

using Steps = std::vector<std::vector<uint32_t>>;

} // namespace torv::test
