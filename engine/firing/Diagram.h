#pragma once
// A decision diagram of vectors over place numbers (markings or clock positions). A vector is the
// path from the root through one node per place whose value is not 0, in ascending place order; the
// last node of the path (the root for the all-zero vector) is its leaf and identifies it. Equal
// vectors end in the same leaf, vectors with a common beginning share that part of the path.
//
// Children are found through one hash index instead of sorted sibling chains. A node's key in the
// index is a hash of the whole beginning of the vector that leads to it (a chain: the parent's hash
// mixed with place and value), not of its parent's number. So the keys of all nodes of a path are
// known before any node is found, and a lookup asks for all their index slots and nodes at once,
// overlapping the memory reads instead of waiting for each in turn; a candidate is then accepted
// only when its parent is the node accepted one place before and its place and value agree, which
// makes the result exact whatever the hashes do.
//
// A node takes 12 bytes: its parent, its place and value packed into one word, and its vector
// number. A place from 131071 on or a value from 32767 on does not fit the word; such a node carries
// a mark instead and its place and value are kept in a side table. The index holds node numbers
// (HashIndex) and is refilled from the nodes when it grows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/firing/BlockVec.h"
#include "engine/firing/HashIndex.h"

namespace torv {

constexpr uint32_t NoNode = 0xFFFFFFFFu;

// A diagram node as its users see it.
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
    static constexpr uint64_t RootHash = 0x243F6A8885A308D3ull;

    // The nodes of a vector's path with their hashes: node[i] is the node reached after places[0..i]
    // (the root when none of them holds a value), hash[i] its key.
    struct Path {
        std::vector<uint32_t> node;
        std::vector<uint64_t> hash;
        explicit Path(size_t n = 0) : node(n, Root), hash(n, RootHash) {}
        void resize(size_t n) {
            node.resize(n, Root);
            hash.resize(n, RootHash);
        }
        // Takes over the first n entries of another path.
        void copyPrefix(const Path& other, size_t n) {
            std::copy(other.node.begin(), other.node.begin() + static_cast<std::ptrdiff_t>(n), node.begin());
            std::copy(other.hash.begin(), other.hash.begin() + static_cast<std::ptrdiff_t>(n), hash.begin());
        }
    };

    // Enters the vector values[p] over the given places (ascending) and returns its leaf. Nodes
    // already entered are never changed, new ones are numbered after them; a failed allocation
    // throws std::bad_alloc and leaves the diagram as it was.
    uint32_t Insert(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places);
    // The same, reusing a known beginning: path (size places.size()) is valid for places[0..from)
    // and is completed for this vector.
    uint32_t InsertFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places, Path& path,
                        size_t from);
    // Fills path for the vector of the leaf; placeIndex maps place numbers to positions.
    void PathOf(uint32_t leaf, const std::vector<uint32_t>& places, const std::vector<uint32_t>& placeIndex,
                Path& path) const;
    // The leaf of the vector, or NoNode when it was never entered.
    uint32_t Find(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const;
    // Find that reuses a known beginning (path as for InsertFrom) and fills path further; on NoNode,
    // failedAt is the index in places where the vector left the diagram (path is valid before it).
    uint32_t FindFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places, Path& path,
                      size_t from, size_t& failedAt) const;
    // Writes the vector of the leaf into values: the places on the path get their value, all others 0.
    void ReSet(uint32_t leaf, std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const;

    uint32_t Up(uint32_t n) const { return nodes_[n].up; }
    uint32_t Pnr(uint32_t n) const {
        const uint32_t k = nodes_[n].key;
        return n == Root ? 0xFFFFFFFFu : k != WideKey ? k >> ValueBits : wide(n).first;
    }
    uint32_t Mult(uint32_t n) const {
        const uint32_t k = nodes_[n].key;
        return n == Root ? 0 : k != WideKey ? k & ValueMask : wide(n).second;
    }
    uint32_t Position(uint32_t n) const { return nodes_[n].pos; }
    void SetPosition(uint32_t n, uint32_t pos) { nodes_[n].pos = pos; }

    // The vector number of a node, readable and writable like a field.
    class PositionRef {
    public:
        PositionRef(Diagram& d, uint32_t n) : d_(&d), n_(n) {}
        operator uint32_t() const { return d_->Position(n_); }
        PositionRef& operator=(uint32_t pos) {
            d_->SetPosition(n_, pos);
            return *this;
        }

    private:
        Diagram* d_;
        uint32_t n_;
    };
    // A node with a writable vector number.
    struct NodeRef {
        uint32_t up, Pnr, Mult;
        PositionRef Position;
    };
    NodeRef node(uint32_t n) { return NodeRef{Up(n), Pnr(n), Mult(n), PositionRef(*this, n)}; }
    NDRec node(uint32_t n) const { return NDRec{Up(n), Pnr(n), Mult(n), Position(n)}; }

    uint32_t size() const { return static_cast<uint32_t>(nodes_.size()); }
    size_t bytes() const;
    void Clear(); // DelDiagrams: only the root remains

private:
    struct Node {
        uint32_t up;
        uint32_t key; // place << ValueBits | value, or WideKey
        uint32_t pos;
    };
    static constexpr unsigned ValueBits = 15;
    static constexpr uint32_t ValueMask = (1u << ValueBits) - 1;
    static constexpr uint32_t WideKey = 0xFFFFFFFFu; // place and value in wide_
    static uint32_t Pack(uint32_t p, uint32_t v) {
        return p < (1u << (32 - ValueBits)) - 1 && v < ValueMask ? p << ValueBits | v : WideKey;
    }
    const std::pair<uint32_t, uint32_t>& wide(uint32_t n) const { return wide_.find(n)->second; }

    // The key of the child with place p and value v below a node whose key is h.
    static uint64_t ChildHash(uint64_t h, uint32_t p, uint32_t v);
    uint64_t hashOf(uint32_t n) const; // walks up to the root; for the rare removal only
    bool isChild(uint32_t c, uint32_t up, uint32_t p, uint32_t v) const {
        const Node& r = nodes_[c];
        const uint32_t key = Pack(p, v);
        return r.up == up && r.key == key && (key != WideKey || wide(c) == std::make_pair(p, v));
    }
    // Follows the vector from places[from] on as far as the diagram holds it, filling path; returns
    // the index of the first place whose node is missing (places.size() when there is none). The
    // hashes of path are filled to the end either way.
    size_t follow(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places, Path& path,
                  size_t from) const;
    uint32_t addChild(uint32_t up, uint32_t p, uint32_t v, uint64_t h);
    void growIndex();
    void rollBack(uint32_t keep); // removes the nodes from keep on

    MemBudget* budget_;
    BlockVec<Node> nodes_;
    HashIndex index_; // every node but the root
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> wide_; // node -> (place, value)
};

} // namespace torv
