// A net file with its arc-time file converted into a PNML document by an engine of its own. Part of
// the engine bundle, since it makes an engine.
#include <string>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"
#include "engine/pnml/Pnml.h"

namespace torv {

bool ExportPnml(const std::string& pntFile, const std::string& tmdFile, const std::string& pnmlFile,
                std::string& reason) {
    ScriptTerminal term;
    Engine e(term, Profile::Standalone);
    e.io.AutoFile = true;
    if (!AutoREADNET(e, pntFile, 9)) {
        reason = "could not read the net file " + pntFile + (term.out.empty() ? "" : ": " + term.out);
        return false;
    }
    if (!tmdFile.empty() && ReadWrite::FileExists(tmdFile)) {
        e.io.SetDefault(tmdFile);
        if (!ReadTimes(e)) {
            reason = "the arc-time file " + tmdFile + " is malformed";
            return false;
        }
    }
    return WritePNML(e, pnmlFile, reason);
}

} // namespace torv
