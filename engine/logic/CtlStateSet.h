#pragma once
// A set of state numbers with constant-time membership, growing with the largest number put in,
// and a count so that "empty" needs no scan.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace torv {

class StateSet {
public:
    bool contains(uint32_t s) const {
        const size_t w = s >> 6;
        return w < bits_.size() && (bits_[w] >> (s & 63) & 1);
    }
    // Throws std::bad_alloc with the set unchanged.
    void insert(uint32_t s) {
        const size_t w = s >> 6;
        if (w >= bits_.size()) bits_.resize(std::max(w + 1, bits_.size() * 2), 0);
        const uint64_t b = uint64_t(1) << (s & 63);
        if (!(bits_[w] & b)) {
            bits_[w] |= b;
            ++count_;
        }
    }
    void erase(uint32_t s) {
        const size_t w = s >> 6;
        if (w >= bits_.size()) return;
        const uint64_t b = uint64_t(1) << (s & 63);
        if (bits_[w] & b) {
            bits_[w] &= ~b;
            --count_;
        }
    }
    void clear() {
        bits_.clear();
        bits_.shrink_to_fit();
        count_ = 0;
    }
    bool empty() const { return count_ == 0; }
    uint64_t size() const { return count_; }

private:
    std::vector<uint64_t> bits_;
    uint64_t count_ = 0;
};

} // namespace torv
