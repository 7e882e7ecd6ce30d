#pragma once
// The structural pre-analysis: classification of the transitions, static conflicts, and the net
// properties that follow from the structure and the initial marking alone.
#include <functional>

#include "engine/net/Sets.h"

namespace torv {

struct Engine;

// The sets the pre-analysis keeps for the later analyses (node numbers of the unfolded net).
struct TorvAnal {
    PTREC ALLTR;   // all transitions
    PTREC Spontan; // spontaneous transitions (no signal inputs)
    PTREC Forced;  // forced transitions (with signal inputs)
    PTREC SigTr;   // transitions that send a signal to some transition
    PTREC IsoTr;   // transitions without pre-places and without post-places
    PTREC CondSet; // places that occur in some condition arc
    PTREC ALLPL;   // all places
    // The symmetry module puts its reset here: a full pre-analysis starts with fresh symmetry data
    // when symmetries have been computed.
    std::function<void(Engine&)> ResetSymmetries;
    void Clear(); // empties the sets
};

// The engine's pre-analysis sets, created on first use (all empty).
TorvAnal& Anal(Engine& e);

// FALSE when no net is loaded; otherwise runs the pre-analysis (NETPROP), marks it done and returns
// TRUE. The full analysis runs only while the pre-analysis state is '?'; afterwards a call
// recomputes at most the static conflicts. The conflict list is never written: the flag is kept for
// the callers' sake.
bool PreAnalyse(Engine& e, bool AutoWriteConflicts);

// Forgets that the pre-analysis ran; the in-process engine also lets the next one start afresh.
void ReleasePreAnalyse(Engine& e);

// The steps of the pre-analysis, for the analyses that need one of them alone.
void CHECKTRS(Engine& e);
void CONFLICTS(Engine& e);
void NETPROP(Engine& e);

} // namespace torv
