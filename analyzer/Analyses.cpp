#include "analyzer/Analyses.h"

#include "engine/Engine.h"

// Analyses that are not part of this build answer as failed, so every command gives its failure
// line instead of a result it cannot vouch for.
namespace torv::cmd {

bool ReadNet(Engine&, const std::string&, uint32_t) { return false; }
void ReleaseNet(Engine& e) { e.ReleaseNet(); }
bool PreAnalyse(Engine&) { return false; }
void ReleasePreAnalyse(Engine&) {}
bool InitCTL(Engine&) { return false; }
bool ReleaseCTL(Engine&) { return false; }
bool CheckCTL(Engine&, const std::string&, bool, bool&) { return false; }
bool StateGraph(Engine&) { return false; }
void ReleaseStateGraph(Engine&) {}
bool WriteArcs(Engine&) { return false; }
bool ComputeSCCs(Engine&) { return false; }
void ReleaseSCCs(Engine&) {}
bool Liveness(Engine&) { return false; }
bool Symmetry(Engine&) { return false; }
void ReleaseSymmetry(Engine&) {}
bool Stubborn(Engine&) { return false; }
bool Invariants(Engine&, bool) { return false; }
void ReleaseInvariants(Engine&, bool) {}

} // namespace torv::cmd
