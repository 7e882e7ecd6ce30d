#include "engine/logic/CtlSymmetric.h"

#include <map>

#include "engine/firing/StateSpace.h"
#include "engine/net/PetriNet.h"

namespace torv {

namespace {

using Counts = std::map<uint32_t, uint32_t>; // place number -> how often a sum names it

uint32_t Image(const std::vector<uint32_t>& perm, uint32_t n) { return n < perm.size() ? perm[n] : n; }

// The places of a term (a sum of token counts, clock positions and constants).
bool Collect(const CTLNode* t, Counts& marks, Counts& clocks) {
    if (!t) return false;
    switch (t->NodeType) {
    case CTLNodeTypes::cconst:
        return true;
    case CTLNodeTypes::pvar:
        if (!t->PlacePtr) return false;
        ++(t->m_c ? marks : clocks)[t->PlacePtr->NR];
        return true;
    case CTLNodeTypes::add:
        return Collect(t->Operand1.get(), marks, clocks) && Collect(t->Operand2.get(), marks, clocks);
    default:
        return false;
    }
}

// A sum keeps its value under g when g maps the multiset of its places onto itself.
bool SumInvariant(const Counts& c, const std::vector<NodePermutation>& gens) {
    for (const NodePermutation& g : gens)
        for (const auto& [p, k] : c) {
            const auto it = c.find(Image(g.place, p));
            if (it == c.end() || it->second != k) return false;
        }
    return true;
}

bool TermInvariant(const CTLNode* t, const std::vector<NodePermutation>& gens) {
    Counts marks, clocks;
    return Collect(t, marks, clocks) && SumInvariant(marks, gens) && SumInvariant(clocks, gens);
}

bool TauInvariant(const TFNode* f, const std::vector<NodePermutation>& gens) {
    if (!f) return true;
    switch (f->NodeType) {
    case CTLNodeTypes::bconst:
        return true;
    case CTLNodeTypes::tvar:
        if (!f->TransitionPtr) return false;
        for (const NodePermutation& g : gens)
            if (Image(g.trans, f->TransitionPtr->NR) != f->TransitionPtr->NR) return false;
        return true;
    default:
        return TauInvariant(f->Operand1.get(), gens) && TauInvariant(f->Operand2.get(), gens);
    }
}

} // namespace

bool InvariantUnder(const CTLNode* f, const std::vector<NodePermutation>& gens) {
    if (!f) return true;
    switch (f->NodeType) {
    case CTLNodeTypes::bconst:
        return true;
    case CTLNodeTypes::cconst:
    case CTLNodeTypes::pvar:
    case CTLNodeTypes::add:
        return TermInvariant(f, gens); // a bare term holds when its value is not 0
    case CTLNodeTypes::cond: {
        const CTLNode* left = f->Operand1.get();
        const bool leftOk = left && left->NodeType == CTLNodeTypes::cond ? InvariantUnder(left, gens) : TermInvariant(left, gens);
        return leftOk && TermInvariant(f->Operand2.get(), gens);
    }
    case CTLNodeTypes::dpred:
    case CTLNodeTypes::tvar:
        return false;
    default: // connectives and path operators
        return TauInvariant(f->TransitionFormula.get(), gens) && InvariantUnder(f->Operand1.get(), gens) &&
               InvariantUnder(f->Operand2.get(), gens);
    }
}

} // namespace torv
