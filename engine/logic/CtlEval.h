#pragma once
// The evaluation of one formula tree, state by state: Satis with the results recorded per
// subformula, the atomic propositions, and one depth-first search per path operator. The searches
// keep their path on an explicit stack, so paths of millions of states need no call stack; only
// nested operators recurse, as deep as the formula is high.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/logic/CtlGraph.h"
#include "engine/logic/CtlStateSet.h"
#include "engine/logic/CtlTree.h"

namespace torv {

struct Engine;
struct CtlCheckState;

// One entry of a search's path: the state it went on from, the successor it went on to, the arc
// between them and the time at which that arc's step fires, counted from the search's start state.
struct stackel {
    uint32_t state;
    uint32_t succst;
    uint32_t Anum;
    uint64_t Del;
};
using PathStack = std::vector<stackel>;

class CtlEval {
public:
    CtlEval(Engine& e, CtlGraph& g, CtlCheckState& cs, bool& Done);

    // The value of f in state s; FALSE also when the check was stopped or could not be decided
    // (Done is then clear).
    bool Satis(uint32_t s, const CTLNode* f);

private:
    // Recorded results of one subformula.
    struct CheckR {
        StateSet Checked, TrueSet;
    };
    // What the search running for one path node marks on states: on its path, visited.
    struct Marks {
        std::vector<uint8_t> flag;
        std::vector<uint32_t> touched;
    };
    class Walk;
    struct Decision;
    struct PolicyBase;
    // The walk every path search shares, with the operator's policy (CtlWalk.h).
    template <class P>
    bool Search(uint32_t s0, const CTLNode* f, P&& p);

    void CheckData(uint32_t s, const CTLNode* f, bool& chkd, bool& sat) const;
    void UpDate(uint32_t s, const CTLNode* f, bool sat);
    bool SatPredicate(const CTLNode* f);
    bool SatCond(const CTLNode* f);
    uint64_t GetTermVal(const CTLNode* f);
    Marks& MarksOf(const CTLNode* f);
    // A state without successors met while AssumeTotal is FALSE: no decision.
    bool Undecided();
    bool Proofs(const CTLNode* f) const;

    bool SatEX(uint32_t s, const CTLNode* f);
    bool SatAX(uint32_t s, const CTLNode* f);
    bool SatEXlh(uint32_t s, const CTLNode* f);
    bool SatAXlh(uint32_t s, const CTLNode* f);
    bool SatEF(uint32_t s, const CTLNode* f);
    bool SatEG(uint32_t s, const CTLNode* f);
    bool SatEU(uint32_t s, const CTLNode* f);
    bool SatEB(uint32_t s, const CTLNode* f);
    bool SatAF(uint32_t s, const CTLNode* f);
    bool SatAG(uint32_t s, const CTLNode* f);
    bool SatAU(uint32_t s, const CTLNode* f);
    bool SatAB(uint32_t s, const CTLNode* f);
    bool SatEFlh(uint32_t s, const CTLNode* f);
    bool SatEUlh(uint32_t s, const CTLNode* f);
    bool SatAFlh(uint32_t s, const CTLNode* f);
    bool SatAUlh(uint32_t s, const CTLNode* f);
    // The searches of E[phi1 U phi2] and A[phi1 U phi2], with and without time window; without
    // phi1 (TRUE) they are those of EF phi2 and AF phi2.
    bool SatEUntil(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2);
    bool SatAUntil(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2);
    bool SatEUntilLH(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2);
    bool SatAUntilLH(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2);

    Engine& e_;
    CtlGraph& g_;
    CtlCheckState& cs_;
    bool& Done_;
    std::vector<CheckR> Data_;  // by the subformula's Nr
    std::vector<std::unique_ptr<Marks>> marks_; // by the path node's Nr; held by running searches
};

} // namespace torv
