#include "engine/firing/Diagram.h"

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

uint64_t Diagram::hash(uint32_t up, uint32_t p, uint32_t v) {
    // The slot is taken from the high bits (multiply-shift), so they must depend on every key bit.
    uint64_t h = up * 0x9E3779B97F4A7C15ull ^ p * 0xC2B2AE3D27D4EB4Full ^ v * 0x165667B19E3779F9ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

uint32_t Diagram::child(uint32_t up, uint32_t p, uint32_t v) const {
    const uint32_t key = Pack(p, v);
    const uint32_t n = index_.find(hash(up, p, v), [&](uint32_t c) {
        const Node& r = nodes_[c];
        return r.up == up && r.key == key && (key != WideKey || wide(c) == std::make_pair(p, v));
    });
    return n == 0 ? NoNode : n;
}

uint32_t Diagram::addChild(uint32_t up, uint32_t p, uint32_t v) {
    // Room first, so that a failure leaves the diagram as it was.
    index_.reserveOneMore(size() - 1, [this](uint32_t n) { return hashOf(n); });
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
    index_.insert(hash(up, p, v), n);
    return n;
}

uint32_t Diagram::Insert(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) {
    uint32_t cur = Root;
    size_t i = 0;
    for (; i < places.size(); ++i) {
        const uint32_t p = places[i], v = values[p];
        if (v == 0) continue;
        const uint32_t c = child(cur, p, v);
        if (c == NoNode) break;
        cur = c;
    }
    if (i == places.size()) return cur;
    // Below a new node every node is new: no more lookups.
    const uint32_t before = size();
    try {
        for (; i < places.size(); ++i) {
            const uint32_t p = places[i], v = values[p];
            if (v != 0) cur = addChild(cur, p, v);
        }
    } catch (...) {
        rollBack(before);
        throw;
    }
    return cur;
}

uint32_t Diagram::InsertFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places,
                             std::vector<uint32_t>& path, size_t from) {
    uint32_t cur = from == 0 ? Root : path[from - 1];
    size_t i = from;
    for (; i < places.size(); ++i) {
        const uint32_t p = places[i], v = values[p];
        if (v != 0) {
            const uint32_t c = child(cur, p, v);
            if (c == NoNode) break;
            cur = c;
        }
        path[i] = cur;
    }
    if (i == places.size()) return cur;
    const uint32_t before = size();
    try {
        for (; i < places.size(); ++i) {
            const uint32_t p = places[i], v = values[p];
            if (v != 0) cur = addChild(cur, p, v);
            path[i] = cur;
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
                     std::vector<uint32_t>& path) const {
    path.assign(places.size(), NoNode);
    for (uint32_t n = leaf; n != Root && n != NoNode; n = nodes_[n].up) path[placeIndex[Pnr(n)]] = n;
    uint32_t cur = Root;
    for (uint32_t& x : path) {
        if (x == NoNode) x = cur;
        else cur = x;
    }
}

uint32_t Diagram::Find(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const {
    uint32_t cur = Root;
    for (uint32_t p : places) {
        const uint32_t v = values[p];
        if (v == 0) continue;
        cur = child(cur, p, v);
        if (cur == NoNode) return NoNode;
    }
    return cur;
}

uint32_t Diagram::FindFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places,
                           std::vector<uint32_t>& path, size_t from, size_t& failedAt) const {
    uint32_t cur = from == 0 ? Root : path[from - 1];
    for (size_t i = from; i < places.size(); ++i) {
        const uint32_t p = places[i], v = values[p];
        if (v != 0) {
            cur = child(cur, p, v);
            if (cur == NoNode) {
                failedAt = i;
                return NoNode;
            }
        }
        path[i] = cur;
    }
    return cur;
}

void Diagram::ReSet(uint32_t leaf, std::vector<uint32_t>& values, const std::vector<uint32_t>& places) const {
    for (uint32_t p : places) values[p] = 0;
    for (uint32_t n = leaf; n != Root && n != NoNode; n = nodes_[n].up) values[Pnr(n)] = Mult(n);
}

} // namespace torv
