// The PNML reader on arbitrary input. A net that is read must come back unchanged, intervals
// included, when it is written as PNML and read again.
#include <cstdio>
#include <string>

#include "FilesFuzzSupport.h"
#include "engine/Engine.h"
#include "engine/pnml/Pnml.h"
#include "tests/engine/support/NetDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = torv::fuzz::Put("in.pnml", data, size);
    torv::ScriptTerminal term;
    torv::Engine e(term, torv::Profile::Standalone);
    (void)torv::IsPnmlFile(in);
    if (!torv::AutoREADPNML(e, in)) {
        if (e.TORVSTATE.hasNet || e.PN.NUMPL + e.PN.NUMTR != 0) __builtin_trap();
        return 0;
    }
    const std::string out = torv::fuzz::Folder() + "/out.pnml";
    std::string reason;
    if (!torv::WritePNML(e, out, reason)) __builtin_trap();
    torv::ScriptTerminal term2;
    torv::Engine back(term2, torv::Profile::Standalone);
    if (!torv::AutoREADPNML(back, out) || torv::test::NetDump(back) != torv::test::NetDump(e) ||
        torv::test::TimesDump(back) != torv::test::TimesDump(e))
        __builtin_trap();
    return 0;
}
