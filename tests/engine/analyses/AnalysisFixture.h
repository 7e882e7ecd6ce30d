#pragma once
// An engine with its session report in a fresh temporary folder, a front end that records the
// property announcements and turns them into result lines, and helpers to build small nets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/Engine.h"

namespace torv::test {

class AnalysisFixture : public ::testing::Test {
protected:
    explicit AnalysisFixture(Profile profile = Profile::Standalone) : e(term, profile) {}

    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-anal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.Notify = [this](NotifyInfoType what) {
            if (what != NotifyInfoType::setProp) return;
            const uint32_t nr = e.io.NotifyInfo.card;
            const bool value = e.io.NotifyInfo.bool_;
            announced.emplace_back(nr, value ? 'Y' : 'N');
            const char* label = nullptr;
            switch (nr) {
            case 9: label = "bound="; break;
            case 11: label = "revers="; break;
            case 12: label = "dead_states="; break;
            case 14: label = "dead_trans="; break;
            case 15: label = "conflicts="; break;
            case 16: label = "live="; break;
            default: break;
            }
            if (label) results.push_back(std::string(label) + (value ? "true" : "false"));
        };
        e.io.StartSESSION();
    }
    void TearDown() override {
        e.io.CloseAll();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    // What the session report holds so far, after its first line, with LF line ends (every line is
    // flushed as it is ended).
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

    NDREC* place(uint32_t nr, uint32_t mark = 0) {
        NDREC* p = e.PN.CREATE(nr, true);
        p->MARK = mark;
        e.TORVSTATE.hasNet = true;
        return p;
    }
    NDREC* trans(uint32_t nr) {
        e.TORVSTATE.hasNet = true;
        return e.PN.CREATE(nr, false);
    }
    void arc(NDREC* a, NDREC* b, uint32_t m = 1) { e.PN.CNNCT(a, b, m); }

    ScriptTerminal term;
    Engine e;
    std::vector<std::pair<uint32_t, char>> announced;
    std::vector<std::string> results;

private:
    std::filesystem::path old_, dir_;
};

using Announcements = std::vector<std::pair<uint32_t, char>>;

} // namespace torv::test
