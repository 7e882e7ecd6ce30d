#pragma once
// The analyses that the command language reaches, one entry per command. Each returns whether it
// succeeded; the interpreter turns failures into its failure lines.
#include <cstdint>
#include <string>

namespace torv {

struct Engine;

namespace cmd {
bool ReadNet(Engine& e, const std::string& name, uint32_t kind);
void ReleaseNet(Engine& e);
bool PreAnalyse(Engine& e);
void ReleasePreAnalyse(Engine& e);
bool InitCTL(Engine& e);
bool ReleaseCTL(Engine& e);
bool CheckCTL(Engine& e, const std::string& formula, bool proof, bool& result);
bool StateGraph(Engine& e);
void ReleaseStateGraph(Engine& e);
bool WriteArcs(Engine& e);
bool ComputeSCCs(Engine& e);
void ReleaseSCCs(Engine& e);
bool Liveness(Engine& e);
bool Symmetry(Engine& e);
void ReleaseSymmetry(Engine& e);
bool Stubborn(Engine& e);
bool Invariants(Engine& e, bool place);
void ReleaseInvariants(Engine& e, bool place);
} // namespace cmd

} // namespace torv
