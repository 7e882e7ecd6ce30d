#pragma once
// An engine with a small net and its session report in a fresh temporary folder, for parsing
// formulas and reading back what the parse wrote.
//
// The net: places 1 "one", 2 "two", 7 "seven"; transitions 1 "one", 2 "two", 3 "three"; without
// time unless a test sets it. coloured() folds it into one coloured place and one coloured transition.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/logic/CtlParser.h"
#include "engine/logic/CtlWriter.h"

namespace torv::test {

class CtlFixture : public ::testing::Test {
protected:
    CtlFixture() : e(term, Profile::Standalone) {}

    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-ctl-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        e.io.AutoFile = true;
        e.io.StartSESSION();
        node(true, 1, "one");
        node(true, 2, "two");
        node(true, 7, "seven");
        node(false, 1, "one");
        node(false, 2, "two");
        node(false, 3, "three");
        e.TORVSTATE.hasNet = true;
    }
    void TearDown() override {
        e.io.CloseAll();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    NDREC* node(bool place, uint32_t nr, const std::string& name) {
        NDREC* n = e.PN.CREATE(nr, place);
        n->NAME = PadName(name);
        return n;
    }

    // Makes the net coloured: place 10 "lamp" with the colours red (place 1), green (place 2) and
    // blue (place 7); transition 20 "switch" with the colours on (transition 1) and off (2).
    void coloured() {
        e.opts.TOKTYP = 'C';
        fold(true, 10, "lamp", {1, 2, 7});
        fold(false, 20, "switch", {1, 2});
        e.PN.SEARCH(1, true)->NAME = PadName("red");
        e.PN.SEARCH(2, true)->NAME = PadName("green");
        e.PN.SEARCH(7, true)->NAME = PadName("blue");
        e.PN.SEARCH(1, false)->NAME = PadName("on");
        e.PN.SEARCH(2, false)->NAME = PadName("off");
    }
    void fold(bool place, uint32_t nr, const std::string& name, std::vector<uint32_t> sons) {
        auto cn = COLNET::NEWCND(nr, static_cast<uint32_t>(sons.size()));
        cn->NAME = PadName(name);
        for (size_t i = 0; i < sons.size(); ++i) {
            cn->SONS[i] = e.PN.SEARCH(sons[i], place);
            cn->SONS[i]->FATHER = cn.get();
        }
        e.CPN.INCLUDCND(place, std::move(cn));
    }

    // The session report so far, after its first line, with LF line ends.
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

    // Parses f; `written` gets what the parse wrote to the session report.
    std::unique_ptr<CTLNode> parse(const std::string& f) {
        const size_t before = report().size();
        std::unique_ptr<CTLNode> root;
        ParseFormula(e, f, root);
        written = report().substr(before);
        return root;
    }

    // The canonical form of f, or the error listing when f does not parse.
    std::string canonical(const std::string& f) {
        auto root = parse(f);
        return root ? CtlText(e, root.get()) : "errors:\n" + written;
    }

    static void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

    ScriptTerminal term;
    Engine e;
    std::string written;

private:
    std::filesystem::path old_, dir_;
};

} // namespace torv::test
