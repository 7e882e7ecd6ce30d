#pragma once
// A decision diagram of vectors over place numbers (markings or clock positions). A vector is the
// path from the root through one node per place whose value is not 0, in ascending place order; the
// last node of the path (the root for the all-zero vector) is its leaf and identifies it. Equal
// vectors end in the same leaf, vectors with a common beginning share that part of the path.
// Children are found through one hash index over (parent, place, value) instead of sorted sibling
// chains, which gives the same leaves with constant-time steps.
#include <cstdint>
#include <vector>

#include "engine/firing/BlockVec.h"

namespace torv {

constexpr uint32_t NoNode = 0xFFFFFFFFu;

struct NDRec {
    uint32_t up;       // parent; NoNode in the root
    uint32_t Pnr;      // place number; 0FFFFFFFFH in the root
    uint32_t Mult;     // the value of that place
    uint32_t Position; // vector number of a leaf; 0 until numbered
};

class Diagram {
public:
    explicit Diagram(MemBudget* budget = nullptr);
    Diagram(const Diagram&) = delete;
    Diagram& operator=(const Diagram&) = delete;

    static constexpr uint32_t Root = 0;

    // Enters the vector values[p] over the given places (ascending) and returns its leaf. Nodes
    // already entered are never changed; a failed allocation throws std::bad_alloc and leaves at
    // most unreachable nodes behind.
    uint32_t Insert(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places);
    // The same, reusing a known beginning: path[i] is the node reached after places[0..i] (the root
    // when none of them holds a value); entries from 'from' on are recomputed for this vector.
    uint32_t InsertFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places,
                        std::vector<uint32_t>& path, size_t from);
    // Fills path (as above) for the vector of the leaf; placeIndex maps place numbers to positions.
    void PathOf(uint32_t leaf, const std::vector<uint32_t>& places, const std::vector<uint32_t>& placeIndex,
                std::vector<uint32_t>& path) const;
    // The leaf of the vector, or NoNode when it was never entered.
    uint32_t Find(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const;
    // Find that reuses a known beginning (path as for InsertFrom, valid for places[0..from)) and fills
    // path further; on NoNode, failedAt is the index in places where the vector left the diagram.
    uint32_t FindFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places,
                      std::vector<uint32_t>& path, size_t from, size_t& failedAt) const;
    // Writes the vector of the leaf into values: the places on the path get their value, all others 0.
    void ReSet(uint32_t leaf, std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const;

    NDRec& node(uint32_t n) { return nodes_[n]; }
    const NDRec& node(uint32_t n) const { return nodes_[n]; }
    uint32_t size() const { return static_cast<uint32_t>(nodes_.size()); }
    size_t bytes() const { return nodes_.bytes() + table_.size() * sizeof(uint32_t); }
    void Clear(); // DelDiagrams: only the root remains

private:
    uint32_t child(uint32_t up, uint32_t p, uint32_t v) const;
    uint32_t addChild(uint32_t up, uint32_t p, uint32_t v);
    void grow();
    static uint64_t hash(uint32_t up, uint32_t p, uint32_t v);

    MemBudget* budget_;
    BlockVec<NDRec> nodes_;
    std::vector<uint32_t> table_; // node numbers; 0 (the root, never a child) marks a free slot
    size_t used_ = 0;
};

} // namespace torv
