#pragma once
// Growable arrays for the big stores of the state graph: elements live in fixed blocks addressed by
// number in O(1), so growth never copies what is stored and never needs twice the memory. All
// blocks are charged against one memory budget, which turns "the machine is full" into a clean
// std::bad_alloc before the operating system starts killing processes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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

template <class T, unsigned Shift = 14>
class BlockVec {
public:
    static constexpr size_t BlockSize = size_t(1) << Shift;

    explicit BlockVec(MemBudget* budget = nullptr) : budget_(budget) {}
    BlockVec(const BlockVec&) = delete;
    BlockVec& operator=(const BlockVec&) = delete;
    ~BlockVec() { clear(); }

    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> Shift][i & (BlockSize - 1)]; }
    const T& operator[](size_t i) const { return blocks_[i >> Shift][i & (BlockSize - 1)]; }

    // Makes room for k more elements; afterwards k push_backs cannot fail. Nothing stored changes
    // when this throws.
    void reserveMore(size_t k) {
        while (blocks_.size() * BlockSize < size_ + k) {
            if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() * 2 + 8);
            if (budget_) budget_->charge(BlockSize * sizeof(T));
            try {
                blocks_.push_back(std::make_unique_for_overwrite<T[]>(BlockSize));
            } catch (...) {
                if (budget_) budget_->refund(BlockSize * sizeof(T));
                throw;
            }
        }
    }
    void push_back(const T& v) {
        reserveMore(1);
        (*this)[size_++] = v;
    }
    void pop_back() { --size_; }
    void clear() {
        if (budget_) budget_->refund(blocks_.size() * BlockSize * sizeof(T));
        blocks_.clear();
        blocks_.shrink_to_fit();
        size_ = 0;
    }
    size_t bytes() const { return blocks_.size() * BlockSize * sizeof(T); }

private:
    MemBudget* budget_;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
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
    uint32_t operator[](size_t i) const { return data_[i]; }
    size_t bytes() const { return size_ * sizeof(uint32_t); }

    // Replaces the array by n zero slots; the old contents are gone. Throws std::bad_alloc with the
    // old array untouched.
    void resize(size_t n);
    void release();

private:
    static uint32_t* allocate(size_t n);
    static void deallocate(uint32_t* p, size_t n);

    MemBudget* budget_;
    uint32_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace torv
