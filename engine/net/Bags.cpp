/*
 * Operations on multisets kept as vectors sorted by node number with one entry per node. Lookups
 * use binary search, while union, intersection and inclusion walk both vectors once in merge
 * order.
 */
#include "engine/net/Bags.h"

#include <algorithm>

namespace torv {

namespace {
// Gives the first entry whose node is not below node: that is node's own entry when its PL equals
// node, otherwise the spot where inserting keeps the order.
auto findPos(std::vector<BagEntry>& v, uint32_t node) {
    return std::lower_bound(v.begin(), v.end(), node, [](const BagEntry& x, uint32_t n) { return x.PL < n; });
}
auto findPos(const std::vector<BagEntry>& v, uint32_t node) {
    return std::lower_bound(v.begin(), v.end(), node, [](const BagEntry& x, uint32_t n) { return x.PL < n; });
}
} // namespace

void ClearNBag(NBagRec& b) { b.e.clear(); }

void NBagINEXCL(uint32_t node, uint32_t m, bool include, NBagRec& b) {
    auto it = findPos(b.e, node);
    const bool present = it != b.e.end() && it->PL == node;
    if (include) {
        // Including zero creates no entry, so every stored multiplicity stays at least 1.
        if (m == 0) return;
        if (present) it->MLT += m;
        else b.e.insert(it, BagEntry{node, m});
    } else if (present) {
        // Excluding at least the multiplicity (BagRemoveAll, for instance) drops the entry, while
        // excluding 2 from 5 leaves 3.
        if (m >= it->MLT) b.e.erase(it);
        else it->MLT -= m;
    }
}

bool NBagEL(uint32_t node, const NBagRec& b) { return NBagMult(node, b) != 0; }

uint32_t NBagMult(uint32_t node, const NBagRec& b) {
    auto it = findPos(b.e, node);
    return it != b.e.end() && it->PL == node ? it->MLT : 0;
}

PTREC NBagSupport(const NBagRec& b) {
    PTREC s;
    for (const auto& x : b.e) INEXCL(s, x.PL, true);
    return s;
}

bool NBagInclusion(const NBagRec& a, const NBagRec& b) {
    auto j = b.e.begin();
    for (const auto& x : a.e) {
        while (j != b.e.end() && j->PL < x.PL) ++j;
        // Every node of a must be in b with at least its multiplicity: {3:2} lies in {3:5, 7:1}
        // but not in {3:1}.
        if (j == b.e.end() || j->PL != x.PL || j->MLT < x.MLT) return false;
    }
    return true;
}

NBagRec NBagUnion(const NBagRec& a, const NBagRec& b) {
    NBagRec r;
    auto i = a.e.begin();
    auto j = b.e.begin();
    while (i != a.e.end() || j != b.e.end()) {
        if (j == b.e.end() || (i != a.e.end() && i->PL < j->PL)) r.e.push_back(*i++);
        else if (i == a.e.end() || j->PL < i->PL) r.e.push_back(*j++);
        else { r.e.push_back(BagEntry{i->PL, i->MLT + j->MLT}); ++i; ++j; }
    }
    return r;
}

NBagRec NBagInters(const NBagRec& a, const NBagRec& b) {
    NBagRec r;
    auto i = a.e.begin();
    auto j = b.e.begin();
    while (i != a.e.end() && j != b.e.end()) {
        if (i->PL < j->PL) ++i;
        else if (j->PL < i->PL) ++j;
        else { r.e.push_back(BagEntry{i->PL, std::min(i->MLT, j->MLT)}); ++i; ++j; }
    }
    return r;
}

void COPY(NBagRec& dest, const NBagRec& src) { dest = src; }

} // namespace torv
