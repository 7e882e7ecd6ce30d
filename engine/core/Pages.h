#pragma once
// Memory straight from the operating system for large structures that are written once and read at
// random: fresh pages are zero, untouched pages cost nothing, and from 2 MB on a range is aligned for
// transparent huge pages and asks for them, so that writing it costs a fault per 2 MB, not per 4 KB.
#include <cstddef>

namespace torv {

// The size of a transparent huge page.
inline constexpr size_t HugePage = size_t(2) << 20;

// Zero-filled memory of at least bytes; throws std::bad_alloc. Give it back with FreePages and the
// same size.
void* AllocatePages(size_t bytes);
void FreePages(void* p, size_t bytes);

} // namespace torv
