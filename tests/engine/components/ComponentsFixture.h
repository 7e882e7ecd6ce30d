#pragma once
// An engine in a fresh temporary folder with its session report open, a front end that records the
// property announcements, nets built through the net operations, and the steps from a net to its
// terminal components: pre-analysis, state graph, then the analysis under test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/engine/stategraph/Families.h"
#include "engine/Engine.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/analyses/components/Components.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

namespace torv::test {

class ComponentsFixture : public ::testing::Test {
protected:
    explicit ComponentsFixture(Profile profile = Profile::Standalone) : e(term, profile) {}

    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-comp-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.SetDefault("net.pnt");
        e.io.Notify = [this](NotifyInfoType w) {
            if (w == NotifyInfoType::setProp) announced.emplace_back(e.io.NotifyInfo.card, e.io.NotifyInfo.bool_ ? 'Y' : 'N');
            if (w == NotifyInfoType::askStop && stopAtAsk && ++asks >= stopAtAsk) e.io.NotifyInfo.bool_ = true;
        };
        e.io.StartSESSION();
    }
    void TearDown() override {
        e.io.CloseAll();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    static void writeFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    std::string session() {
        std::ifstream f("SESSION.sna", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string out;
        for (char c : s.str())
            if (c != '\r') out += c;
        return out;
    }

    // Pre-analysis and state graph; afterwards report() and console() start empty.
    void graph() {
        ASSERT_TRUE(PreAnalyse(e, false));
        ASSERT_TRUE(AutoSTATEGRAPH(e, true));
        mark();
    }
    void mark() {
        mark_ = session().size();
        term.out.clear();
        announced.clear();
    }
    std::string report() { return session().substr(mark_); }
    std::string console() const { return term.out; }
    const std::vector<scc>& list() { return Graf(e).sccList; }
    std::vector<std::pair<uint32_t, uint32_t>> intervals() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const scc& c : list()) out.emplace_back(c.Min, c.Max);
        return out;
    }

    // Nets. Every transition here has one input and one output arc unless said otherwise.
    void arcs(bench::NetBuilder& b, std::initializer_list<std::array<uint32_t, 3>> trs) {
        for (const auto& [t, from, to] : trs) {
            b.trans(t);
            b.in(from, t);
            b.out(t, to);
        }
    }
    // a(1) --t1--> b(2) --t2--> c(3) --t3--> b; t4 puts the token back on a. One token on a: state 1
    // is left for good, the terminal component is {b, c}, and t1 and t4 fire only outside it.
    void transient() {
        bench::NetBuilder b(e);
        b.place(1, 1);
        b.place(2);
        b.place(3);
        arcs(b, {{{1, 1, 2}}, {{2, 2, 3}}, {{3, 3, 2}}, {{4, 1, 1}}});
    }

    ScriptTerminal term;
    Engine e;
    std::vector<std::pair<uint32_t, char>> announced;
    int stopAtAsk = 0, asks = 0;

private:
    std::filesystem::path old_, dir_;
    size_t mark_ = 0;
};

} // namespace torv::test
