/*
 * Allocates zero-filled page memory through mmap, or through calloc under the address sanitizer;
 * FreePages rounds the size like AllocatePages, so it needs the same byte count.
 */
#include "engine/core/Pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace torv {

namespace {

// The sanitizers watch only the heap; with them the memory stays on it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UseMmap = false;
#else
constexpr bool UseMmap = true;
#endif

// Rounds up to whole 4096-byte pages below 2 MB and to whole huge pages from there: 5000 becomes
// 8192, 3 MB becomes 4 MB.
size_t MappedBytes(size_t b) { return b >= HugePage ? (b + HugePage - 1) / HugePage * HugePage : (b + 4095) / 4096 * 4096; }

} // namespace

void* AllocatePages(size_t bytes) {
    if (!UseMmap) {
        void* p = std::calloc(bytes, 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    bytes = MappedBytes(bytes);
    if (bytes < HugePage) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return p;
    }
    // Huge pages need 2 MB alignment: map one huge page more and trim both ends.
    void* raw = mmap(nullptr, bytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // Example: raw 1 MB past a 2 MB boundary gives aligned 1 MB higher, and 1 MB is unmapped in
    // front and 1 MB behind.
    const uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + bytes + HugePage, used = aligned + bytes;
    if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreePages(void* p, size_t bytes) {
    if (!p) return;
    if (!UseMmap) std::free(p);
    else munmap(p, MappedBytes(bytes));
}

} // namespace torv
