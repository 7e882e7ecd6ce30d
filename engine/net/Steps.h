#pragma once
// Steps: sorted lists of transition numbers without repetition (sets of transitions that fire
// together, and the signal senders of a transition).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace torv {

struct TrListR {
    std::vector<uint32_t> Trs; // ascending transition numbers
    bool empty() const { return Trs.empty(); }
    size_t size() const { return Trs.size(); }
    auto begin() const { return Trs.begin(); }
    auto end() const { return Trs.end(); }
    friend bool operator==(const TrListR&, const TrListR&) = default;
};

void ClearStep(TrListR& s);
bool StepEl(uint32_t t, const TrListR& s);
void StepInsert(uint32_t t, TrListR& s);
void StepRemove(uint32_t t, TrListR& s);
TrListR CopyStep(const TrListR& s);
void StepUnion(TrListR& a, const TrListR& b);
void StepInters(TrListR& a, const TrListR& b);
void StepDiff(TrListR& a, const TrListR& b);
bool NonEmptyStepInters(const TrListR& a, const TrListR& b);
bool StepInclusion(const TrListR& a, const TrListR& b); // a is a subset of b
bool StepEqual(const TrListR& a, const TrListR& b);

} // namespace torv
