/*
 * Operations on TrListR steps kept ascending and without repeats. Membership uses a binary search,
 * and union, intersection and difference each merge the two lists in one linear pass into a new
 * vector that is then swapped in. Every input must already be sorted.
 */
#include "engine/net/Steps.h"

#include <algorithm>
#include <iterator>

namespace torv {

void ClearStep(TrListR& s) { s.Trs.clear(); }

bool StepEl(uint32_t t, const TrListR& s) { return std::binary_search(s.Trs.begin(), s.Trs.end(), t); }

// lower_bound gives the position that keeps the order; an equal number there means t is already
// present, so nothing is inserted.
void StepInsert(uint32_t t, TrListR& s) {
    auto it = std::lower_bound(s.Trs.begin(), s.Trs.end(), t);
    if (it == s.Trs.end() || *it != t) s.Trs.insert(it, t);
}

void StepRemove(uint32_t t, TrListR& s) {
    auto it = std::lower_bound(s.Trs.begin(), s.Trs.end(), t);
    if (it != s.Trs.end() && *it == t) s.Trs.erase(it);
}

TrListR CopyStep(const TrListR& s) { return s; }

void StepUnion(TrListR& a, const TrListR& b) {
    std::vector<uint32_t> r;
    r.reserve(a.Trs.size() + b.Trs.size());
    // Example: {1, 4} with {2, 4} gives {1, 2, 4}, with the common 4 written once.
    std::set_union(a.Trs.begin(), a.Trs.end(), b.Trs.begin(), b.Trs.end(), std::back_inserter(r));
    a.Trs.swap(r);
}

void StepInters(TrListR& a, const TrListR& b) {
    std::vector<uint32_t> r;
    std::set_intersection(a.Trs.begin(), a.Trs.end(), b.Trs.begin(), b.Trs.end(), std::back_inserter(r));
    a.Trs.swap(r);
}

void StepDiff(TrListR& a, const TrListR& b) {
    std::vector<uint32_t> r;
    std::set_difference(a.Trs.begin(), a.Trs.end(), b.Trs.begin(), b.Trs.end(), std::back_inserter(r));
    a.Trs.swap(r);
}

// Advances past the smaller number, as in a merge, and stops at the first number both steps hold.
bool NonEmptyStepInters(const TrListR& a, const TrListR& b) {
    auto i = a.Trs.begin();
    auto j = b.Trs.begin();
    while (i != a.Trs.end() && j != b.Trs.end()) {
        if (*i == *j) return true;
        if (*i < *j) ++i; else ++j;
    }
    return false;
}

bool StepInclusion(const TrListR& a, const TrListR& b) {
    // includes takes the larger list first: TRUE when every number of a is in b.
    return std::includes(b.Trs.begin(), b.Trs.end(), a.Trs.begin(), a.Trs.end());
}

bool StepEqual(const TrListR& a, const TrListR& b) { return a.Trs == b.Trs; }

} // namespace torv
