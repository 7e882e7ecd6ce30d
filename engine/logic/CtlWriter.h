#pragma once
// The canonical printed form of formulas, used in the parse report, in traces and in proofs.
// Parsing the canonical form of a tree gives a tree with the same canonical form.
#include <string>

#include "engine/logic/CtlTree.h"

namespace torv {

// The canonical form of f ("NIL" for none); time windows appear only when the net has time.
std::string CtlText(const Engine& e, const CTLNode* f);
// The canonical form of a transition formula.
std::string TFText(const Engine& e, const TFNode* f);

// Writes the canonical form of f to the session output, without a line end.
void WRITECTL(Engine& e, const CTLNode* f);

} // namespace torv
