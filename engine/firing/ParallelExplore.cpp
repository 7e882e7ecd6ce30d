#include "engine/firing/ParallelExplore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "engine/firing/Firing.h"

namespace torv {

namespace {

constexpr unsigned ShardBits = 6;
constexpr uint32_t Shards = 1u << ShardBits;
constexpr unsigned ChunkShift = 16;              // records per chunk of a shard: 2^16
constexpr size_t ArcChunk = size_t(1) << 20;     // words per arc chunk of a thread
constexpr uint32_t MaxLocal = 1u << (32 - ShardBits);

uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A marking's hash is the sum of one hash per (position, count), so a step changes it through the
// places it changes alone.
uint64_t PlaceHash(size_t i, uint32_t v) { return Mix(static_cast<uint64_t>(i) << 32 | v); }

} // namespace

struct ParallelExplore::Item {
    uint32_t id;
    uint64_t hash;
    uint8_t* rec;
};

// One part of the set of markings, chosen by the top bits of the hash; its own lock, records and
// open-addressing table (slot: low 32 bits of the mixed hash, then local number + 1).
struct ParallelExplore::Shard {
    std::mutex m;
    std::vector<std::unique_ptr<uint8_t[]>> chunks;
    std::vector<uint64_t> slots;
    uint32_t count = 0;
    const uint8_t* rec(uint32_t local, size_t recBytes) const {
        return chunks[local >> ChunkShift].get() + (local & ((1u << ChunkShift) - 1)) * recBytes;
    }
};

struct ParallelExplore::Worker {
    std::vector<uint32_t> ids;
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> recs; // the local frontier, a stack
    std::vector<std::unique_ptr<uint32_t[]>> arcChunks;
    size_t arcUsed = ArcChunk;
    struct Expansion {
        uint32_t id, count;
        const uint32_t* arcs;
    };
    std::vector<Expansion> done;
    std::vector<uint32_t> mark, trs;
    std::vector<uint8_t> cur;
    std::vector<std::pair<size_t, uint8_t>> undo;
};

ParallelExplore::ParallelExplore(const TorvFire& fire, unsigned threads, size_t byteLimit, std::function<bool()> stop)
    : fire_(fire), threads_(std::max(1u, threads)), limit_(byteLimit), stop_(std::move(stop)) {}

ParallelExplore::~ParallelExplore() = default;

bool ParallelExplore::charge(size_t bytes) {
    const size_t now = bytes_.fetch_add(bytes) + bytes;
    if (limit_ && now > limit_) {
        giveUp();
        return false;
    }
    return true;
}

uint32_t ParallelExplore::findOrAdd(Worker& w, const uint8_t* rec, uint64_t h, bool& added) {
    (void)w;
    added = false;
    const uint64_t g = Mix(h);
    const uint32_t s = static_cast<uint32_t>(g >> (64 - ShardBits));
    const uint32_t tag = static_cast<uint32_t>(g);
    Shard& sh = shards_[s];
    std::lock_guard<std::mutex> lock(sh.m);
    if ((static_cast<size_t>(sh.count) + 1) * 10 > sh.slots.size() * 7) {
        const size_t cap = std::max<size_t>(256, sh.slots.size() * 2);
        if (cap > (size_t(1) << 32) || !charge(cap * sizeof(uint64_t))) {
            giveUp();
            return 0;
        }
        std::vector<uint64_t> grown;
        try {
            grown.assign(cap, 0);
        } catch (const std::bad_alloc&) {
            giveUp();
            return 0;
        }
        for (uint64_t x : sh.slots) {
            if (x == 0) continue;
            size_t i = static_cast<uint32_t>(x >> 32) & (cap - 1);
            while (grown[i] != 0) i = (i + 1) & (cap - 1);
            grown[i] = x;
        }
        bytes_.fetch_sub(sh.slots.size() * sizeof(uint64_t));
        sh.slots.swap(grown);
    }
    const size_t mask = sh.slots.size() - 1;
    size_t i = tag & mask;
    for (;; i = (i + 1) & mask) {
        const uint64_t x = sh.slots[i];
        if (x == 0) break;
        if (static_cast<uint32_t>(x >> 32) != tag) continue;
        const uint32_t local = static_cast<uint32_t>(x) - 1;
        if (std::memcmp(sh.rec(local, recBytes_), rec, recBytes_) == 0) return local << ShardBits | s;
    }
    const uint32_t local = sh.count;
    if (local + 1 >= MaxLocal) {
        giveUp();
        return 0;
    }
    if ((local >> ChunkShift) == sh.chunks.size()) {
        const size_t b = (size_t(1) << ChunkShift) * recBytes_;
        if (!charge(b)) return 0;
        try {
            sh.chunks.emplace_back(new uint8_t[b]);
        } catch (const std::bad_alloc&) {
            giveUp();
            return 0;
        }
    }
    std::memcpy(const_cast<uint8_t*>(sh.rec(local, recBytes_)), rec, recBytes_);
    sh.slots[i] = static_cast<uint64_t>(tag) << 32 | (local + 1);
    ++sh.count;
    added = true;
    pending_.fetch_add(1);
    return local << ShardBits | s;
}

void ParallelExplore::expand(Worker& w, Item& item) {
    const size_t n = places_.size();
    for (size_t i = 0; i < n; ++i) w.mark[places_[i]] = item.rec[i];
    fire_.EnabledSingles(w.mark, w.trs);
    const size_t k = w.trs.size();
    if (w.arcUsed + 2 * k > ArcChunk || !w.arcChunks.size()) {
        const size_t words = std::max(ArcChunk, 2 * k);
        if (!charge(words * sizeof(uint32_t))) return;
        w.arcChunks.emplace_back(new uint32_t[words]);
        w.arcUsed = 0;
    }
    uint32_t* arcs = w.arcChunks.back().get() + w.arcUsed;
    w.cur.assign(item.rec, item.rec + recBytes_);
    const std::vector<Effect>& effects = fire_.Effects();
    for (size_t j = 0; j < k; ++j) {
        const uint32_t t = w.trs[j];
        arcs[j] = t;
        uint64_t h = item.hash;
        w.undo.clear();
        for (const auto& [p, d] : effects[t]) {
            const size_t i = index_[p];
            const int64_t v = static_cast<int64_t>(w.cur[i]) + d;
            if (v < 0 || v > 255) { // beyond the records: the one-thread generation takes it
                giveUp();
                return;
            }
            w.undo.emplace_back(i, w.cur[i]);
            h += PlaceHash(i, static_cast<uint32_t>(v)) - PlaceHash(i, w.cur[i]);
            w.cur[i] = static_cast<uint8_t>(v);
        }
        bool added = false;
        const uint32_t id = findOrAdd(w, w.cur.data(), h, added);
        if (abort_.load(std::memory_order_relaxed)) return;
        arcs[k + j] = id;
        if (added) {
            w.ids.push_back(id);
            w.hashes.push_back(h);
            w.recs.insert(w.recs.end(), w.cur.begin(), w.cur.end());
        }
        for (auto it = w.undo.rbegin(); it != w.undo.rend(); ++it) w.cur[it->first] = it->second;
    }
    w.arcUsed += 2 * k;
    w.done.push_back({item.id, static_cast<uint32_t>(k), arcs});
}

void ParallelExplore::work(Worker& w, bool caller) {
    // Exhausted memory anywhere ends the exploration; the one-thread generation then runs.
    try {
        workOn(w, caller);
    } catch (const std::bad_alloc&) {
        giveUp();
    }
}

void ParallelExplore::workOn(Worker& w, bool caller) {
    using Clock = std::chrono::steady_clock;
    // The caller asks whether to stop a few times a second; a small graph is done before it asks.
    auto lastAsk = Clock::now();
    uint32_t rounds = 0;
    auto askStop = [&] {
        if (!caller || (++rounds & 255) != 0) return;
        const auto now = Clock::now();
        if (now - lastAsk < std::chrono::milliseconds(100)) return;
        lastAsk = now;
        if (stop_ && stop_()) {
            stopped_.store(true);
            abort_.store(true);
        }
    };
    std::vector<uint8_t> rec;
    while (!abort_.load(std::memory_order_relaxed)) {
        if (w.ids.empty()) {
            if (poolSize_.load(std::memory_order_relaxed) != 0) {
                std::lock_guard<std::mutex> lock(poolMutex_);
                const size_t take = std::min<size_t>(poolIds_.size(), 64);
                const size_t from = poolIds_.size() - take;
                w.ids.assign(poolIds_.begin() + from, poolIds_.end());
                w.hashes.assign(poolHashes_.begin() + from, poolHashes_.end());
                w.recs.assign(poolRecs_.begin() + from * recBytes_, poolRecs_.end());
                poolIds_.resize(from);
                poolHashes_.resize(from);
                poolRecs_.resize(from * recBytes_);
                poolSize_.store(from);
            }
            if (w.ids.empty()) {
                if (pending_.load() == 0) break;
                askStop();
                std::this_thread::yield();
                continue;
            }
        }
        Item item{w.ids.back(), w.hashes.back(), nullptr};
        rec.assign(w.recs.end() - static_cast<std::ptrdiff_t>(recBytes_), w.recs.end());
        item.rec = rec.data();
        w.ids.pop_back();
        w.hashes.pop_back();
        w.recs.resize(w.recs.size() - recBytes_);
        expand(w, item);
        pending_.fetch_sub(1);
        askStop();
        // Give the older half of the local frontier away when the shared part ran dry.
        if (threads_ > 1 && w.ids.size() >= 2 && poolSize_.load(std::memory_order_relaxed) == 0) {
            std::lock_guard<std::mutex> lock(poolMutex_);
            const size_t give = w.ids.size() / 2;
            poolIds_.insert(poolIds_.end(), w.ids.begin(), w.ids.begin() + give);
            poolHashes_.insert(poolHashes_.end(), w.hashes.begin(), w.hashes.begin() + give);
            poolRecs_.insert(poolRecs_.end(), w.recs.begin(), w.recs.begin() + give * recBytes_);
            w.ids.erase(w.ids.begin(), w.ids.begin() + give);
            w.hashes.erase(w.hashes.begin(), w.hashes.begin() + give);
            w.recs.erase(w.recs.begin(), w.recs.begin() + give * recBytes_);
            poolSize_.store(poolIds_.size());
        }
    }
}

ParallelExplore::Outcome ParallelExplore::Run(std::span<const uint32_t> initial) {
    places_ = fire_.Places();
    const size_t n = places_.size();
    recBytes_ = std::max<size_t>(1, n);
    index_.assign(initial.size(), 0);
    for (size_t i = 0; i < n; ++i) index_[places_[i]] = static_cast<uint32_t>(i);
    std::vector<uint8_t> rec(recBytes_, 0);
    uint64_t h = 0;
    for (size_t i = 0; i < n; ++i) {
        if (initial[places_[i]] > 255) return Outcome::GaveUp;
        rec[i] = static_cast<uint8_t>(initial[places_[i]]);
        h += PlaceHash(i, rec[i]);
    }
    shards_ = std::make_unique<Shard[]>(Shards);
    workers_.clear();
    for (unsigned t = 0; t < threads_; ++t) {
        auto w = std::make_unique<Worker>();
        w->mark.assign(initial.size(), 0);
        workers_.push_back(std::move(w));
    }
    bool added = false;
    const uint32_t first = findOrAdd(*workers_[0], rec.data(), h, added);
    if (!added) return Outcome::GaveUp;
    workers_[0]->ids.push_back(first);
    workers_[0]->hashes.push_back(h);
    workers_[0]->recs = rec;

    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads_; ++t) helpers.emplace_back([this, t] { work(*workers_[t], false); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones running share the work all the same.
    }
    work(*workers_[0], true);
    for (std::thread& t : helpers) t.join();
    if (gaveUp_.load()) return Outcome::GaveUp;

    try {
        base_.assign(Shards, 0);
        uint64_t total = 0;
        for (uint32_t s = 0; s < Shards; ++s) {
            base_[s] = static_cast<uint32_t>(total);
            total += shards_[s].count;
        }
        count_ = static_cast<uint32_t>(total);
        if (!charge(total * (sizeof(uint32_t) + 2 * sizeof(void*)))) return Outcome::GaveUp;
        auto dense = [&](uint32_t id) { return base_[id & (Shards - 1)] + (id >> ShardBits); };
        initial_ = dense(first);
        arcCount_.assign(count_, NotExpanded);
        arcs_.assign(count_, nullptr);
        rec_.assign(count_, nullptr);
        for (uint32_t s = 0; s < Shards; ++s)
            for (uint32_t l = 0; l < shards_[s].count; ++l) rec_[base_[s] + l] = shards_[s].rec(l, recBytes_);
        for (auto& w : workers_)
            for (const Worker::Expansion& x : w->done) {
                const uint32_t m = dense(x.id);
                arcCount_[m] = x.count;
                arcs_[m] = x.arcs;
                uint32_t* succ = const_cast<uint32_t*>(x.arcs) + x.count;
                for (uint32_t j = 0; j < x.count; ++j) succ[j] = dense(succ[j]);
            }
    } catch (const std::bad_alloc&) {
        return Outcome::GaveUp;
    }
    return stopped_.load() ? Outcome::Stopped : Outcome::Complete;
}

std::span<const uint32_t> ParallelExplore::Transitions(uint32_t m) const { return {arcs_[m], arcCount_[m]}; }

std::span<const uint32_t> ParallelExplore::Successors(uint32_t m) const { return {arcs_[m] + arcCount_[m], arcCount_[m]}; }

void ParallelExplore::Marking(uint32_t m, std::vector<uint32_t>& mark) const {
    const uint8_t* r = rec_[m];
    for (size_t i = 0; i < places_.size(); ++i) mark[places_[i]] = r[i];
}

} // namespace torv
