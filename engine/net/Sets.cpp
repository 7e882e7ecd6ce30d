/*
 * Set operations on PTREC bit vectors, where element n is bit n % 32 of word n / 32. Each
 * operation that can clear bits calls CLEAN, so a set never ends in a zero word; INCLUSIO, EQUAL
 * and MAXEL rely on that.
 */
#include "engine/net/Sets.h"

#include <algorithm>

namespace torv {

size_t PTREC::count() const {
    size_t n = 0;
    for (uint32_t x : w_) n += static_cast<size_t>(__builtin_popcount(x));
    return n;
}

void CLEARSET(PTREC& s) { s = PTREC{}; }

void CLEAN(PTREC& s) {
    while (!s.w_.empty() && s.w_.back() == 0) s.w_.pop_back();
}

// Example: n = 37 is bit 5 of word 1, so including it into an empty set grows the vector to two
// words. Excluding trims only when the cleared word was the last one, since a zero word inside the
// vector is allowed.
void INEXCL(PTREC& s, uint32_t n, bool include) {
    const size_t word = n / 32;
    const uint32_t bit = 1u << (n % 32);
    if (include) {
        if (word >= s.w_.size()) s.w_.resize(word + 1, 0);
        s.w_[word] |= bit;
    } else if (word < s.w_.size()) {
        s.w_[word] &= ~bit;
        if (word + 1 == s.w_.size()) CLEAN(s);
    }
}

bool EL(uint32_t n, const PTREC& s) {
    const size_t word = n / 32;
    return word < s.words().size() && (s.words()[word] >> (n % 32) & 1u);
}

bool INCLUSIO(const PTREC& a, const PTREC& b) {
    const auto& x = a.words();
    const auto& y = b.words();
    // The last word of a longer a is non-zero, so a holds an element that b lacks.
    if (x.size() > y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] & ~y[i]) return false;
    return true;
}

bool EQUAL(const PTREC& a, const PTREC& b) { return a == b; }

void UNION(PTREC& a, const PTREC& b) {
    if (b.w_.size() > a.w_.size()) a.w_.resize(b.w_.size(), 0);
    for (size_t i = 0; i < b.w_.size(); ++i) a.w_[i] |= b.w_[i];
}

bool NonEmptyInters(const PTREC& a, const PTREC& b) {
    const size_t n = std::min(a.words().size(), b.words().size());
    for (size_t i = 0; i < n; ++i)
        if (a.words()[i] & b.words()[i]) return true;
    return false;
}

void INTERS(PTREC& a, const PTREC& b) {
    // Words beyond b's end would all become zero, so they are dropped before the loop.
    if (a.w_.size() > b.w_.size()) a.w_.resize(b.w_.size());
    for (size_t i = 0; i < a.w_.size(); ++i) a.w_[i] &= b.w_[i];
    CLEAN(a);
}

void DIFF(PTREC& a, const PTREC& b) {
    const size_t n = std::min(a.w_.size(), b.w_.size());
    for (size_t i = 0; i < n; ++i) a.w_[i] &= ~b.w_[i];
    CLEAN(a);
}

uint32_t MINEL(const PTREC& s) {
    const auto& w = s.words();
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i]) return static_cast<uint32_t>(i * 32 + __builtin_ctz(w[i]));
    return 0;
}

uint32_t MAXEL(const PTREC& s) {
    const auto& w = s.words();
    if (w.empty()) return 0;
    // The last word is never zero, so clz is defined. Example: words {0, 0x20} give 32 + 31 - 26 =
    // 37.
    return static_cast<uint32_t>((w.size() - 1) * 32 + 31 - __builtin_clz(w.back()));
}

} // namespace torv
