#pragma once
// The timed CTL model checker: decides whether a formula holds in the initial state of the loaded
// net, on the complete state graph or on a graph it builds on the fly and keeps between checks,
// and writes witnesses and counterexamples for the top-level operator into the session report.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/logic/CtlStateSet.h"

namespace torv {

struct Engine;

// What the checker keeps from one check to the next (module TorvDCTL).
struct CtlCheckState {
    bool AssumeTotal = true; // a state without successors loops on itself; otherwise no decision
    bool WitExProof = true;  // write witnesses and counterexamples
    bool Auto = true;        // initialisation switches on automatic file naming
    bool NoSuc = false;      // a state without successors was met while AssumeTotal is FALSE
    bool dynamic = false;    // the graph is built on the fly
    bool KeinZaehler = false; // TRUE during a check: new states are counted without redrawing
    bool MemoryOut = false;  // memory ran out outside the state store during the last check
    StateSet Incomplete;     // states whose successors are not all computed yet
    struct ColEntry {
        uint32_t ENR = 0; // the coloured transition
        uint32_t COL = 0; // the colour's index, from 1
    };
    std::vector<ColEntry> ColNr; // coloured nets: by transition number of the unfolded net
};

// The engine's checker state, created on first use.
CtlCheckState& CheckState(Engine& e);

// Prepares the checker: on the complete graph when one exists, otherwise on the graph built on the
// fly (created with its initial state on first use and kept until ReleaseCTL). FALSE when no net is
// loaded, the pre-analysis has not run, firing cannot be initialised or memory runs out.
bool InitCTL(Engine& e);

// Forgets the graph built on the fly and the firing data (always TRUE). A graph that a check has
// completed belongs to the state graph from then on and is released with it.
bool ReleaseCTL(Engine& e);

// Checks one formula in the initial state: Total becomes AssumeTotal, proof WitExProof; result gets
// the truth value. FALSE when the checker could not start, the formula has errors, the check was
// stopped, memory ran out or a state without successors left the check undecided.
bool AutoCheckCTL(Engine& e, const std::string& formula, bool Total, bool proof, bool& result);

} // namespace torv
