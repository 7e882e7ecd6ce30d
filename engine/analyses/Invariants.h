#pragma once
// Place and transition invariants: a base of the solutions of the incidence equations found by
// fraction-free Gauss elimination, the decision whether the net is covered by semipositive
// invariants (properties 7 and 8), and the table of a base in the session report.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/net/Sets.h"

namespace torv {

struct Engine;

// One invariant of a base. The entries are kept sparse (ascending node number, never 0); Vec gives
// the entry of any node, and the nodes with a positive (negative) entry are those of the entries with
// a positive (negative) value: a base of n invariants over n nodes takes memory in proportion to its
// entries, not to n squared.
struct InvRec {
    uint32_t INr = 0; // number in the base, from 1 in list order
    std::vector<std::pair<uint32_t, int64_t>> entries;

    int64_t Vec(uint32_t nr) const;
    bool Semipositive() const;
};

// A base of place or transition invariants, in list order; empty when there is none.
struct InvBase {
    std::vector<InvRec> invs;
    bool empty() const { return invs.empty(); }
};

// Computes the base of the place (place = true) or transition invariants into base, replacing what
// it held, decides the covering when property 7 (8) is still unknown and writes the analysis lines.
// FALSE when the pre-analysis has not run, memory ran out (the work structures are charged against the
// engine's memory budget while they live), the numbers left the 64-bit range or a stop was requested;
// base is then empty. A stop or lack of memory in the covering decision leaves the property unknown
// and the base stands. matrixzeigen is accepted and not used.
bool AutoINVARIANTS(Engine& e, bool place, bool matrixzeigen, InvBase& base);

// The table of a base lists the invariants in base order as long as the table stays within this many
// entries (invariants times nodes), and always the first; a line after the table then says how many
// of how many invariants were listed.
inline constexpr uint64_t InvTableEntries = 1000000;

// Writes the table of a base to the output channel. format 'Z' (or the option format 'Z') writes
// zero entries as blanks; any other value writes them as 0.
void AutoOutputInv(Engine& e, bool place, char format, const InvBase& base);

// Frees a base.
void ReturnBase(InvBase& base);

} // namespace torv
