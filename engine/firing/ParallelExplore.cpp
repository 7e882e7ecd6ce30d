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
constexpr size_t ArcChunk = size_t(1) << 20;     // words per arc chunk of a thread
constexpr uint32_t MaxLocal = 1u << (32 - ShardBits);
constexpr uint64_t AheadLimit = uint64_t(1) << 17; // expansions published and not yet got

uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A marking's hash is the sum of one hash per (position, count), so a step changes it through the
// places it changes alone.
uint64_t PlaceHash(size_t i, uint32_t v) { return Mix(static_cast<uint64_t>(i) << 32 | v); }

uint64_t load64(const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

uint32_t load32(const uint8_t* p) {
    uint32_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

} // namespace

struct ParallelExplore::Item {
    uint32_t id;
    uint64_t hash;
    uint8_t* rec;
};

// One part of the set of markings, chosen by the top bits of the mixed hash: its own lock and an
// open-addressing table whose entries hold the mixed hash (0: free), the number within the shard and
// the record itself, so that a probe and the comparison read the same few cache lines.
struct alignas(64) ParallelExplore::Shard {
    std::mutex m;
    std::unique_ptr<uint8_t[]> table;
    size_t cap = 0;
    uint32_t count = 0;
    // For prefetching without the lock: a stale value only makes a prefetch useless.
    std::atomic<uint8_t*> seen{nullptr};
    std::atomic<size_t> seenMask{0};
};

struct ParallelExplore::Worker {
    std::vector<uint32_t> ids;
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> recs; // the local frontier, a stack
    std::vector<std::unique_ptr<uint32_t[]>> arcChunks;
    size_t arcUsed = ArcChunk;
    std::vector<uint32_t> mark, trs;
    std::vector<uint8_t> succ; // the successors of the state being expanded
    std::vector<uint64_t> succHash;
    std::vector<uint32_t> found; // which of them are new
};

constexpr unsigned PageShift = 16;
constexpr size_t Pages = size_t(1) << (32 - PageShift);

ParallelExplore::ParallelExplore(const TorvFire& fire, unsigned threads, size_t byteLimit)
    : fire_(fire), threads_(std::max(1u, threads)), limit_(byteLimit) {}

ParallelExplore::~ParallelExplore() {
    Stop();
    if (dir_)
        for (size_t p = 0; p < Pages; ++p) delete[] dir_[p].load();
}

void ParallelExplore::Stop() {
    abort_.store(true);
    for (std::thread& t : running_) t.join();
    running_.clear();
}

void ParallelExplore::publish(uint32_t id, const uint32_t* block) {
    std::atomic<std::atomic<const uint32_t*>*>& slot = dir_[id >> PageShift];
    std::atomic<const uint32_t*>* page = slot.load(std::memory_order_acquire);
    if (!page) {
        auto* made = new std::atomic<const uint32_t*>[size_t(1) << PageShift]();
        if (slot.compare_exchange_strong(page, made, std::memory_order_acq_rel)) {
            page = made;
            charge(sizeof(made[0]) << PageShift);
        } else {
            delete[] made;
        }
    }
    page[id & ((1u << PageShift) - 1)].store(block, std::memory_order_release);
    published_.fetch_add(1);
}

bool ParallelExplore::Get(uint32_t m, Expansion& x) const {
    auto published = [&] {
        const std::atomic<const uint32_t*>* page = dir_[m >> PageShift].load(std::memory_order_acquire);
        const uint32_t* b = page ? page[m & ((1u << PageShift) - 1)].load(std::memory_order_acquire) : nullptr;
        if (!b) return false;
        const uint32_t k = b[0];
        x.transitions = {b + 1, k};
        x.successors = {b + 1 + k, k};
        return true;
    };
    for (;;) {
        if (published()) {
            waiting_.store(false);
            got_.fetch_add(1);
            return true;
        }
        waiting_.store(true);
        // Every marking found is expanded unless the threads gave up (or were stopped); the last
        // thread may have published it just before it ended.
        if (abort_.load() || ended_.load() == started_.load()) {
            waiting_.store(false);
            return published();
        }
        std::this_thread::yield();
    }
}

bool ParallelExplore::charge(size_t bytes) {
    const size_t now = bytes_.fetch_add(bytes) + bytes;
    if (limit_ && now > limit_) {
        giveUp();
        return false;
    }
    return true;
}

uint32_t ParallelExplore::findOrAdd(const uint8_t* rec, uint64_t h, bool& added) {
    added = false;
    const uint64_t g = Mix(h) | 1; // never 0, which marks a free entry
    const uint32_t s = static_cast<uint32_t>(g >> (64 - ShardBits));
    Shard& sh = shards_[s];
    std::lock_guard<std::mutex> lock(sh.m);
    if ((static_cast<size_t>(sh.count) + 1) * 10 > sh.cap * 7) {
        const size_t cap = std::max<size_t>(256, sh.cap * 2);
        if (!charge(cap * stride_)) return 0;
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[cap * stride_]());
        if (!grown) {
            giveUp();
            return 0;
        }
        for (size_t j = 0; j < sh.cap; ++j) {
            const uint8_t* from = sh.table.get() + j * stride_;
            uint64_t x;
            std::memcpy(&x, from, sizeof x);
            if (x == 0) continue;
            size_t i = x & (cap - 1);
            while (load64(grown.get() + i * stride_) != 0) i = (i + 1) & (cap - 1);
            std::memcpy(grown.get() + i * stride_, from, stride_);
        }
        bytes_.fetch_sub(sh.cap * stride_);
        sh.table = std::move(grown);
        sh.cap = cap;
        sh.seen.store(sh.table.get(), std::memory_order_relaxed);
        sh.seenMask.store(cap - 1, std::memory_order_relaxed);
    }
    const size_t mask = sh.cap - 1;
    size_t i = g & mask;
    uint8_t* e = nullptr;
    for (;; i = (i + 1) & mask) {
        e = sh.table.get() + i * stride_;
        const uint64_t x = load64(e);
        if (x == 0) break;
        if (x == g && std::memcmp(e + 16, rec, recBytes_) == 0) return load32(e + 8) << ShardBits | s;
    }
    const uint32_t local = sh.count;
    if (local + 1 >= MaxLocal) {
        giveUp();
        return 0;
    }
    std::memcpy(e, &g, sizeof g);
    std::memcpy(e + 8, &local, sizeof local);
    std::memcpy(e + 16, rec, recBytes_);
    ++sh.count;
    added = true;
    pending_.fetch_add(1);
    return local << ShardBits | s;
}

void ParallelExplore::prefetch(uint64_t h) const {
    const uint64_t g = Mix(h) | 1;
    const Shard& sh = shards_[g >> (64 - ShardBits)];
    const uint8_t* t = sh.seen.load(std::memory_order_relaxed);
    if (t) __builtin_prefetch(t + (g & sh.seenMask.load(std::memory_order_relaxed)) * stride_);
}

void ParallelExplore::expand(Worker& w, Item& item) {
    const size_t n = places_.size();
    for (size_t i = 0; i < n; ++i) w.mark[places_[i]] = item.rec[i];
    fire_.EnabledSingles(w.mark, w.trs);
    const size_t k = w.trs.size();
    const size_t need = 1 + 2 * k;
    if (w.arcUsed + need > ArcChunk || w.arcChunks.empty()) {
        const size_t words = std::max(ArcChunk, need);
        if (!charge(words * sizeof(uint32_t))) return;
        w.arcChunks.emplace_back(new uint32_t[words]);
        w.arcUsed = 0;
    }
    uint32_t* block = w.arcChunks.back().get() + w.arcUsed;
    block[0] = static_cast<uint32_t>(k);
    uint32_t* arcs = block + 1;
    // All successors first, their table entries asked for at once; then the lookups, whose memory
    // reads overlap that way.
    w.succ.resize(k * recBytes_);
    w.succHash.resize(k);
    const std::vector<Effect>& effects = fire_.Effects();
    for (size_t j = 0; j < k; ++j) {
        const uint32_t t = w.trs[j];
        arcs[j] = t;
        uint8_t* r = w.succ.data() + j * recBytes_;
        std::memcpy(r, item.rec, recBytes_);
        uint64_t h = item.hash;
        for (const auto& [p, d] : effects[t]) {
            const size_t i = index_[p];
            const int64_t v = static_cast<int64_t>(r[i]) + d;
            if (v < 0 || v > 255) { // beyond the records: the one-thread generation takes it
                giveUp();
                return;
            }
            h += PlaceHash(i, static_cast<uint32_t>(v)) - PlaceHash(i, r[i]);
            r[i] = static_cast<uint8_t>(v);
        }
        w.succHash[j] = h;
        prefetch(h);
    }
    for (size_t j = 0; j < k; ++j) {
        const uint8_t* r = w.succ.data() + j * recBytes_;
        bool added = false;
        const uint32_t id = findOrAdd(r, w.succHash[j], added);
        if (abort_.load(std::memory_order_relaxed)) return;
        arcs[k + j] = id;
        if (added) w.found.push_back(static_cast<uint32_t>(j));
    }
    // The first successor on top: the walk that numbers the states goes there first.
    for (auto it = w.found.rbegin(); it != w.found.rend(); ++it) {
        const uint8_t* r = w.succ.data() + *it * recBytes_;
        w.ids.push_back(arcs[k + *it]);
        w.hashes.push_back(w.succHash[*it]);
        w.recs.insert(w.recs.end(), r, r + recBytes_);
    }
    w.found.clear();
    w.arcUsed += need;
    publish(item.id, block);
}

void ParallelExplore::work(Worker& w) {
    // Exhausted memory anywhere ends the exploration; the one-thread generation then runs.
    try {
        workOn(w);
    } catch (const std::bad_alloc&) {
        giveUp();
    }
    ended_.fetch_add(1);
}

void ParallelExplore::workOn(Worker& w) {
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
                std::this_thread::yield();
                continue;
            }
        }
        if (published_.load() > got_.load() + AheadLimit && !waiting_.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        Item item{w.ids.back(), w.hashes.back(), nullptr};
        rec.assign(w.recs.end() - static_cast<std::ptrdiff_t>(recBytes_), w.recs.end());
        item.rec = rec.data();
        w.ids.pop_back();
        w.hashes.pop_back();
        w.recs.resize(w.recs.size() - recBytes_);
        expand(w, item);
        pending_.fetch_sub(1);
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

bool ParallelExplore::Start(std::span<const uint32_t> initial) {
    places_ = fire_.Places();
    const size_t n = places_.size();
    recBytes_ = std::max<size_t>(1, n);
    stride_ = (16 + recBytes_ + 7) / 8 * 8;
    index_.assign(initial.size(), 0);
    for (size_t i = 0; i < n; ++i) index_[places_[i]] = static_cast<uint32_t>(i);
    std::vector<uint8_t> rec(recBytes_, 0);
    uint64_t h = 0;
    for (size_t i = 0; i < n; ++i) {
        if (initial[places_[i]] > 255) return false;
        rec[i] = static_cast<uint8_t>(initial[places_[i]]);
        h += PlaceHash(i, rec[i]);
    }
    shards_ = std::make_unique<Shard[]>(Shards);
    dir_ = std::make_unique<std::atomic<std::atomic<const uint32_t*>*>[]>(Pages);
    charge(Pages * sizeof(void*));
    workers_.clear();
    for (unsigned t = 0; t < threads_; ++t) {
        auto w = std::make_unique<Worker>();
        w->mark.assign(initial.size(), 0);
        workers_.push_back(std::move(w));
    }
    bool added = false;
    initial_ = findOrAdd(rec.data(), h, added);
    if (!added) return false;
    workers_[0]->ids.push_back(initial_);
    workers_[0]->hashes.push_back(h);
    workers_[0]->recs = rec;
    try {
        for (unsigned t = 0; t < threads_; ++t) {
            running_.emplace_back([this, t] { work(*workers_[t]); });
            started_.fetch_add(1);
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones running share the work all the same.
    }
    return !running_.empty();
}

} // namespace torv
