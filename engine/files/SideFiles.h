#pragma once
// The side files of a net: arc time intervals (kind 13, ".tmd") and synchronisation sets (kind 10,
// ".syn").
#include <vector>

#include "engine/net/Steps.h"

namespace torv {

struct Engine;

// Reads the interval of every arc from a place to a transition into the arc time table (built first
// when it does not exist yet): from the arc-time file, or, when the input stays the terminal, by
// asking for each arc and then offering to write the file. A malformed file gives " wrong file" and,
// where keystrokes can come, the name is asked for again, keeping the values read so far. Without
// any keystrokes nobody can name another file: FALSE, with the failure said in the session report
// and handed to the front end (no analysis runs on intervals the file did not give). A missing file
// in a run with automatic naming is said on the terminal and in the report.
bool ReadTimes(Engine& e);

// Writes the arc time table to an arc-time file (kind 13), closed by "@". Nothing is written when no
// file is opened.
void WriteTimes(Engine& e);

// Synchronisation sets; the reader prepends, so the list holds the sets in reverse file order.
using SyncList = std::vector<TrListR>;

// Reads the synchronisation file into sets (which is emptied first): from the input file when one is
// open, otherwise from the file of kind 10, which is closed afterwards. The sets read before any
// error stay. FALSE only when no file could be opened (the input is still the terminal).
bool ReadSyncFile(Engine& e, SyncList& sets);

// Shows "Synchro-list " and writes the sets to a synchronisation file (kind 10). They are numbered in
// reverse list order, the order of the file they were read from, so that reading the file gives
// back the same list.
void WriteSyncFile(Engine& e, const SyncList& sets);

} // namespace torv
