#pragma once
// Everything the firing rule and the state graph keep for one engine: the state store, the firing
// rule working on it, the generator's results and the hooks through which later analyses
// (symmetries, stubborn sets, components) join in.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/firing/BlockVec.h"
#include "engine/firing/Firing.h"
#include "engine/firing/StateStore.h"
#include "engine/logic/Predicates.h"
#include "engine/net/Sets.h"

namespace torv {

struct Engine;

// One symmetry of the net: the image of every place and of every transition, by number (numbers
// beyond the vectors are fixed).
struct NodePermutation {
    std::vector<uint32_t> place, trans;
};

struct GraphHooks {
    // Symmetric reduction: the stored state equivalent to the current one (marking and clocks in
    // the firing rule's arrays), or 0 when none is stored.
    std::function<uint32_t(Engine&)> SymSearch;
    // Of the transitions that never fired, those without a fired symmetric equivalent.
    std::function<PTREC(Engine&, const PTREC& notFired, const PTREC& fired)> WithoutFiredEquivalent;
    std::function<bool(Engine&)> SymmetriesExact;
    std::function<void(Engine&)> ResetSymmetries;
    // Generators of the symmetries that the lookup walks (every symmetry it uses is a product of them).
    std::function<std::vector<NodePermutation>(Engine&)> SymmetryGenerators;
    std::function<void(Engine&)> ReleaseStubborn;
    std::function<void(Engine&)> ReleaseComponents;
    // Tests only: replaces the generator's covering test. It gets the states of the generation path
    // (the stack, bottom first) and the new state, whose marking the firing rule's arrays hold, and
    // records a covering in coverNew, coverOld and coverPlaces as the generator's own test does.
    std::function<bool(Engine&, const std::vector<uint32_t>& path, uint32_t newState)> WeakBoundReference;
};

struct StateSpace {
    explicit StateSpace(Engine& e);

    MemBudget budget;
    StateStore store;
    TorvFire fire;
    GraphHooks hooks;

    // The generator's results (module TorvRG).
    bool total = false;  // complete, and neither dead nor bad states
    bool warnen = false; // a reduction was used, or the graph was cut or memory ran out
    bool cut = false;    // stopped, depth-limited or a bad state was reached
    bool stopped = false; // the generation ended at a stop request (the graph is cut)
    bool covered = false;
    uint32_t coverNew = 0, coverOld = 0;
    PTREC coverPlaces;
    PTREC BadSt;
    PTREC Fired;
    uint32_t EqSt = 0;
    uint32_t PBR = 0;
    bool SZKTst = false;
    // SetFurtherAnalysis: what the component and liveness analyses may rely on.
    bool couldSCCs = false;
    bool couldLive = false;
    bool builtWithStubborn = false;
    // The graph was built with the symmetric lookup: a state stands for all its symmetric images.
    // symGenerators are the generators of the symmetries the lookup used (none: only the identity).
    bool builtWithSymmetry = false;
    std::vector<NodePermutation> symGenerators;
    uint32_t generation = 0; // counts the graphs generated on this state space
    Predicate badPred; // the bad-state predicate while a graph is generated
};

// The engine's state space, created on first use.
StateSpace& Space(Engine& e);

} // namespace torv
