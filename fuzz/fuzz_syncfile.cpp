// The synchronisation-file reader on arbitrary input. Sets read without an empty one must come back
// unchanged when they are written and read again.
#include <cstdio>
#include <string>

#include "FilesFuzzSupport.h"
#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string net =
        torv::fuzz::Put("net.pnt", "P 4:s\n  1 1    , 1 2 3 4 5 6 7 8 9 10 <\n     11 12\n@\n@\n   20: x 0 v ;;\n@\n");
    torv::fuzz::Put("net.syn", data, size);
    torv::ScriptTerminal term;
    torv::Engine e(term, torv::Profile::Standalone);
    e.io.AutoFile = true;
    if (!torv::AutoREADNET(e, net, 9)) __builtin_trap();
    torv::SyncList sets;
    if (!torv::ReadSyncFile(e, sets) || e.io.InputIsFile()) __builtin_trap();
    for (const auto& s : sets)
        if (s.empty()) return 0;

    // Written under another name, through the prompt, which takes the proposal.
    const std::string out = torv::fuzz::Folder() + "/out.syn";
    std::remove(out.c_str());
    torv::ScriptTerminal term2("\n");
    torv::Engine w(term2, torv::Profile::Standalone);
    if (!torv::AutoREADNET(w, net, 9)) __builtin_trap();
    w.io.SetDefault(torv::fuzz::Folder() + "/out.pnt");
    torv::WriteSyncFile(w, sets);
    w.io.SetDefault(torv::fuzz::Folder() + "/out.pnt");
    w.io.AutoFile = true;
    torv::SyncList back;
    if (!torv::ReadSyncFile(w, back) || back != sets) __builtin_trap();
    return 0;
}
