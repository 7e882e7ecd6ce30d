// Reading the analyzer's output back into the desktop program's graph store (TStateList): the arcs file
// of a state graph ("WriteArcs") and the witness and counterexample paths of a session report. Those
// files carry only state numbers, delays and steps; after reading, the generator computes the marking
// and clocks of every read state from the initial state along the read arcs.
//
// Bad input never crashes or hangs a reading: a malformed number, a state out of order, a transition
// the model does not have, binary bytes or an over-long line stop the reading with a message that names
// the file and the line. The store keeps what was read up to there (connected, markings assigned), and
// the reading is not repeated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quvo::explorer {
class TEvolution;
class TStateList;
}  // namespace quvo::explorer

namespace quvo::bridge {

// The status line of the caller (status bar, terminal). Called for every line read, so a window
// should only keep the latest text; also gets the closing texts below.
using StatusLine = std::function<void(std::string_view)>;

inline constexpr const char* kMarkingAssigned = "Marking is assigned to all states";
inline constexpr const char* kPathStoreBuilt = "State space for witness/counterexample is built";
inline constexpr const char* kPathBuiltLabel = "Path to the target state is built. Use timing diagram.";

// The longest line read (1 MiB). No line the analyzer writes comes near it: a step of all 65535
// transitions a store can hold is below half of it.
inline constexpr std::size_t kMaxReadBackLine = std::size_t{1} << 20;

struct ReadBackResult {
    bool Complete = false;       // the file was read to its end without a fault
    std::string Error;           // otherwise "<file>, line <n>: <what is wrong>" (or the open failure)
    std::uint32_t States = 0;    // states in the store afterwards
    std::uint32_t Arcs = 0;      // arcs in the store afterwards
    std::uint32_t Unmarked = 0;  // states that no read arc reaches from the initial state: no marking
    // Path reader only. PathRead: a path line was read (the store holds the last path of the file).
    // The path's states are numbered in the store from 1 in the order they first appear (the initial
    // state s1 is state 1), so that the store's paths and views can index them; AnalyzerNumbers[k - 1]
    // is the analyzer's number of store state k. LastState: the store number of the path's last state
    // (the target state; 0 when no path was read).
    bool PathRead = false;
    std::uint32_t LastState = 0;
    std::vector<std::uint32_t> AnalyzerNumbers;
};

// ReadArcsFile: reads the arcs file `file` into `store`, a store of `gen` that holds only the initial
// state (made by gen.NewStore and gen.Init). Then connects the arcs, restores the initial state
// (ReStoreHead) and assigns markings and clocks from it (AssignMarking). A state line's delay is the
// time the engine spends in that state before its steps fire; a read state's TimeInc is the time of the
// arc into it, as the explorer's states carry it: the delay of the state whose step first reaches it in
// the order the markings are assigned (0 for the initial state), and its clocks advance by that. Status gets
// kMarkingAssigned. The store is marked incomplete when an arc leads nowhere ("not computed") or a state
// was not expanded ("no outgoing arcs found.", "bad state"). The post-check is the caller's.
ReadBackResult ReadArcsFile(explorer::TEvolution& gen, explorer::TStateList& store, const std::string& file,
                            const StatusLine& status);
// The same from text in memory; `name` stands for the file in messages.
ReadBackResult ReadArcsText(explorer::TEvolution& gen, explorer::TStateList& store, std::string_view text,
                            const std::string& name, const StatusLine& status);

// ReadWitnessPaths: the paths of the session report `file` — the report that the run has just written
// (the caller knows its name) — into a fresh store number `storeNumber` (1 or 2) of `gen`, which becomes
// gen.RG; `timed` is the option "Model Timed". Only the last "Path:" block of the file remains. Every
// step of a path line becomes an arc to its target, also when a loop mark or a self-loop follows; a
// proof line "sN <==> selfloop" adds state N alone (no arc). The time in front of a step is when it
// fires, counted from the start: a new target's delay is that time less the time its source was entered. With a path read, the markings are assigned and
// PathRead is set; status gets kPathStoreBuilt in every case. The store is marked incomplete: it holds a
// path, not the graph. Nothing happens (Complete FALSE, Error set, store untouched) when the file cannot
// be opened.
ReadBackResult ReadWitnessPaths(explorer::TEvolution& gen, int storeNumber, bool timed, const std::string& file,
                                const StatusLine& status);
ReadBackResult ReadWitnessText(explorer::TEvolution& gen, int storeNumber, bool timed, std::string_view text,
                               const std::string& name, const StatusLine& status);

}  // namespace quvo::bridge
