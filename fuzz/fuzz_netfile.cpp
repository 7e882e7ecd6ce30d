// The net file reader on arbitrary input, both token types. A net that is read must come back
// unchanged when it is written in the canonical layout and read again.
#include <cstdio>
#include <string>

#include "FilesFuzzSupport.h"
#include "engine/Engine.h"
#include "engine/files/NetFile.h"

namespace {

// Everything of the place/transition net that the file carries.
std::string Dump(torv::Engine& e) {
    std::string s = std::to_string(e.PN.NETNR) + e.PN.NETNAME + "\n";
    auto bag = [&](const torv::NBagRec& b) {
        for (const auto& x : b) s += " " + std::to_string(x.PL) + ":" + std::to_string(x.MLT);
    };
    for (bool place : {true, false})
        e.PN.forEachNode(place, [&](const torv::NDREC* n) {
            s += std::to_string(n->NR) + n->NAME + std::to_string(n->MARK) + "/" + std::to_string(n->Clock) + "/" +
                 std::to_string(n->PRIO) + (n->GRDY ? "g" : "") + (n->KONJ ? "&" : "");
            bag(n->PRED);
            s += " >";
            bag(n->SUCC);
            s += " c";
            bag(n->COND);
            for (uint32_t t : n->SIG) s += " s" + std::to_string(t);
            s += "\n";
        });
    return s;
}

} // namespace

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
    if (!torv::AutoREADNET(back, out, kind) || Dump(back) != Dump(e)) __builtin_trap();
    return 0;
}
