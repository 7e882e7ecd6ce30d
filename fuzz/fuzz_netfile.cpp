// The net file reader on arbitrary input, both token types. A net that is read must come back
// unchanged when it is written in the canonical layout and read again.
#include <cstdio>
#include <string>

#include "FilesFuzzSupport.h"
#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "tests/engine/support/NetDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool coloured = data[0] & 1;
    const char* ext = coloured ? "cnt" : "pnt";
    const std::string in = torv::fuzz::Put(std::string("in.") + ext, data + 1, size - 1);
    torv::ScriptTerminal term;
    torv::Engine e(term, torv::Profile::Standalone);
    e.opts.TOKTYP = coloured ? 'C' : 'B';
    const uint32_t kind = coloured ? 20 : 9;
    if (!torv::AutoREADNET(e, in, kind)) return 0;

    const std::string out = torv::fuzz::Folder() + std::string("/out.") + ext;
    std::remove(out.c_str());
    e.io.SetDefault(out);
    if (!torv::SaveNet(e, kind + 100)) __builtin_trap();
    torv::ScriptTerminal term2;
    torv::Engine back(term2, torv::Profile::Standalone);
    back.opts.TOKTYP = e.opts.TOKTYP;
    if (!torv::AutoREADNET(back, out, kind) || torv::test::NetDump(back) != torv::test::NetDump(e)) __builtin_trap();
    return 0;
}
