#pragma once
// A fresh engine on a script terminal, run in a temporary folder of its own, with readers for the
// session report and the net operations of NetOps.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "tests/engine/support/NetOps.h"
#include "tests/engine/support/TempDir.h"

namespace torv::test {

class EngineFixture : public ::testing::Test, public NetOps {
protected:
    // prefix names the temporary folders of the fixture.
    explicit EngineFixture(std::string prefix, Profile profile = Profile::Standalone)
        : e(term, profile), prefix_(std::move(prefix)) {}

    // Files are opened on demand, as in every run; a fixture adds its default name, its front end
    // and the session report after this.
    void SetUp() override {
        folder_.enter(prefix_);
        e.io.AutoFile = true;
    }
    void TearDown() override {
        e.io.CloseAll();
        folder_.leave();
    }
    Engine& netEngine() override { return e; }

    static void writeFile(const std::string& name, const std::string& text) { WriteFile(name, text); }
    static std::string readFile(const std::string& name) { return ReadFile(name); }
    static std::string readText(const std::string& name) { return ReadText(name); }

    // The whole session report so far, with LF line ends (every line is flushed as it is ended).
    std::string session() { return ReadText("SESSION.sna"); }
    // The session report after its first line.
    std::string report() {
        std::string r = session();
        const std::string head = "Torv session report:\n";
        if (r.rfind(head, 0) == 0) r.erase(0, head.size());
        return r;
    }

    ScriptTerminal term;
    Engine e;

private:
    TempFolder folder_;
    std::string prefix_;
};

} // namespace torv::test
