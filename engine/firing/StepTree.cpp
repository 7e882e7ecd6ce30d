/*
 * Keeps each distinct step once, numbered from 1 in order of first insertion, with all transition
 * numbers packed into trs_ and delimited by off_. Lookups go through an open-addressing table of
 * step numbers, probed linearly from the hash, and through single_ for steps of one transition.
 * PutToTree tries both before appending a new step, and ReturnAllTree empties everything and
 * refunds the budget.
 */
#include "engine/firing/StepTree.h"

#include <algorithm>

#include "engine/firing/BlockVec.h"

namespace torv {

uint64_t StepTree::hash(std::span<const uint32_t> s) {
    uint64_t h = 0x84222325CBF29CE4ull ^ s.size();
    // Folds in the length and every transition number in order, then a final shift-multiply mix
    // spreads the high bits into the low bits, which the mask in find and grow keeps.
    for (uint32_t t : s) h = (h ^ t) * 0x100000001B3ull + (h >> 29);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

std::span<const uint32_t> StepTree::Step(uint32_t n) const {
    if (n == 0 || n > SNR()) return {};
    // Example: steps {3,5} then {7} give trs_ [3,5,7] and off_ [0,2,3], so Step(2) is trs_[2..3),
    // that is {7}.
    return std::span<const uint32_t>(trs_.data() + off_[n - 1], off_[n] - off_[n - 1]);
}

uint32_t StepTree::find(std::span<const uint32_t> s, uint64_t h) const {
    if (table_.empty()) return 0;
    const size_t mask = table_.size() - 1;
    // Table sizes are powers of two, so the mask wraps. A 0 marks a free slot and ends the probe,
    // and keeping the load at or below 70% ensures a free slot exists.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const uint32_t n = table_[i];
        if (n == 0) return 0;
        const auto t = Step(n);
        if (t.size() == s.size() && std::equal(t.begin(), t.end(), s.begin())) return n;
    }
}

void StepTree::grow() {
    std::vector<uint32_t> t(table_.empty() ? 256 : table_.size() * 2, 0);
    const size_t mask = t.size() - 1;
    for (uint32_t n : table_) {
        if (n == 0) continue;
        size_t i = hash(Step(n)) & mask;
        while (t[i] != 0) i = (i + 1) & mask;
        t[i] = n;
    }
    table_.swap(t);
}

namespace {
template <class V> void ReserveFor(V& v, size_t more) {
    if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}
} // namespace

uint32_t StepTree::PutToTree(std::span<const uint32_t> step) {
    if (step.size() == 1 && step[0] < single_.size() && single_[step[0]] != 0) return single_[step[0]];
    const uint64_t h = hash(step);
    if (uint32_t n = find(step, h)) return n;
    // Reserve everything first: a failure leaves the tree unchanged.
    if ((SNR() + 1) * 10 > table_.size() * 7) grow();
    if (budget_) budget_->charge(step.size() * sizeof(uint32_t) + 2 * sizeof(uint32_t));
    // Room for this step, grown geometrically: reserving the exact size each time copied the whole
    // tree for every new step, quadratic in the steps of a graph with many distinct steps.
    ReserveFor(trs_, step.size());
    ReserveFor(off_, 1);
    if (step.size() == 1 && step[0] >= single_.size()) single_.resize(step[0] + 1, 0);
    trs_.insert(trs_.end(), step.begin(), step.end());
    off_.push_back(static_cast<uint32_t>(trs_.size()));
    const uint32_t n = SNR();
    const size_t mask = table_.size() - 1;
    size_t i = h & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = n;
    if (step.size() == 1) single_[step[0]] = n;
    return n;
}

PTREC StepTree::GetSupport(uint32_t n) const {
    PTREC s;
    for (uint32_t t : Step(n)) INEXCL(s, t, true);
    return s;
}

PTREC StepTree::ComputeFired() const {
    PTREC s;
    for (uint32_t t : trs_) INEXCL(s, t, true);
    return s;
}

void StepTree::ReturnAllTree() {
    // Matches the charges: the step sizes sum to trs_.size(), plus two words per step.
    if (budget_) budget_->refund(trs_.size() * sizeof(uint32_t) + 2 * sizeof(uint32_t) * SNR());
    trs_.clear();
    trs_.shrink_to_fit();
    off_.assign(1, 0);
    table_.clear();
    single_.clear();
}

} // namespace torv
