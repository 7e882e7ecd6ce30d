#pragma once
// The PNML reader's stores: values as the parser leaves them, records in blocks that never move, copies
// of short texts, and the index of ids. Private to the reader.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Pages.h"

namespace torv::pnml {

// A value of the document as the parser leaves it: ended by a zero byte in place, so that a record
// keeps a pointer, not a pointer and a length (nullptr: none).
using Text = const char*;

inline std::string_view View(Text t) { return t ? std::string_view(t) : std::string_view(); }

// The reader's memory: records, copied texts and the id index are taken from the front of regions
// that never move, and all of it is given back when the reader ends. The regions come straight from
// the system, zero-filled, the larger ones in huge pages: a document of many megabytes has tens of
// megabytes of records, which on small pages would cost a page fault every 4 KB.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        for (const auto& [p, bytes] : regions_) FreePages(p, bytes);
    }
    // Zero-filled bytes, aligned for any record.
    void* take(size_t bytes) {
        bytes = (bytes + 15) & ~size_t{15};
        if (left_ < bytes) grow(bytes);
        void* p = at_;
        at_ += bytes;
        left_ -= bytes;
        return p;
    }

private:
    // Regions grow fourfold from 64 KB to 64 MB, so that a small document takes little.
    void grow(size_t bytes) {
        size_t size = regions_.empty() ? size_t{64} << 10 : std::min(regions_.back().second * 4, size_t{64} << 20);
        size = std::max(size, bytes);
        regions_.emplace_back(AllocatePages(size), size);
        at_ = static_cast<char*>(regions_.back().first);
        left_ = size;
    }
    std::vector<std::pair<void*, size_t>> regions_;
    char* at_ = nullptr;
    size_t left_ = 0;
};

// Records in blocks of the arena: a list of a million records touches each page of memory once, where
// a growing array copies itself into new pages again and again. Records are plain values.
template <class T>
class Chunked {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit Chunked(Arena& arena) : arena_(&arena) {}
    template <class... A>
    T& emplace_back(A&&... a) {
        if (size_ % Per == 0) blocks_.push_back(static_cast<T*>(arena_->take(Per * sizeof(T))));
        T* at = new (blocks_.back() + size_ % Per) T{std::forward<A>(a)...};
        ++size_;
        return *at;
    }
    T& operator[](size_t i) { return blocks_[i / Per][i % Per]; }
    const T& operator[](size_t i) const { return blocks_[i / Per][i % Per]; }
    T& back() { return (*this)[size_ - 1]; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    template <class C, class R>
    class Iter {
    public:
        Iter(C* c, size_t i) : c_(c), i_(i) {}
        R& operator*() const { return (*c_)[i_]; }
        Iter& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iter& o) const { return i_ != o.i_; }
        bool operator==(const Iter& o) const { return i_ == o.i_; }

    private:
        C* c_;
        size_t i_;
    };
    Iter<Chunked, T> begin() { return {this, 0}; }
    Iter<Chunked, T> end() { return {this, size_}; }
    Iter<const Chunked, const T> begin() const { return {this, 0}; }
    Iter<const Chunked, const T> end() const { return {this, size_}; }

private:
    static constexpr size_t Per = 4096;
    Arena* arena_;
    std::vector<T*> blocks_;
    size_t size_ = 0;
};

// Copies of texts in the arena, each followed by a zero byte; the views of them stay valid however
// many are added.
class TextArena {
public:
    explicit TextArena(Arena& arena) : arena_(&arena) {}
    std::string_view keep(std::string_view s) {
        char* at;
        if (s.size() >= Block / 4) {
            at = static_cast<char*>(arena_->take(s.size() + 1));
        } else {
            if (left_ < s.size() + 1) {
                block_ = static_cast<char*>(arena_->take(Block));
                left_ = Block;
            }
            at = block_;
            block_ += s.size() + 1;
            left_ -= s.size() + 1;
        }
        std::copy(s.begin(), s.end(), at);
        at[s.size()] = 0;
        return {at, s.size()};
    }

private:
    static constexpr size_t Block = 1 << 20;
    Arena* arena_;
    char* block_ = nullptr;
    size_t left_ = 0;
};

// Ids of places, transitions and reference nodes, looked up for every arc end: an open-addressing
// table of slots with an id's hash, its entry number and its text, 16 bytes a slot, so that a lookup
// reads one slot and the id's text. The slots are zero memory of the arena (a zero slot is free), so
// a table sized at once for a large document costs nothing before it is used; it doubles when half
// full.
class IdIndex {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    explicit IdIndex(Arena& arena) : arena_(&arena) {}
    // Room for n ids without growing.
    void reserve(size_t n) {
        size_t cap = 16;
        while (cap < 2 * n) cap *= 2;
        if (cap > size_) rehash(cap);
    }
    // The entry of id, or None.
    uint32_t find(std::string_view id) const {
        if (size_ == 0) return None;
        const uint32_t h = Hash(id);
        const size_t mask = size_ - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.entry == 0) return None;
            if (s.hash == h && Same(s.key, id)) return s.entry - 1;
        }
    }
    // Adds id as entry; FALSE when the id is there already. The id's text must outlive the index and
    // be followed by a zero byte, as the parser's values and the arena's copies are.
    bool insert(std::string_view id, uint32_t entry) {
        if (2 * (count_ + 1) > size_) rehash(std::max<size_t>(16, 2 * size_));
        const uint32_t h = Hash(id);
        const size_t mask = size_ - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.entry == 0) {
                s = Slot{h, entry + 1, id.data()};
                ++count_;
                return true;
            }
            if (s.hash == h && Same(s.key, id)) return false;
        }
    }

private:
    struct Slot {
        uint32_t hash;
        uint32_t entry;  // the entry + 1; 0: a free slot
        Text key;
    };
    // Eight bytes at a time, multiplied and folded: ids are short.
    static uint32_t Hash(std::string_view id) {
        constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
        uint64_t h = id.size() * K;
        size_t i = 0;
        for (; i + 8 <= id.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, id.data() + i, 8);
            h = (h ^ w) * K;
            h ^= h >> 29;
        }
        uint64_t w = 0;
        for (size_t k = i; k < id.size(); ++k) w |= uint64_t{static_cast<unsigned char>(id[k])} << (8 * (k - i));
        h = (h ^ w) * K;
        return static_cast<uint32_t>(h >> 32);
    }
    // A new table from the arena; the old one stays there unused (the tables before it sum to less).
    void rehash(size_t cap) {
        Slot* old = slots_;
        const size_t oldSize = size_;
        slots_ = static_cast<Slot*>(arena_->take(cap * sizeof(Slot)));
        size_ = cap;
        for (size_t k = 0; k < oldSize; ++k) {
            const Slot& s = old[k];
            if (s.entry == 0) continue;
            size_t i = s.hash & (cap - 1);
            while (slots_[i].entry != 0) i = (i + 1) & (cap - 1);
            slots_[i] = s;
        }
    }
    // key is the text id and no longer. The key ends with a zero byte, which no character of an id
    // equals, so the loop stops at the key's end.
    static bool Same(Text key, std::string_view id) {
        for (const char c : id)
            if (*key++ != c) return false;
        return *key == 0;
    }
    Arena* arena_;
    Slot* slots_ = nullptr;
    size_t size_ = 0;
    size_t count_ = 0;
};

} // namespace torv::pnml
