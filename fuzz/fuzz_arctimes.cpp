// The arc-time reader on arbitrary input: as a file found by automatic naming (even first byte), or
// as the keystrokes of the name prompt and the interactive entry (odd first byte). Whatever intervals
// were read must come back unchanged when they are written and read again.
#include <cstdio>
#include <string>

#include "FilesFuzzSupport.h"
#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string net = torv::fuzz::Put(
        "net.pnt", "P 1:t\n  1 1    3 , 1 2\n  2 0    1 , 1 3\n  3 0    2\n@\n    1: a  2\n@\n    3: c 0 v 1:1 ; 2;\n@\n");
    const std::string tmd = torv::fuzz::Folder() + "/net.tmd";
    const bool keys = data[0] & 1;
    std::string typed;
    if (keys) {
        std::remove(tmd.c_str());
        // Names typed at the prompts stay inside the private folder.
        for (size_t i = 1; i < size; ++i) typed += data[i] == '/' ? '_' : static_cast<char>(data[i]);
    } else {
        torv::fuzz::Put("net.tmd", data + 1, size - 1);
    }
    torv::ScriptTerminal term(typed);
    torv::Engine e(term, torv::Profile::Standalone);
    e.io.AutoFile = !keys;
    // The net by its name in the current folder: the name prompts propose names derived from it, and
    // blanks typed there copy the proposal's characters, which must hold no "/" either.
    if (!torv::AutoREADNET(e, keys ? "net.pnt" : net, 9)) __builtin_trap();
    torv::ReadTimes(e);
    if (e.io.InputIsFile()) __builtin_trap();

    // Written under another name, through the prompt, which takes the proposal.
    const std::string out = torv::fuzz::Folder() + "/out.tmd";
    std::remove(out.c_str());
    torv::ScriptTerminal termW("\n");
    torv::Engine w(termW, torv::Profile::Standalone);
    if (!torv::AutoREADNET(w, net, 9)) __builtin_trap();
    w.ArcTim = e.ArcTim;
    w.io.SetDefault(torv::fuzz::Folder() + "/out.pnt");
    torv::WriteTimes(w);
    torv::ScriptTerminal term2;
    torv::Engine back(term2, torv::Profile::Standalone);
    back.io.AutoFile = true;
    if (!torv::AutoREADNET(back, net, 9)) __builtin_trap();
    back.io.SetDefault(torv::fuzz::Folder() + "/out.pnt");
    torv::ReadTimes(back);
    e.PN.forEachPlace([&](const torv::NDREC* p) {
        const auto* a = e.ArcTim.records(p->NR);
        const auto* b = back.ArcTim.records(p->NR);
        if (!a || !b || a->size() != b->size()) __builtin_trap();
        for (size_t i = 0; i < a->size(); ++i)
            if ((*a)[i].trs != (*b)[i].trs || (*a)[i].eft != (*b)[i].eft || (*a)[i].lft != (*b)[i].lft)
                __builtin_trap();
    });
    return 0;
}
