#pragma once
// An engine with a small net and its session report in a fresh temporary folder, for parsing
// formulas and reading back what the parse wrote.
//
// The net: places 1 "one", 2 "two", 7 "seven"; transitions 1 "one", 2 "two", 3 "three"; without
// time unless a test sets it. coloured() folds it into one coloured place and one coloured transition.
#include <memory>
#include <string>
#include <vector>

#include "engine/logic/CtlParser.h"
#include "engine/logic/CtlWriter.h"
#include "tests/engine/support/EngineFixture.h"

namespace torv::test {

class CtlFixture : public EngineFixture {
protected:
    CtlFixture() : EngineFixture("torv-ctl-") {}

    void SetUp() override {
        EngineFixture::SetUp();
        e.io.StartSESSION();
        node(true, 1, "one");
        node(true, 2, "two");
        node(true, 7, "seven");
        node(false, 1, "one");
        node(false, 2, "two");
        node(false, 3, "three");
        e.TORVSTATE.hasNet = true;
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

    std::string written;
};

} // namespace torv::test
