#pragma once
// The net file: reading place/transition nets (kind 9, ".pnt") and coloured nets (kind 20, ".cnt"),
// folding a place/transition net into coloured nodes, and writing nets in the canonical layout.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/Sets.h"

namespace torv {

struct Engine;
struct CNDREC;

// FALSE when the file does not exist. Otherwise makes the name the default file name, marks it for
// reading without a prompt (Options::AutoPntFile), calls READNET(kind) and tells whether a net is
// loaded now: a file that READNET rejects also answers FALSE, so that the caller reports the failure.
bool AutoREADNET(Engine& e, const std::string& name, uint32_t kind);

// Releases the loaded net, opens the net file of the given kind (without a prompt when marked), reads
// it, closes it, writes "Net read from " and the file name to the output channel and sets hasNet. For
// the coloured token type a file without aggregation section is folded (FOLDNET). A file that is not a
// net file ("Wrong file!") or that holds numbers outside the limits leaves no net at all.
void READNET(Engine& e, uint32_t kind);

// Asks on the terminal how the place/transition net is to be folded into coloured nodes (way A, B or
// C) and folds it; places first, then transitions. Escape, or a run without keystrokes, takes way C
// (every node becomes a coloured node of one colour), so the question never loops.
// By hand (B), each answer lists the node numbers of one coloured node; the words end the kind:
//   "allplaces" / "alltransitions" (and "unique") put all nodes of the kind not folded yet into this
//   coloured node; "black", an empty answer or Escape give each node not folded yet a coloured node
//   of its own.
void FOLDNET(Engine& e);

// Creates a coloured node numbered nr with one colour per listed node (colour i is the i-th smallest
// number; the list must be sorted and free of repeats), makes it the FATHER of every listed node that
// exists, names it and enters it into the coloured net.
CNDREC* AGGRE(Engine& e, bool place, uint32_t nr, const std::string& name, const std::vector<uint32_t>& nodes);

// Writes the loaded net to the output channel in the canonical layout: header, places, place names
// with clock positions, transitions and, for the coloured token type, the aggregation section. With
// select, only the places and transitions in the two sets are written, with the arcs, conditions,
// signals and colours among them.
void WRITENET(Engine& e, bool select = false, const PTREC* selPlaces = nullptr, const PTREC* selTrans = nullptr);

// Opens an output file of the given kind (9 or 20, + 100 for no prompt), writes the net with WRITENET
// and closes the file. FALSE when no file was opened (the prompt was left with Escape).
bool SaveNet(Engine& e, uint32_t kind, bool select = false, const PTREC* selPlaces = nullptr,
             const PTREC* selTrans = nullptr);

} // namespace torv
