#pragma once
// A fresh engine in a temporary folder with its session report open, nets built through the net
// operations, and one call that checks a formula and returns what the check wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/engine/stategraph/Families.h"
#include "engine/Engine.h"
#include "engine/analyses/Properties.h"
#include "engine/firing/StateSpace.h"
#include "engine/logic/CtlCheck.h"

namespace torv::test {

class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-check-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.SetDefault("net.pnt");
        e.opts.FMOD = 'S'; // single steps unless a test says otherwise
        e.io.Notify = [this](NotifyInfoType w) {
            if (w == NotifyInfoType::setProp) props.push_back(e.io.NotifyInfo.card * 10 + (e.io.NotifyInfo.bool_ ? 1 : 0));
            if (w == NotifyInfoType::askStop && stopAfter && ++asks > stopAfter) e.io.NotifyInfo.bool_ = true;
        };
        e.io.StartSESSION();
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
        std::string out;
        for (char c : s.str())
            if (c != '\r') out += c;
        return out;
    }
    std::string session() { return readFile("SESSION.sna"); }

    // Net building: fresh() empties the net (and everything built on it), the others add to it.
    void fresh() {
        bench::NetBuilder b(e);
        e.TORVSTATE.didPreAnalysis = true;
    }
    void place(uint32_t nr, uint32_t tokens = 0) {
        e.PN.CREATE(nr, true)->MARK = tokens;
        e.TORVSTATE.hasNet = true;
    }
    void trans(uint32_t nr) { e.PN.CREATE(nr, false); }
    NDREC* P(uint32_t nr) { return e.PN.SEARCH(nr, true); }
    NDREC* T(uint32_t nr) { return e.PN.SEARCH(nr, false); }
    void in(uint32_t p, uint32_t t, uint32_t m = 1) { e.PN.CNNCT(P(p), T(t), m); }
    void out(uint32_t t, uint32_t p, uint32_t m = 1) { e.PN.CNNCT(T(t), P(p), m); }
    // Transition t moves the token of place a to place b (b = 0: it only consumes).
    void move(uint32_t t, uint32_t a, uint32_t b) {
        trans(t);
        in(a, t);
        if (b) out(t, b);
    }

    struct Run {
        bool ok = false;     // AutoCheckCTL's result: the check was decided
        bool result = false; // the formula's value
        std::string text;    // what the check wrote to the session report
        // The proof: from "Path: " to the verdict, or empty.
        std::string proof() const {
            const size_t p = text.find("Path: ");
            if (p == std::string::npos) return "";
            const size_t v = text.find("\n\n", p);
            return text.substr(p, v == std::string::npos ? std::string::npos : v + 1 - p);
        }
    };
    Run check(const std::string& formula, bool proof = true, bool total = true) {
        const size_t before = session().size();
        Run r;
        r.ok = AutoCheckCTL(e, formula, total, proof, r.result);
        r.text = session().substr(before);
        return r;
    }

    uint32_t states() { return Space(e).store.NumSt; }

    ScriptTerminal term;
    Engine e{term, Profile::Standalone};
    std::vector<uint32_t> props; // property * 10 + value, in announcement order
    int stopAfter = 0, asks = 0;

private:
    std::filesystem::path old_, dir_;
};

} // namespace torv::test
