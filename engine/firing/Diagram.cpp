#include "engine/firing/Diagram.h"

namespace torv {

Diagram::Diagram(MemBudget* budget) : budget_(budget), nodes_(budget) { Clear(); }

void Diagram::Clear() {
    nodes_.clear();
    if (budget_) budget_->refund(table_.size() * sizeof(uint32_t));
    table_.clear();
    table_.shrink_to_fit();
    used_ = 0;
    nodes_.push_back(NDRec{NoNode, 0xFFFFFFFFu, 0, 0});
}

uint64_t Diagram::hash(uint32_t up, uint32_t p, uint32_t v) {
    // Every key bit must reach the low bits the table is indexed by: a full 64-bit finaliser.
    uint64_t h = up * 0x9E3779B97F4A7C15ull ^ p * 0xC2B2AE3D27D4EB4Full ^ v * 0x165667B19E3779F9ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

uint32_t Diagram::child(uint32_t up, uint32_t p, uint32_t v) const {
    if (table_.empty()) return NoNode;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash(up, p, v) & mask;; i = (i + 1) & mask) {
        const uint32_t n = table_[i];
        if (n == 0) return NoNode;
        const NDRec& r = nodes_[n];
        if (r.up == up && r.Pnr == p && r.Mult == v) return n;
    }
}

void Diagram::grow() {
    const size_t cap = table_.empty() ? 1024 : table_.size() * 2;
    if (budget_) budget_->charge(cap * sizeof(uint32_t));
    std::vector<uint32_t> t;
    try {
        t.assign(cap, 0);
    } catch (...) {
        if (budget_) budget_->refund(cap * sizeof(uint32_t));
        throw;
    }
    const size_t mask = cap - 1;
    for (uint32_t n : table_) {
        if (n == 0) continue;
        const NDRec& r = nodes_[n];
        size_t i = hash(r.up, r.Pnr, r.Mult) & mask;
        while (t[i] != 0) i = (i + 1) & mask;
        t[i] = n;
    }
    if (budget_) budget_->refund(table_.size() * sizeof(uint32_t));
    table_.swap(t);
}

uint32_t Diagram::addChild(uint32_t up, uint32_t p, uint32_t v) {
    // Room first, so that a failure leaves the diagram as it was.
    if ((used_ + 1) * 10 > table_.size() * 7) grow();
    nodes_.reserveMore(1);
    const uint32_t n = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(NDRec{up, p, v, 0});
    const size_t mask = table_.size() - 1;
    size_t i = hash(up, p, v) & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = n;
    ++used_;
    return n;
}

uint32_t Diagram::Insert(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places) {
    uint32_t cur = Root;
    for (uint32_t p : places) {
        const uint32_t v = values[p];
        if (v == 0) continue;
        const uint32_t c = child(cur, p, v);
        cur = c != NoNode ? c : addChild(cur, p, v);
    }
    return cur;
}

uint32_t Diagram::InsertFrom(const std::vector<uint32_t>& values, const std::vector<uint32_t>& places,
                             std::vector<uint32_t>& path, size_t from) {
    uint32_t cur = from == 0 ? Root : path[from - 1];
    for (size_t i = from; i < places.size(); ++i) {
        const uint32_t p = places[i], v = values[p];
        if (v != 0) {
            const uint32_t c = child(cur, p, v);
            cur = c != NoNode ? c : addChild(cur, p, v);
        }
        path[i] = cur;
    }
    return cur;
}

void Diagram::PathOf(uint32_t leaf, const std::vector<uint32_t>& places, const std::vector<uint32_t>& placeIndex,
                     std::vector<uint32_t>& path) const {
    path.assign(places.size(), NoNode);
    for (uint32_t n = leaf; n != Root && n != NoNode; n = nodes_[n].up) path[placeIndex[nodes_[n].Pnr]] = n;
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
    for (uint32_t n = leaf; n != Root && n != NoNode; n = nodes_[n].up) values[nodes_[n].Pnr] = nodes_[n].Mult;
}

} // namespace torv
