#pragma once
// The step tree: every step (set of transitions that fire together) that occurs in the graph, stored
// once and numbered in the order of first occurrence from 1. Arcs carry only the step number.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/net/Sets.h"

namespace torv {

class MemBudget;

class StepTree {
public:
    explicit StepTree(MemBudget* budget = nullptr) : budget_(budget) {}

    // PutToTree/Einsortieren: the number of the step (transition numbers, ascending); a step met for
    // the first time gets the next number. Throws std::bad_alloc with the tree unchanged.
    uint32_t PutToTree(std::span<const uint32_t> step);
    // FindStepByNr: the transitions of step n (ascending); empty when n is 0 or above SNR.
    std::span<const uint32_t> Step(uint32_t n) const;
    PTREC GetSupport(uint32_t n) const;
    uint32_t SNR() const { return static_cast<uint32_t>(off_.size()) - 1; }
    // ComputeFired: the union of the transitions of all steps.
    PTREC ComputeFired() const;
    void ReturnAllTree();

private:
    static uint64_t hash(std::span<const uint32_t> s);
    uint32_t find(std::span<const uint32_t> s, uint64_t h) const;
    void grow();

    MemBudget* budget_;
    std::vector<uint32_t> trs_;          // the transitions of all steps, one after the other
    std::vector<uint32_t> off_{0};       // step n is trs_[off_[n-1] .. off_[n])
    std::vector<uint32_t> table_;        // step numbers, 0 = free
    std::vector<uint32_t> single_;       // steps of one transition, by transition number (fast path)
};

} // namespace torv
