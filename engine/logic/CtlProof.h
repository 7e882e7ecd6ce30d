#pragma once
// Witnesses and counterexamples: the texts that justify the decision of the top-level path
// operator, written into the session output between the echo of the formula and the verdict.
// Nothing is written for an operator below the top level.
#include <cstdint>
#include <string>

#include "engine/logic/CtlEval.h"

namespace torv {

struct Engine;
class CtlGraph;

// Path proof: one line per path entry, then the last arc from s to Suc; infinite when the path ends
// in a loop or in the self-loop of Suc.
void WriteProof(Engine& e, const CtlGraph& g, const PathStack& Path, uint32_t s, uint32_t Suc, uint32_t arc,
                const CTLNode* f, bool sat, bool finite);
// Successor proof of EX and AX; Suc 0 is the self-loop of a state without a usable successor.
void WriteXProof(Engine& e, const CtlGraph& g, uint32_t s, uint32_t Suc, uint32_t arc, const CTLNode* f);
// Single-state proof: s alone, or its self-loop when infinite.
void WriteEmptyProof(Engine& e, const CtlGraph& g, uint32_t s, const CTLNode* f, bool sat, bool finite);

// WriteArcInf: "time:" in a net with time, then the step's transitions in braces.
std::string ArcInfText(Engine& e, const StateStore& st, uint32_t arc, uint64_t time);

} // namespace torv
