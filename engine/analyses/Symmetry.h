#pragma once
// The symmetry group of the loaded net: the permutations of places among places and transitions among
// transitions that keep every arc (kind, multiplicity, time interval) and every node attribute the
// firing rule looks at. The group is kept as a chain of levels, one per base point, each with one
// stored symmetry per image of its base point; every symmetry is a product of one stored symmetry (or
// none) per level. The state-graph generator walks the place part of the group to find a stored state
// symmetric to a new one.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/net/Sets.h"

namespace torv {

struct Engine;

// The largest node number of either kind that the symmetry tables take.
constexpr uint32_t MaxSymNodeNr = 12500;

// A class of equivalent nodes (an orbit of the group).
struct PART {
    uint32_t NMB = 0; // class number, 1 for the front of the list
    PTREC CLSS;       // node numbers
};
using PartList = std::vector<PART>; // front first

// One base point of the chain.
struct SymLevel {
    bool place = true;
    uint32_t arg = 0;    // the base node's number (argnr)
    uint32_t length = 0; // the other members of its class when it was fixed
    uint32_t anzahl = 0; // images with a stored symmetry
    uint32_t Curr = 0;   // enumeration index
    std::vector<uint32_t> referenz; // the permutation of the levels above, while enumerating
    struct Image {
        uint32_t wert = 0; // the image of the base node
        bool stored = false;
        // The stored symmetry: for a place level the images of the places from arg up
        // (symmPlace[k - arg]) and of all transitions; for a transition level the images of the
        // transitions from arg up (symmTrans[k - arg]).
        std::vector<uint32_t> symmPlace, symmTrans;
        std::vector<uint32_t> moved; // for a place level the places from arg up it does not fix
    };
    std::vector<Image> bild;
};

// The symmetry module's state for one engine.
struct TorvSymm {
    // '?' not computed, 'G' computed, 'T' only the identity (or a trivial transition partition),
    // 'S' memory exhausted or net too large, 'Q' stopped by the user.
    char GOEND = '?';
    // On entry: places are told apart by their initial marking as well. After a computation: the
    // initial marking is the same on every class of equivalent places.
    bool SYMTRIC = false;
    bool WRSYM = false; // write every generator to the session report
    uint32_t CardSymmetryGenerators = 0;
    uint32_t CardSymm = 0;       // the group order, 0FFFFFFFFH when it exceeds the cardinal range
    bool CardSymmOverflow = false;
    uint32_t MPL = 0;            // largest place number + 1
    uint32_t MTL = 0;            // largest transition number + 1
    uint32_t Knotenbreite = 0;   // 1 + digits of the largest node number
    std::vector<SymLevel> Lager[2]; // [0] place levels, [1] transition levels, in search order
    PartList PZRL, TZRL;         // classes of equivalent places / transitions
    std::vector<uint32_t> SYMS;  // the permutation handed to an enumeration body
    std::vector<uint64_t> readingKeys; // hash keys of the walks over distinct readings
};

// The engine's symmetry state, created on first use.
TorvSymm& Symm(Engine& e);

// Frees all symmetry data and both class lists; GOEND := '?'.
void INITSYMS(Engine& e);

// Computes the symmetries of the loaded net without fixed points and without questions and writes
// the classes of equivalent nodes to the session report. SYMTRIC := ISS, WRSYM := WRITESYMM. TRUE
// exactly when a group beyond the identity was found (GOEND = 'G').
bool AutoSYMMETRY(Engine& e, bool ISS, bool WRITESYMM);

// Enumeration body: perm maps every place number to its image; places below `first` kept their
// images since the previous call. Returning true stops the enumeration. Lowering `bound` (it is the
// largest cardinal on every call) says that no permutation differing from this one only at places
// above `bound` is wanted.
using SymBody = std::function<bool(const std::vector<uint32_t>& perm, uint32_t first, uint32_t& bound)>;

// Calls Body for every place permutation of the group, each once; with mitId the identity first,
// otherwise the identity is left out.
void ForAllPlaceSymsDo(Engine& e, const SymBody& Body, bool mitId);

// Vectors over place numbers that a body reads through the permutation: v[perm[p]] at place p.
using SymReadings = std::vector<const std::vector<uint32_t>*>;

// ForAllPlaceSymsDo for a body that looks at a permutation only through its readings of these
// vectors: where the group's chain shows that a permutation and all those built on it read only as
// permutations already walked (the identity included, even when it is left out), they are left out.
// Body still sees every distinct reading of the permutations its bounds leave, and no permutation
// twice.
void ForDistinctPlaceSymsDo(Engine& e, const SymReadings& readings, const SymBody& Body, bool mitId);

// Writes a class list: a line end, "Classes of equivalent places:" (or transitions), every class
// with its number in the node-set notation, a line end.
void WRITEPART(Engine& e, bool PLACE, uint32_t BREITE, const PartList& list);

// Frees a class list.
void DELPART(PartList& list);

// The state-graph lookup: the stored state whose marking (and clocks) is a permutation under the
// group of the store's M0 (and U0); 0 when there is none.
uint32_t SymSearch(Engine& e);

// Of the transitions in notFired, those whose class of equivalent transitions has no fired member.
PTREC WithoutFiredEquivalent(Engine& e, const PTREC& notFired, const PTREC& fired);

} // namespace torv
