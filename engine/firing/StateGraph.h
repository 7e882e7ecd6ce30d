#pragma once
// Generation of the reachable state graph under the firing rule, its report and its arcs file.
#include <cstdint>

namespace torv {

struct Engine;

// Generates the state graph of the loaded net and reports it in the session report; FALSE when it
// cannot start (no pre-analysis, a graph built on the fly exists, firing cannot be initialised, or
// the initial state is bad). AutoCovTst asks for the weak unboundedness test.
bool AutoSTATEGRAPH(Engine& e, bool AutoCovTst);

// Releases the graph (when one exists) and firing; the net holds its initial state again.
void ReleaseSTATEGRAPH(Engine& e);

// Writes the arcs file (kind 27, named after the net) of the existing graph; FALSE without a graph
// or when the file cannot be opened.
bool WriteArcs(Engine& e);

} // namespace torv
