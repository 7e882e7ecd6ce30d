#include "engine/firing/Diagram.h"

#include <memory>

namespace torv {

namespace {

// Bytes charged for one entry of the side table of wide nodes.
constexpr size_t WideEntryBytes = 48;

} // namespace

Diagram::Diagram(MemBudget* budget) : budget_(budget), nodes_(budget), index_(budget) { Clear(); }

void Diagram::Clear() {
    nodes_.clear();
    index_.release();
    if (budget_) budget_->refund(wide_.size() * WideEntryBytes);
    wide_.clear();
    nodes_.push_back(Node{NoNode, 0, 0});
}

size_t Diagram::bytes() const { return nodes_.bytes() + index_.bytes() + wide_.size() * WideEntryBytes; }

uint64_t Diagram::ChildHash(uint64_t h, uint32_t p, uint32_t v) {
    // Distinct places and values below one parent give distinct keys (an odd multiplier and the
    // mixing steps are one-to-one); the index takes its slot from the high bits and its stored hash
    // bits from the low ones, so the mixing must reach both.
    uint64_t x = h ^ (static_cast<uint64_t>(p) << 32 | v) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t Diagram::hashOf(uint32_t n) const {
    std::vector<uint32_t> chain;
    for (uint32_t m = n; m != Root; m = nodes_[m].up) chain.push_back(m);
    uint64_t h = RootHash;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) h = ChildHash(h, Pnr(*it), Mult(*it));
    return h;
}

void Diagram::growIndex() {
    // The larger index is filled from the nodes. A node's key needs its parent's, and a parent is
    // always older than its children, so one pass in node order computes them all.
    const size_t count = size();
    const size_t bytes = count * sizeof(uint64_t);
    if (budget_) budget_->charge(bytes);
    try {
        // Whole pages from the system, huge where possible: a heap block this large would be fresh
        // pages, faulted in one by one at every growth.
        struct Free {
            size_t bytes;
            void operator()(uint64_t* p) const { FreePages(p, bytes); }
        };
        std::unique_ptr<uint64_t[], Free> key(static_cast<uint64_t*>(AllocatePages(bytes)), Free{bytes});
        key[0] = RootHash;
        constexpr uint32_t Ahead = 16;  // a parent's key is asked for that many nodes ahead
        for (uint32_t n = 1; n < count; ++n) {
            if (n + Ahead < count) __builtin_prefetch(&key[nodes_[n + Ahead].up]);
            key[n] = ChildHash(key[nodes_[n].up], Pnr(n), Mult(n));
        }
        index_.reserveOneMore(static_cast<uint32_t>(count - 1), [&](uint32_t r) { return key[r]; });
    } catch (...) {
        if (budget_) budget_->refund(bytes);
        throw;
    }
    if (budget_) budget_->refund(bytes);
}

uint32_t Diagram::addChild(uint32_t up, uint32_t p, uint32_t v, uint64_t h) {
    // Room first, so that a failure leaves the diagram as it was.
    if (index_.FullFor(size() - 1)) growIndex();
    nodes_.reserveMore(1);
    const uint32_t key = Pack(p, v);
    const uint32_t n = size();
    if (key == WideKey) {
        if (budget_) budget_->charge(WideEntryBytes);
        try {
            wide_.emplace(n, std::make_pair(p, v));
        } catch (...) {
            if (budget_) budget_->refund(WideEntryBytes);
            throw;
        }
    }
    nodes_.push_back(Node{up, key, 0});
    index_.insert(h, n);
    return n;
}

size_t Diagram::follow(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places, Path& path,
                       size_t from) const {
    const size_t n = places.size();
    // The keys of the whole rest of the path, and a request for each one's index slot.
    uint64_t h = from == 0 ? RootHash : path.hash[from - 1];
    for (size_t i = from; i < n; ++i) {
        const uint32_t p = places[i], v = values[p];
        if (v != 0) {
            h = ChildHash(h, p, v);
            index_.Prefetch(index_.Home(h));
        }
        path.hash[i] = h;
    }
    // The first candidate of each slot, and a request for its node. No candidate: the vector is
    // not in the diagram beyond that place.
    size_t limit = n;
    for (size_t i = from; i < n; ++i) {
        const uint32_t v = values[places[i]];
        if (v == 0) continue;
        size_t at = index_.Home(path.hash[i]);
        const uint32_t c = index_.Candidate(path.hash[i], at);
        if (c == 0) {
            limit = i;
            break;
        }
        __builtin_prefetch(&nodes_[c]);
        path.node[i] = c;
    }
    // Accept the candidates in order; one whose parent, place or value differs is passed over for
    // the next one with the same hash bits.
    uint32_t cur = from == 0 ? Root : path.node[from - 1];
    for (size_t i = from; i < n; ++i) {
        const uint32_t p = places[i], v = values[p];
        if (v != 0) {
            if (i == limit) return i;
            uint32_t c = path.node[i];
            if (!isChild(c, cur, p, v)) {
                c = index_.find(path.hash[i], [&](uint32_t r) { return isChild(r, cur, p, v); });
                if (c == 0) return i;
            }
            cur = c;
        }
        path.node[i] = cur;
    }
    return n;
}

uint32_t Diagram::Insert(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) {
    Path path(places.size());
    return InsertFrom(values, places, path, 0);
}

uint32_t Diagram::InsertFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places, Path& path,
                             size_t from) {
    const size_t n = places.size();
    size_t i = follow(values, places, path, from);
    if (i == n) return n == 0 ? Root : path.node[n - 1];
    // Below a new node every node is new: no more lookups.
    uint32_t cur = i == 0 ? Root : path.node[i - 1];
    const uint32_t before = size();
    try {
        for (; i < n; ++i) {
            const uint32_t p = places[i], v = values[p];
            if (v != 0) cur = addChild(cur, p, v, path.hash[i]);
            path.node[i] = cur;
        }
    } catch (...) {
        rollBack(before);
        throw;
    }
    return cur;
}

void Diagram::rollBack(uint32_t keep) {
    while (size() > keep) {
        const uint32_t n = size() - 1;
        index_.erase(hashOf(n), n, [this](uint32_t m) { return hashOf(m); });
        if (nodes_[n].key == WideKey) {
            wide_.erase(n);
            if (budget_) budget_->refund(WideEntryBytes);
        }
        nodes_.pop_back();
    }
}

void Diagram::PathOf(uint32_t leaf, const std::vector<uint32_t>& places, const std::vector<uint32_t>& placeIndex,
                     Path& path) const {
    path.node.assign(places.size(), NoNode);
    path.hash.resize(places.size());
    for (uint32_t n = leaf; n != Root && n != NoNode; n = nodes_[n].up) path.node[placeIndex[Pnr(n)]] = n;
    uint32_t cur = Root;
    uint64_t h = RootHash;
    for (size_t i = 0; i < places.size(); ++i) {
        uint32_t& x = path.node[i];
        if (x == NoNode) {
            x = cur;
        } else {
            cur = x;
            h = ChildHash(h, places[i], Mult(x));
        }
        path.hash[i] = h;
    }
}

uint32_t Diagram::Find(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const {
    Path path(places.size());
    size_t failedAt = 0;
    return FindFrom(values, places, path, 0, failedAt);
}

uint32_t Diagram::FindFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places, Path& path,
                           size_t from, size_t& failedAt) const {
    const size_t n = places.size();
    const size_t i = follow(values, places, path, from);
    if (i < n) {
        failedAt = i;
        return NoNode;
    }
    return n == 0 ? Root : path.node[n - 1];
}

void Diagram::ReSet(uint32_t leaf, std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const {
    for (uint32_t p : places) values[p] = 0;
    for (uint32_t n = leaf; n != Root && n != NoNode; n = nodes_[n].up) values[Pnr(n)] = Mult(n);
}

} // namespace torv
