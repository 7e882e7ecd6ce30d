#pragma once
// The PNML reader's stores: values as the parser leaves them, records in blocks that never move, copies
// of short texts, and the index of ids. Private to the reader.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torv::pnml {

// A value of the document as the parser leaves it: ended by a zero byte in place, so that a record
// keeps a pointer, not a pointer and a length (nullptr: none).
using Text = const char*;

inline std::string_view View(Text t) { return t ? std::string_view(t) : std::string_view(); }

// Records in blocks that are never moved: a list of a million records touches each page of memory
// once, where a growing array copies itself into new pages again and again.
template <class T>
class Chunked {
public:
    template <class... A>
    T& emplace_back(A&&... a) {
        if (size_ % Per == 0) {
            blocks_.emplace_back();
            blocks_.back().reserve(Per);
        }
        ++size_;
        return blocks_.back().emplace_back(std::forward<A>(a)...);
    }
    T& operator[](size_t i) { return blocks_[i / Per][i % Per]; }
    const T& operator[](size_t i) const { return blocks_[i / Per][i % Per]; }
    T& back() { return blocks_.back().back(); }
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
    std::vector<std::vector<T>> blocks_;
    size_t size_ = 0;
};

// The names the reader makes, in blocks that never move, so that the views of them stay valid however
// many are added.
class TextArena {
public:
    // A copy of s, followed by a zero byte.
    std::string_view keep(std::string_view s) {
        if (s.size() >= Block / 4) {
            big_.emplace_back(s);
            return big_.back();
        }
        if (blocks_.empty() || used_ + s.size() + 1 > Block) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(Block));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::copy(s.begin(), s.end(), at);
        at[s.size()] = 0;
        used_ += s.size() + 1;
        return {at, s.size()};
    }

private:
    static constexpr size_t Block = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
    std::deque<std::string> big_;
};

// Ids of places, transitions and reference nodes, looked up for every arc end: an open-addressing
// table of entry numbers with a part of each id's hash, 8 bytes a slot, the ids beside it by entry; it
// doubles when half full.
class IdIndex {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    // Room for n ids without growing.
    void reserve(size_t n) {
        size_t cap = 16;
        while (cap < 2 * n) cap *= 2;
        if (cap > slots_.size()) rehash(cap);
    }
    // The entry of id, or None.
    uint32_t find(std::string_view id) const {
        if (slots_.empty()) return None;
        const uint32_t h = Hash(id);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot s = slots_[i];
            if (s.entry == None) return None;
            if (s.hash == h && Same(keys_[s.entry], id)) return s.entry;
        }
    }
    // Adds id as entry; FALSE when the id is there already. The id's text must outlive the index and
    // be followed by a zero byte, as the parser's values and the arena's copies are.
    bool insert(std::string_view id, uint32_t entry) {
        if (2 * (count_ + 1) > slots_.size()) rehash(std::max<size_t>(16, 2 * slots_.size()));
        const uint32_t h = Hash(id);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.entry == None) {
                while (keys_.size() <= entry) keys_.emplace_back(nullptr);
                keys_[entry] = id.data();
                s = Slot{h, entry};
                ++count_;
                return true;
            }
            if (s.hash == h && Same(keys_[s.entry], id)) return false;
        }
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = None;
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
        if (i < id.size()) std::memcpy(&w, id.data() + i, id.size() - i);
        h = (h ^ w) * K;
        return static_cast<uint32_t>(h >> 32);
    }
    void rehash(size_t cap) {
        std::vector<Slot> old(cap);
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.entry == None) continue;
            size_t i = s.hash & (cap - 1);
            while (slots_[i].entry != None) i = (i + 1) & (cap - 1);
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    // key is the text id and no longer.
    static bool Same(Text key, std::string_view id) {
        return (id.empty() || std::strncmp(key, id.data(), id.size()) == 0) && key[id.size()] == 0;
    }
    Chunked<Text> keys_;  // by entry
    size_t count_ = 0;
};

} // namespace torv::pnml
