#pragma once
// The terminal strongly connected components of a complete state graph (the components no arc
// leaves), time deadlocks of a timed net, and the liveness notions decided on them: step-live, live,
// live if dead transitions are ignored, and for a coloured net weakly and collectively live.
#include <cstdint>
#include <vector>

#include "engine/net/Sets.h"

namespace torv {

struct Engine;

// A terminal component. The states of the store are numbered in the discovery order of the
// depth-first search that built the graph, so a terminal component is exactly the states Min..Max.
struct scc {
    uint32_t Min = 0;
    uint32_t Max = 0;
    PTREC StpSet; // steps labelling the arcs that leave its states (filled by the liveness test)
    PTREC TrSet;  // transitions of those steps (filled by the liveness test)
};

// The component module's state for one engine (module TorvGraf).
struct TorvGraf {
    std::vector<scc> sccList; // the most recently found first
    bool hasSZKs = false;     // the component computation has run
    bool CompleteScc = true;  // cleared when the search ran out of memory or was stopped
};

// The engine's component state, created on first use.
TorvGraf& Graf(Engine& e);

// Computes the terminal components once and reports them: WrSZK writes the list, WrTD looks for
// time deadlocks in a timed net. Later calls report the existing list again. FALSE when there is no
// graph or the graph is not complete.
bool AutoComputeSZK(Engine& e, bool WrSZK, bool WrTD);

// Frees the list; the next computation searches afresh.
void ReturnSZK(Engine& e);

// Decides the liveness notions on the computed components, with the transitions that fired somewhere
// in the graph as reference and transitions listed six characters wide. FALSE (silently) without
// components, without a graph, with dead states or a stubborn-reduced graph; FALSE with a message
// when the component list is incomplete. The standalone analyzer decides once: when "live" is
// already known it returns TRUE without output. The in-process engine decides again at each call.
bool AutoLiveness(Engine& e);

} // namespace torv
