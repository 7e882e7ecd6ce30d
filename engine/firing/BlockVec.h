#pragma once
// Growable arrays for the big stores of the state graph: elements live in blocks addressed by
// number in O(1), so growth never copies what is stored and never needs twice the memory. All
// blocks are charged against one memory budget, which turns "the machine is full" into a clean
// std::bad_alloc before the operating system starts killing processes.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/Pages.h"

namespace torv {

// Bytes the state store may hold. Exceeding it throws std::bad_alloc at the point of allocation.
class MemBudget {
public:
    explicit MemBudget(size_t limit = 0) : limit_(limit) {}
    void setLimit(size_t limit) { limit_ = limit; }
    size_t limit() const { return limit_; }
    size_t used() const { return used_; }
    void charge(size_t bytes) {
        if (limit_ && used_ + bytes > limit_) throw std::bad_alloc();
        used_ += bytes;
    }
    void refund(size_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }

private:
    size_t limit_ = 0; // 0: no limit
    size_t used_ = 0;
};

// Bytes charged against a budget for as long as the object lives: the work structures of an analysis
// that runs beside the state store count against the same limit. add() throws std::bad_alloc beyond it.
class MemCharge {
public:
    explicit MemCharge(MemBudget& b, size_t bytes = 0) : b_(b) { add(bytes); }
    ~MemCharge() { b_.refund(bytes_); }
    MemCharge(const MemCharge&) = delete;
    MemCharge& operator=(const MemCharge&) = delete;
    void add(size_t bytes) {
        b_.charge(bytes);
        bytes_ += bytes;
    }
    void give(size_t bytes) {
        bytes = std::min(bytes, bytes_);
        b_.refund(bytes);
        bytes_ -= bytes;
    }
    size_t bytes() const { return bytes_; }

private:
    MemBudget& b_;
    size_t bytes_ = 0;
};

// The budget of a state store: three quarters of the physical memory (0, no limit, when it cannot be
// told). Beyond it a run ends as "Memory exhausted!" with a usable graph rather than being killed by
// the operating system.
size_t DefaultMemoryBudget();

// Blocks grow from 2^MinShift elements by doubling until a block fills whole huge pages; from then on
// every block has that size. Small stores stay small, and the big ones are read through huge pages,
// which matters because the diagrams and the state records are read at random.
template <class T, unsigned MinShift = 10>
class BlockVec {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> && sizeof(T) <= 4096);
    // Elements of a big block: a multiple of 2 MB in bytes.
    static constexpr unsigned BigShift = std::max(MinShift + 1, static_cast<unsigned>(std::countr_zero(HugePage) - std::countr_zero(sizeof(T))));
    static constexpr size_t Big = size_t(1) << BigShift;
    static constexpr size_t Small = size_t(1) << MinShift;
    static constexpr size_t FirstBig = BigShift - MinShift + 1; // index of the first block of Big elements

public:
    explicit BlockVec(MemBudget* budget = nullptr) : budget_(budget) {}
    BlockVec(const BlockVec&) = delete;
    BlockVec& operator=(const BlockVec&) = delete;
    ~BlockVec() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return *at(i); }
    const T& operator[](size_t i) const { return *at(i); }

    // Makes room for k more elements; afterwards k push_backs cannot fail. Nothing stored changes
    // when this throws.
    void reserveMore(size_t k) {
        while (capacity_ < size_ + k) {
            const size_t n = blockSize(blocks_.size());
            if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() * 2 + 8);
            if (budget_) budget_->charge(n * sizeof(T));
            try {
                blocks_.push_back(n >= Big ? static_cast<T*>(AllocatePages(n * sizeof(T))) : new T[n]);
            } catch (...) {
                if (budget_) budget_->refund(n * sizeof(T));
                throw;
            }
            capacity_ += n;
        }
    }
    void push_back(const T& v) {
        reserveMore(1);
        (*this)[size_++] = v;
    }
    T& back() { return *at(size_ - 1); }
    void pop_back() { --size_; }
    void clear() {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const size_t n = blockSize(b);
            if (n >= Big) FreePages(blocks_[b], n * sizeof(T));
            else delete[] blocks_[b];
        }
        if (budget_) budget_->refund(capacity_ * sizeof(T));
        blocks_.clear();
        blocks_.shrink_to_fit();
        size_ = capacity_ = 0;
    }
    // The bytes held. Pages are taken when first written, so the whole pages (huge pages in a big
    // block) beyond the last element are not counted; the budget is charged for whole blocks.
    size_t bytes() const {
        if (blocks_.empty()) return 0;
        const size_t page = blockSize(blocks_.size() - 1) >= Big ? size_t(2) << 20 : 4096;
        return capacity_ * sizeof(T) - (capacity_ - size_) * sizeof(T) / page * page;
    }

private:
    static size_t blockSize(size_t b) { return b == 0 ? Small : b < FirstBig ? Small << (b - 1) : Big; }
    T* at(size_t i) const {
        if (i >= Big) return blocks_[FirstBig - 1 + (i >> BigShift)] + (i & (Big - 1));
        if (i < Small) return blocks_[0] + i;
        // Block b (1 <= b < FirstBig) holds [Small << (b - 1), Small << b).
        const unsigned w = static_cast<unsigned>(std::bit_width(i));
        return blocks_[w - MinShift] + (i ^ (size_t(1) << (w - 1)));
    }

    MemBudget* budget_;
    std::vector<T*> blocks_;
    size_t size_ = 0, capacity_ = 0;
};

// A zero-filled array of 32-bit slots for the open-addressing indexes of the store. Its memory comes
// straight from the operating system: fresh pages are already zero and cost nothing until touched,
// so a resize() hands out the new array and gives the old one back before the caller refills the
// new one from its own records; the process never holds both filled at once. Large arrays ask for
// transparent huge pages, which saves most of the address-translation misses of random probing.
class SlotArray {
public:
    explicit SlotArray(MemBudget* budget = nullptr) : budget_(budget) {}
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;
    ~SlotArray() { release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint32_t& operator[](size_t i) { return data_[i]; }
    const uint32_t& operator[](size_t i) const { return data_[i]; }
    size_t bytes() const { return size_ * sizeof(uint32_t); }

    // Replaces the array by n zero slots; the old contents are gone. Throws std::bad_alloc with the
    // old array untouched.
    void resize(size_t n);
    void release();

private:
    MemBudget* budget_;
    uint32_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace torv
