#pragma once
// Bags: multisets of node numbers sorted by number (arcs with multiplicities, condition arcs).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/net/Sets.h"

namespace torv {

struct BagEntry {
    uint32_t PL;  // node number
    uint32_t MLT; // multiplicity, at least 1
    friend bool operator==(const BagEntry&, const BagEntry&) = default;
};

struct NBagRec {
    std::vector<BagEntry> e; // ascending PL, each node once
    bool empty() const { return e.empty(); }
    size_t size() const { return e.size(); }
    auto begin() const { return e.begin(); }
    auto end() const { return e.end(); }
    friend bool operator==(const NBagRec&, const NBagRec&) = default;
};

// Exclusion of this many removes an entry outright, whatever its multiplicity.
constexpr uint32_t BagRemoveAll = 0xFFFFFFFF;

void ClearNBag(NBagRec& b);
// Include adds m to the node's multiplicity (creating the entry); exclude subtracts m and removes the
// entry when m is not smaller than its multiplicity.
void NBagINEXCL(uint32_t node, uint32_t m, bool include, NBagRec& b);
bool NBagEL(uint32_t node, const NBagRec& b);
uint32_t NBagMult(uint32_t node, const NBagRec& b); // 0 when absent
PTREC NBagSupport(const NBagRec& b);
bool NBagInclusion(const NBagRec& a, const NBagRec& b);
NBagRec NBagUnion(const NBagRec& a, const NBagRec& b);
NBagRec NBagInters(const NBagRec& a, const NBagRec& b); // common nodes, the smaller multiplicity
void COPY(NBagRec& dest, const NBagRec& src);

} // namespace torv
