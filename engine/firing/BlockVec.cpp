/*
 * Computes the default memory budget and does the allocation and release behind SlotArray, which
 * keep the budget's count matched.
 */
#include "engine/firing/BlockVec.h"

#include <unistd.h>

#include <cstdlib>

namespace torv {

size_t DefaultMemoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Dividing before multiplying by 3 keeps the product from overflowing: 16 GiB gives 12 GiB.
    return static_cast<size_t>(pages) * static_cast<size_t>(size) / 4 * 3;
}

void SlotArray::resize(size_t n) {
    // The charge comes first and the old array is released only after the new one exists, so a
    // throw leaves the old array and the budget as they were.
    if (budget_) budget_->charge(n * sizeof(uint32_t));
    uint32_t* p = nullptr;
    try {
        p = n ? static_cast<uint32_t*>(AllocatePages(n * sizeof(uint32_t))) : nullptr;
    } catch (...) {
        if (budget_) budget_->refund(n * sizeof(uint32_t));
        throw;
    }
    release();
    data_ = p;
    size_ = n;
}

void SlotArray::release() {
    FreePages(data_, size_ * sizeof(uint32_t));
    if (budget_) budget_->refund(size_ * sizeof(uint32_t));
    data_ = nullptr;
    size_ = 0;
}

} // namespace torv
