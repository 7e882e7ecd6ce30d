#pragma once
// An engine with its session report in a fresh temporary folder, a front end that records the
// property announcements and turns them into result lines, and helpers to build small nets.
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/support/EngineFixture.h"

namespace torv::test {

class AnalysisFixture : public EngineFixture {
protected:
    explicit AnalysisFixture(Profile profile = Profile::Standalone) : EngineFixture("torv-anal-", profile) {}

    void SetUp() override {
        EngineFixture::SetUp();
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

    std::vector<std::pair<uint32_t, char>> announced;
    std::vector<std::string> results;
};

using Announcements = std::vector<std::pair<uint32_t, char>>;

} // namespace torv::test
