/*
 * Maps each analysis command of the interpreter to one engine call, adding fixed extra arguments
 * so the command layer passes only the engine and its own parameters. Most entries hand back the
 * engine's success value unchanged. WritePNML also writes the engine's reason before failing.
 * Stubborn sets the stubborn request and clears it again when stubborn sets are not possible.
 */
#include "analyzer/Analyses.h"

#include "engine/Engine.h"
#include "engine/analyses/Invariants.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Symmetry.h"
#include "engine/analyses/components/Components.h"
#include "engine/files/NetFile.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/Stubborn.h"
#include "engine/logic/CtlCheck.h"
#include "engine/pnml/Pnml.h"

// Analyses that are not part of this build yet answer as failed, so their commands give their
// failure lines instead of a result nobody can vouch for.
namespace torv::cmd {

// A name that IsPnmlFile accepts goes to the PNML reader, which takes no kind; every other name
// goes to AutoREADNET together with `kind`.
bool ReadNet(Engine& e, const std::string& name, uint32_t kind) {
    return IsPnmlFile(name) ? AutoREADPNML(e, name) : AutoREADNET(e, name, kind);
}
bool WritePNML(Engine& e, const std::string& file) {
    std::string reason;
    if (torv::WritePNML(e, file, reason)) return true;
    // The reason goes to the engine's text output ahead of the interpreter's own failure line for
    // this command.
    e.io.WriteText("PNML not written: " + reason);
    e.io.WriteLn();
    return false;
}
void ReleaseNet(Engine& e) { e.ReleaseNet(); }
bool PreAnalyse(Engine& e) { return torv::PreAnalyse(e, false); }
void ReleasePreAnalyse(Engine& e) { torv::ReleasePreAnalyse(e); }
bool InitCTL(Engine& e) { return torv::InitCTL(e); }
bool ReleaseCTL(Engine& e) { return torv::ReleaseCTL(e); }
bool CheckCTL(Engine& e, const std::string& formula, bool proof, bool& result) {
    return AutoCheckCTL(e, formula, true, proof, result);
}
bool StateGraph(Engine& e) { return AutoSTATEGRAPH(e, true); }
bool StateGraphStopped(const Engine& e) { return e.stateSpace && e.stateSpace->stopped; }
void ReleaseStateGraph(Engine& e) { ReleaseSTATEGRAPH(e); }
bool WriteArcs(Engine& e) { return torv::WriteArcs(e); }
bool ComputeSCCs(Engine& e) { return AutoComputeSZK(e, true, true); }
void ReleaseSCCs(Engine& e) { ReturnSZK(e); }
bool Liveness(Engine& e) { return AutoLiveness(e); }
bool Symmetry(Engine& e) {
    // INITSYMS runs before every symmetry computation, and ReleaseSymmetry calls the same routine.
    INITSYMS(e);
    return AutoSYMMETRY(e, false, false);
}
void ReleaseSymmetry(Engine& e) { INITSYMS(e); }
bool Stubborn(Engine& e) {
    SetStubbornRequest(e, true);
    if (StubbornSetsPossible(e)) return true;
    SetStubbornRequest(e, false);
    return false;
}
void ReleaseStubborn(Engine& e) { SetStubbornRequest(e, false); }
bool Invariants(Engine& e, bool place, InvBase& base) {
    if (!AutoINVARIANTS(e, place, false, base)) return false;
    // The base is written only after AutoINVARIANTS succeeded; a failed computation outputs
    // nothing here.
    AutoOutputInv(e, place, 'T', base);
    return true;
}
void ReleaseInvariants(InvBase& base) { ReturnBase(base); }

} // namespace torv::cmd
