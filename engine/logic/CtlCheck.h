#pragma once
// The timed CTL model checker: decides whether a formula holds in the initial state of the loaded
// net, on the complete state graph or on a graph it builds on the fly and keeps between checks,
// and writes witnesses and counterexamples for the top-level operator into the session report.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/logic/CtlStateSet.h"

namespace torv {

struct Engine;

struct StateSpace;

// A graph the checker builds on the fly.
struct FlyGraph {
    StateSet Incomplete;         // states whose successors are not all computed yet
    std::vector<uint32_t> Depth; // by state number: 1 + the fewest steps found from state 1
};

// What the checker keeps from one check to the next (module TorvDCTL).
struct CtlCheckState {
    CtlCheckState();
    ~CtlCheckState();

    bool AssumeTotal = true; // a state without successors loops on itself; otherwise no decision
    bool WitExProof = true;  // write witnesses and counterexamples
    bool Auto = true;        // initialisation switches on automatic file naming
    bool NoSuc = false;      // a state without successors was met while AssumeTotal is FALSE
    bool dynamic = false;    // the graph is built on the fly
    bool KeinZaehler = false; // TRUE during a check: new states are counted without redrawing
    bool MemoryOut = false;  // memory ran out outside the state store during the last check
    bool DepthCut = false;   // the last check needed the successors of a state beyond the maximal depth
    FlyGraph fly;            // the graph built on the fly in the engine's state space
    // The checker's own unreduced graph, built on the fly, for formulas that the generated graph
    // cannot decide (it is incomplete, or reduced in a way that does not keep the formula's value);
    // kept until ReleaseCTL or the next generated graph.
    std::unique_ptr<StateSpace> own;
    FlyGraph ownFly;
    uint32_t ownGeneration = 0; // the generated graph it was made beside
    struct ColEntry {
        uint32_t ENR = 0; // the coloured transition
        uint32_t COL = 0; // the colour's index, from 1
    };
    std::vector<ColEntry> ColNr; // coloured nets: by transition number of the unfolded net
};

// The engine's checker state, created on first use.
CtlCheckState& CheckState(Engine& e);

// Prepares the checker: on the generated graph when one exists, otherwise on the graph built on the
// fly (created with its initial state on first use and kept until ReleaseCTL). FALSE when no net is
// loaded, the pre-analysis has not run, firing cannot be initialised or memory runs out. A formula
// that the generated graph cannot decide (it is incomplete or reduced) is checked on the checker's
// own unreduced graph instead; graphs built on the fly are never reduced and stop at the maximal
// depth: a check that needs the successors of a deeper state ends without a decision.
bool InitCTL(Engine& e);

// Forgets the graph built on the fly and the firing data (always TRUE). A graph that a check has
// completed belongs to the state graph from then on and is released with it.
bool ReleaseCTL(Engine& e);

// Checks one formula in the initial state: Total becomes AssumeTotal, proof WitExProof; result gets
// the truth value. FALSE when the checker could not start, the formula has errors, the check was
// stopped, memory ran out, the maximal depth was reached or a state without successors left the
// check undecided.
bool AutoCheckCTL(Engine& e, const std::string& formula, bool Total, bool proof, bool& result);

} // namespace torv
