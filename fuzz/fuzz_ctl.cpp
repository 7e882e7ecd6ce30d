// Parses arbitrary text as a formula against a small timed net and a small coloured net. Whatever
// parses must print a canonical form that parses again to the same canonical form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/logic/CtlParser.h"
#include "engine/logic/CtlWriter.h"

namespace {

// Two engines share one ScriptTerminal, so whatever either one prints lands in the same buffer.
// The target builds them once as a static and reuses them for every input.
struct Nets {
    torv::ScriptTerminal term;
    torv::Engine timed{term, torv::Profile::Standalone};
    torv::Engine coloured{term, torv::Profile::InProcess};

    static void Name(torv::NDREC* n, const char* name) { n->NAME = torv::PadName(name); }

    // Both engines get the same nodes: 1, 2 and 7 created with true and 1 and 2 created with
    // false, named so that the same names exist in both kinds. hasNet is set on each so that both
    // count as having a net.
    Nets() {
        timed.opts.TIMED = true;
        for (torv::Engine* e : {&timed, &coloured}) {
            Name(e->PN.CREATE(1, true), "one");
            Name(e->PN.CREATE(2, true), "two");
            Name(e->PN.CREATE(7, true), "seven");
            Name(e->PN.CREATE(1, false), "one");
            Name(e->PN.CREATE(2, false), "two");
            e->TORVSTATE.hasNet = true;
        }
        // Only the coloured engine gets coloured tokens and two conditions: "lamp" over the three
        // true-created nodes and "switch" over the two false-created ones.
        coloured.opts.TOKTYP = 'C';
        auto lamp = torv::COLNET::NEWCND(10, 3);
        lamp->NAME = torv::PadName("lamp");
        lamp->SONS = {coloured.PN.SEARCH(1, true), coloured.PN.SEARCH(2, true), coloured.PN.SEARCH(7, true)};
        coloured.CPN.INCLUDCND(true, std::move(lamp));
        auto sw = torv::COLNET::NEWCND(20, 2);
        sw->NAME = torv::PadName("switch");
        sw->SONS = {coloured.PN.SEARCH(1, false), coloured.PN.SEARCH(2, false)};
        coloured.CPN.INCLUDCND(false, std::move(sw));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Nets nets;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (torv::Engine* e : {&nets.timed, &nets.coloured}) {
        std::unique_ptr<torv::CTLNode> root;
        // The result must agree with whether a tree was built, and a root must have Nr 0. The
        // canonical text must parse again and print the same text, so printing is stable after one
        // round.
        const bool ok = torv::ParseFormula(*e, text, root);
        if (ok != static_cast<bool>(root)) std::abort();
        if (root) {
            if (root->Nr != 0) std::abort();
            const std::string canon = torv::CtlText(*e, root.get());
            std::unique_ptr<torv::CTLNode> again;
            if (!torv::ParseFormula(*e, canon, again)) std::abort();
            if (torv::CtlText(*e, again.get()) != canon) std::abort();
        }
        // The shared output is cleared after each engine, so it does not grow from one input to
        // the next.
        nets.term.out.clear();
    }
    return 0;
}
