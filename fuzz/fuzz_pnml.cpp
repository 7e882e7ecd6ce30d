// The PNML reader on arbitrary input. A net that is read must come back unchanged, intervals
// included, when it is written as PNML and read again; a document parsed in pieces must be read, or
// refused, as the document parsed in one.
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
    const bool read = torv::AutoREADPNML(e, in, 0, nullptr);
    // Parsed in small pieces, the document gives the same answer, messages and net as in one.
    torv::ScriptTerminal termPieces;
    torv::Engine pieces(termPieces, torv::Profile::Standalone);
    if (torv::AutoREADPNML(pieces, in, 1 + (size ? data[size - 1] % 97 : 0), nullptr) != read ||
        termPieces.out != term.out || torv::test::NetDump(pieces) != torv::test::NetDump(e) ||
        torv::test::TimesDump(pieces) != torv::test::TimesDump(e))
        __builtin_trap();
    if (!read) {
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
