#pragma once
// The analyses that the command language reaches, one entry per command. Each returns whether it
// succeeded; the interpreter turns failures into its failure lines.
#include <cstdint>
#include <string>

namespace torv {

struct Engine;
struct InvBase;

namespace cmd {
bool ReadNet(Engine& e, const std::string& name, uint32_t kind);
bool WritePNML(Engine& e, const std::string& file); // the loaded net as a PNML document
void ReleaseNet(Engine& e);
bool PreAnalyse(Engine& e);
void ReleasePreAnalyse(Engine& e);
bool InitCTL(Engine& e);
bool ReleaseCTL(Engine& e);
bool CheckCTL(Engine& e, const std::string& formula, bool proof, bool& result);
bool StateGraph(Engine& e);
bool StateGraphStopped(const Engine& e); // the last generation ended at a stop request
void ReleaseStateGraph(Engine& e);
bool WriteArcs(Engine& e);
bool ComputeSCCs(Engine& e);
void ReleaseSCCs(Engine& e);
bool Liveness(Engine& e);
bool Symmetry(Engine& e);
void ReleaseSymmetry(Engine& e);
bool Stubborn(Engine& e); // sets and, when not possible, clears the stubborn flags
void ReleaseStubborn(Engine& e);
// Computes the base into `base` and writes it to the session report.
bool Invariants(Engine& e, bool place, InvBase& base);
void ReleaseInvariants(InvBase& base);
} // namespace cmd

} // namespace torv
