#pragma once
// An open-addressing index of record numbers 1, 2, ... for the store's lookups by content (diagram
// nodes by the beginning of their vector; timed states by their pair of leaves). The records
// themselves stay where they are; a slot holds a record number and, in the bits that number does
// not need yet, a few more bits of its hash, so that a probe reads the record only when those bits
// agree. That allows a load of up to 9/10 with one record read per successful lookup. The slot is
// taken from the high bits of the hash (multiply-shift), so any table size works and the table
// grows by a fifth at a time, refilled from the records.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/firing/BlockVec.h"

namespace torv {

class HashIndex {
public:
    explicit HashIndex(MemBudget* budget = nullptr) : slots_(budget) {}

    bool empty() const { return slots_.empty(); }
    size_t bytes() const { return slots_.bytes(); }
    void release() {
        slots_.release();
        tagBits_ = 0;
        tagMask_ = 0;
    }

    // The first record with hash h for which is(record) holds; 0 when none.
    template <class Is>
    uint32_t find(uint64_t h, Is is) const {
        size_t at = Home(h);
        for (uint32_t r; (r = Candidate(h, at)) != 0;)
            if (is(r)) return r;
        return 0;
    }

    // A lookup in steps, so that the lookups of several keys can overlap their memory reads: Home
    // gives the first slot to look at (Prefetch asks the processor for it), Candidate the next
    // record from slot `at` on whose stored hash bits agree with h (0: there is none) and moves `at`
    // past it. The caller then checks the record and asks for the next candidate when it differs.
    size_t Home(uint64_t h) const { return slots_.empty() ? 0 : home(h); }
    void Prefetch(size_t at) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[at]);
    }
    uint32_t Candidate(uint64_t h, size_t& at) const {
        if (slots_.empty()) return 0;
        const size_t cap = slots_.size();
        const uint32_t tag = static_cast<uint32_t>(h) & tagMask_;
        for (;;) {
            const uint32_t s = slots_[at];
            if (s == 0) return 0;
            if (++at == cap) at = 0;
            if ((s & tagMask_) == tag) return s >> tagBits_;
        }
    }

    // TRUE when one more record beside `count` needs a larger table.
    bool FullFor(uint32_t count) const { return (static_cast<size_t>(count) + 1) * 10 > slots_.size() * 9; }

    // Room for one more record beside `count`: when the table would be too full, a larger one is
    // filled with records 1..count (hashOf(record)). Throws std::bad_alloc with the index unchanged.
    template <class HashOf>
    void reserveOneMore(uint32_t count, HashOf hashOf) {
        if (!FullFor(count)) return;
        const size_t old = slots_.size();
        const size_t cap = std::max<size_t>(1024, (old + old / 5 + 1023) / 1024 * 1024);
        slots_.resize(cap);
        // Record numbers up to the next growth must fit beside the tag.
        const unsigned idBits = static_cast<unsigned>(std::bit_width(cap * 9 / 10 + 1));
        tagBits_ = idBits >= 32 ? 0 : 32 - idBits;
        tagMask_ = tagBits_ == 0 ? 0 : (1u << tagBits_) - 1;
        // The records' slots are scattered over the table: each one is asked for some records
        // ahead of its insertion, so that the misses overlap instead of following one another.
        constexpr uint32_t Ahead = 16;
        uint64_t ahead[Ahead];
        for (uint64_t r = 1; r <= uint64_t(count) + Ahead; ++r) {
            if (r > Ahead) insert(ahead[(r - Ahead) % Ahead], static_cast<uint32_t>(r - Ahead));
            if (r <= count) {
                const uint64_t h = hashOf(r);
                ahead[r % Ahead] = h;
                __builtin_prefetch(&slots_[home(h)], 1);
            }
        }
    }

    // Enters a record; reserveOneMore must have made room for it.
    void insert(uint64_t h, uint32_t record) {
        const size_t cap = slots_.size();
        size_t i = home(h);
        while (slots_[i] != 0)
            if (++i == cap) i = 0;
        slots_[i] = record << tagBits_ | (static_cast<uint32_t>(h) & tagMask_);
    }

    // Removes a record entered with hash h; hashOf gives the hashes of the records behind it.
    template <class HashOf>
    void erase(uint64_t h, uint32_t record, HashOf hashOf) {
        const size_t cap = slots_.size();
        size_t i = home(h);
        while (slots_[i] >> tagBits_ != record)
            if (++i == cap) i = 0;
        // Refill the hole with a later entry of the run that may live there (linear probing).
        for (size_t j = i;;) {
            if (++j == cap) j = 0;
            const uint32_t s = slots_[j];
            if (s == 0) break;
            const size_t k = home(hashOf(s >> tagBits_));
            const bool stays = i <= j ? (k > i && k <= j) : (k > i || k <= j);
            if (stays) continue;
            slots_[i] = s;
            i = j;
        }
        slots_[i] = 0;
    }

private:
    size_t home(uint64_t h) const { return static_cast<size_t>((static_cast<unsigned __int128>(h) * slots_.size()) >> 64); }

    SlotArray slots_;
    unsigned tagBits_ = 0;
    uint32_t tagMask_ = 0;
};

} // namespace torv
