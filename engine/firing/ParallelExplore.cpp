#include "engine/firing/ParallelExplore.h"

#ifdef __linux__
#include <pthread.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "engine/firing/BlockVec.h"
#include "engine/firing/Firing.h"

namespace torv {

namespace {

// Sixteen parts: few enough that their tables soon fill huge pages (a probe then rarely misses the
// TLB), enough that threads seldom find a part taken.
constexpr unsigned ShardBits = 4;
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

// Memory of the exploration's large parts in whole pages, huge where the system has them: fresh
// memory comes zeroed from the system, with far fewer page faults than from the heap.
struct FreeWithSize {
    size_t bytes = 0;
    void operator()(void* p) const { FreePages(p, bytes); }
};
template <class T>
using PagesOf = std::unique_ptr<T[], FreeWithSize>;

template <class T>
PagesOf<T> NewPages(size_t n) {
    return PagesOf<T>(static_cast<T*>(AllocatePages(n * sizeof(T))), FreeWithSize{n * sizeof(T)});
}

} // namespace

// One part of the set of markings, chosen by the top bits of the mixed hash: its own lock and an
// open-addressing table whose entries hold the mixed hash (0: free), the number within the shard and
// the record itself, so that a probe and the comparison read the same few cache lines.
struct alignas(64) ParallelExplore::Shard {
    // Held for one probe (or a growth of the table): a flag taken by exchange is cheaper than a
    // mutex, and a thread that finds it taken yields until it is free.
    std::atomic<bool> busy{false};
    void lock() {
        while (busy.exchange(true, std::memory_order_acquire))
            while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { busy.store(false, std::memory_order_release); }
    PagesOf<uint8_t> table;
    size_t cap = 0, bytes = 0; // entries, and the bytes of the table charged for them
    uint32_t count = 0;
    // For prefetching without the lock: a stale value only makes a prefetch useless.
    std::atomic<uint8_t*> seen{nullptr};
    std::atomic<size_t> seenMask{0};
};

struct ParallelExplore::Worker {
    std::vector<PagesOf<uint32_t>> arcChunks;
    size_t arcUsed = ArcChunk;
    std::vector<uint32_t> mark, trs;
    std::vector<uint8_t> rec;  // the marking being expanded
    std::vector<uint8_t> succ; // its successors
    std::vector<uint64_t> succHash;
    // Steps of more than one transition: this thread's copy of the rule, the list it made, the
    // steps as they are published (length, transitions) and where each starts, and a step's change
    // by record position.
    std::unique_ptr<TorvFire> rule;
    StepList list;
    uint32_t delay = 0; // of the list
    // Clocks: by record position, the stamp of the step that takes from or puts on the place.
    std::vector<uint32_t> stamp;
    uint32_t stampNow = 0;
    std::vector<uint32_t> stepWords, stepStart, touched;
    std::vector<int64_t> delta;
    std::vector<uint8_t> isTouched;
};

namespace {

constexpr unsigned PageShift = 16;
constexpr size_t Pages = size_t(1) << (32 - PageShift);
// A slot's value while a thread expands its marking.
const uint32_t* const Claimed = reinterpret_cast<const uint32_t*>(uintptr_t(1));

// A published block: k, the k steps, the k successors, the state's hash in two words, the state's
// record (a byte per place for the marking, with clocks another one for the clocks). A step is its
// transition when every step is one; otherwise the offset in the block of its length and
// transitions, which follow the record (with clocks after the state's delay).
uint64_t BlockHash(const uint32_t* b) { return b[1 + 2 * b[0]] | uint64_t(b[2 + 2 * b[0]]) << 32; }
const uint8_t* BlockRecord(const uint32_t* b) { return reinterpret_cast<const uint8_t*>(b + 3 + 2 * b[0]); }

} // namespace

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

std::atomic<const uint32_t*>& ParallelExplore::slot(uint32_t id) {
    std::atomic<std::atomic<const uint32_t*>*>& page = dir_[id >> PageShift];
    std::atomic<const uint32_t*>* made = page.load(std::memory_order_acquire);
    if (!made) {
        auto* fresh = new std::atomic<const uint32_t*>[size_t(1) << PageShift]();
        if (page.compare_exchange_strong(made, fresh, std::memory_order_acq_rel)) {
            made = fresh;
            charge(sizeof(fresh[0]) << PageShift);
        } else {
            delete[] fresh;
        }
    }
    return made[id & ((1u << PageShift) - 1)];
}

bool ParallelExplore::Get(uint32_t m, Expansion& x) {
    auto published = [&] {
        const std::atomic<const uint32_t*>* page = dir_[m >> PageShift].load(std::memory_order_acquire);
        const uint32_t* b = page ? page[m & ((1u << PageShift) - 1)].load(std::memory_order_acquire) : nullptr;
        if (!b || b == Claimed) return false;
        x.block = b;
        x.single = single_;
        x.delay = timed_ ? b[3 + 2 * b[0] + recWords_] : 0;
        return true;
    };
    for (;;) {
        if (published()) {
            got_.fetch_add(1, std::memory_order_release);
            return true;
        }
        // The leader has reached every marking asked for in the walk's order, or reaches it next;
        // the last thread may have published it just before it ended.
        if (abort_.load() || ended_.load() == started_.load()) return published();
        // Rather than wait, expand something the leader has left behind, as the helpers do.
        if (!led_.load(std::memory_order_relaxed) && !ahead(published_.load(std::memory_order_relaxed))) {
            try {
                if (helpStep(*workers_.back(), walkPath_) != Help::Idle) continue;
            } catch (const std::bad_alloc&) {
                giveUp();
                continue;
            }
        }
        std::this_thread::yield();
    }
}

void ParallelExplore::ClocksOf(const Expansion& x, std::vector<uint32_t>& clock) const {
    const uint8_t* rec = BlockRecord(x.block) + places_.size();
    for (size_t i = 0; i < places_.size(); ++i) clock[places_[i]] = rec[i];
}

bool ParallelExplore::ahead(uint64_t made) const {
    return made > got_.load(std::memory_order_acquire) + AheadLimit;
}

bool ParallelExplore::charge(size_t bytes) {
    const size_t now = bytes_.fetch_add(bytes) + bytes;
    if (limit_ && now > limit_) {
        giveUp();
        return false;
    }
    return true;
}

uint32_t ParallelExplore::findOrAdd(const uint8_t* rec, uint64_t h) {
    const uint64_t g = Mix(h) | 1; // never 0, which marks a free entry
    const uint32_t s = static_cast<uint32_t>(g >> (64 - ShardBits));
    Shard& sh = shards_[s];
    std::lock_guard<Shard> lock(sh);
    if ((static_cast<size_t>(sh.count) + 1) * 10 > sh.cap * 7) {
        const size_t cap = std::max<size_t>(256, sh.cap * 2);
        // Zeroed: every entry free. From half a huge page on, whole ones: a fault per huge page
        // instead of one per small page.
        const size_t bytes = cap * stride_ >= HugePage / 2 ? (cap * stride_ + HugePage - 1) / HugePage * HugePage : cap * stride_;
        if (!charge(bytes)) return 0;
        PagesOf<uint8_t> grown = NewPages<uint8_t>(bytes);
        for (size_t j = 0; j < sh.cap; ++j) {
            const uint8_t* from = sh.table.get() + j * stride_;
            uint64_t x;
            std::memcpy(&x, from, sizeof x);
            if (x == 0) continue;
            size_t i = x & (cap - 1);
            while (load64(grown.get() + i * stride_) != 0) i = (i + 1) & (cap - 1);
            std::memcpy(grown.get() + i * stride_, from, stride_);
        }
        bytes_.fetch_sub(sh.bytes);
        sh.table = std::move(grown);
        sh.cap = cap;
        sh.bytes = bytes;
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
    return local << ShardBits | s;
}

void ParallelExplore::prefetch(uint64_t h) const {
    const uint64_t g = Mix(h) | 1;
    const Shard& sh = shards_[g >> (64 - ShardBits)];
    const uint8_t* t = sh.seen.load(std::memory_order_relaxed);
    if (t) __builtin_prefetch(t + (g & sh.seenMask.load(std::memory_order_relaxed)) * stride_);
}

bool ParallelExplore::step(uint8_t* rec, uint64_t& h, uint32_t t) const {
    for (const auto& [p, d] : fire_.Effects()[t]) {
        const size_t i = index_[p];
        const int64_t v = static_cast<int64_t>(rec[i]) + d;
        if (v < 0 || v > 255) return false; // beyond the records: the one-thread generation takes it
        h += PlaceHash(i, static_cast<uint32_t>(v)) - PlaceHash(i, rec[i]);
        rec[i] = static_cast<uint8_t>(v);
    }
    return true;
}

bool ParallelExplore::stepOf(Worker& w, uint8_t* rec, uint64_t& h, std::span<const uint32_t> s) const {
    if (s.size() == 1) return step(rec, h, s[0]);
    // The whole step's change by place first: one of its transitions may put back what another
    // one takes, and only the result must lie within the record.
    w.touched.clear();
    for (uint32_t t : s)
        for (const auto& [p, d] : fire_.Effects()[t]) {
            const uint32_t i = index_[p];
            if (!w.isTouched[i]) w.isTouched[i] = 1, w.touched.push_back(i);
            w.delta[i] += d;
        }
    bool fits = true;
    for (uint32_t i : w.touched) {
        const int64_t v = static_cast<int64_t>(rec[i]) + w.delta[i];
        w.isTouched[i] = 0;
        w.delta[i] = 0;
        if (v < 0 || v > 255) fits = false;
        if (!fits) continue;
        h += PlaceHash(i, static_cast<uint32_t>(v)) - PlaceHash(i, rec[i]);
        rec[i] = static_cast<uint8_t>(v);
    }
    return fits;
}

void ParallelExplore::load(Worker& w, const uint8_t* rec) const {
    TorvFire& r = *w.rule;
    const size_t n = places_.size();
    for (size_t i = 0; i < n; ++i) r.MARK[places_[i]] = rec[i];
    if (timed_)
        for (size_t i = 0; i < n; ++i) r.Clock[places_[i]] = rec[n + i];
    r.SetConditions();
}

bool ParallelExplore::fire(Worker& w, const uint8_t* from, uint32_t delay, std::span<const uint32_t> step, uint8_t* to,
                           uint64_t& h) const {
    // As TorvFire::FireStep: the counts change by the step's effect; the clock of a place the step
    // takes from or puts on, or that is left empty, goes to 0; every other one advances by the delay
    // up to its stop time.
    const size_t n = places_.size();
    std::memcpy(to, from, recBytes_);
    if (!stepOf(w, to, h, step)) return false;
    if (!timed_) return true;
    auto set = [&](size_t i, uint32_t c) {
        if (c == to[n + i]) return true;
        if (c > 255) return false;
        h += PlaceHash(n + i, c) - PlaceHash(n + i, to[n + i]);
        to[n + i] = static_cast<uint8_t>(c);
        return true;
    };
    if (delay == 0 && tidyClocks_) {
        // No time passes: every clock stays as it is (empty places have clock 0, none is beyond its
        // stop time) but those of the step's places, which go to 0; a place the step empties is one
        // of them.
        for (uint32_t t : step) fire_.ForArcPlaces(t, [&](uint32_t p) { set(index_[p], 0); });
        return true;
    }
    if (++w.stampNow == 0) {
        std::fill(w.stamp.begin(), w.stamp.end(), 0);
        w.stampNow = 1;
    }
    for (uint32_t t : step) fire_.ForArcPlaces(t, [&](uint32_t p) { w.stamp[index_[p]] = w.stampNow; });
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = to[i] == 0 || w.stamp[i] == w.stampNow ? 0 : static_cast<uint32_t>(std::min<uint64_t>(uint64_t(to[n + i]) + delay, cst_[i]));
        if (!set(i, c)) return false;
    }
    return true;
}

bool ParallelExplore::stepList(Worker& w, const uint8_t* rec) {
    TorvFire& r = *w.rule;
    load(w, rec);
    r.NotDone = false;
    w.delay = r.StepsOfState(w.list);
    if (r.NotDone) return false; // the list exploded: the one-thread generation says so where it does
    w.stepWords.clear();
    w.stepStart.clear();
    for (const Step& x : w.list) {
        w.stepStart.push_back(static_cast<uint32_t>(w.stepWords.size()));
        w.stepWords.push_back(static_cast<uint32_t>(x.size()));
        w.stepWords.insert(w.stepWords.end(), x.begin(), x.end());
    }
    return true;
}

const uint32_t* ParallelExplore::expand(Worker& w, uint32_t id, const uint8_t* rec, uint64_t h) {
    const size_t n = places_.size();
    size_t k = 0;
    if (single_) {
        for (size_t i = 0; i < n; ++i) w.mark[places_[i]] = rec[i];
        fire_.EnabledSingles(w.mark, w.trs);
        k = w.trs.size();
    } else {
        if (!stepList(w, rec)) {
            giveUp();
            return nullptr;
        }
        k = w.list.size();
    }
    // Where the steps of more than one transition go, after the delay with clocks.
    const size_t base = 3 + 2 * k + recWords_ + (timed_ ? 1 : 0);
    const size_t need = base + (single_ ? 0 : w.stepWords.size());
    if (w.arcUsed + need > ArcChunk || w.arcChunks.empty()) {
        const size_t words = std::max(ArcChunk, need);
        if (!charge(words * sizeof(uint32_t))) return nullptr;
        w.arcChunks.push_back(NewPages<uint32_t>(words));
        w.arcUsed = 0;
    }
    uint32_t* block = w.arcChunks.back().get() + w.arcUsed;
    block[0] = static_cast<uint32_t>(k);
    uint32_t* arcs = block + 1;
    if (single_) {
        std::copy(w.trs.begin(), w.trs.end(), arcs);
    } else {
        for (size_t j = 0; j < k; ++j) arcs[j] = static_cast<uint32_t>(base + w.stepStart[j]);
        std::copy(w.stepWords.begin(), w.stepWords.end(), block + base);
        if (timed_) block[base - 1] = w.delay;
    }
    const Expansion made{block, single_};
    // All successors first, their table entries asked for at once; then the lookups, whose memory
    // reads overlap that way.
    w.succ.resize(k * recBytes_);
    w.succHash.resize(k);
    for (size_t j = 0; j < k; ++j) {
        uint8_t* r = w.succ.data() + j * recBytes_;
        const std::span<const uint32_t> st = made.Step(static_cast<uint32_t>(j));
        w.succHash[j] = h;
        if (!fire(w, rec, w.delay, st, r, w.succHash[j])) {
            giveUp();
            return nullptr;
        }
        prefetch(w.succHash[j]);
    }
    for (size_t j = 0; j < k; ++j) {
        arcs[k + j] = findOrAdd(w.succ.data() + j * recBytes_, w.succHash[j]);
        if (abort_.load(std::memory_order_relaxed)) return nullptr;
    }
    block[1 + 2 * k] = static_cast<uint32_t>(h);
    block[2 + 2 * k] = static_cast<uint32_t>(h >> 32);
    block[2 + 2 * k + recWords_] = 0; // the record's last word may be partly unused
    std::memcpy(block + 3 + 2 * k, rec, recBytes_);
    w.arcUsed += need;
    slot(id).store(block, std::memory_order_release);
    published_.fetch_add(1, std::memory_order_release);
    return block;
}

const uint32_t* ParallelExplore::expandSuccessor(Worker& w, uint32_t id, const uint32_t* parent, uint32_t j) {
    const uint8_t* from = BlockRecord(parent);
    w.rec.resize(recBytes_);
    uint64_t h = BlockHash(parent);
    const Expansion p{parent, single_, timed_ ? parent[3 + 2 * parent[0] + recWords_] : 0};
    if (!fire(w, from, p.delay, p.Step(j), w.rec.data(), h)) {
        giveUp();
        return nullptr;
    }
    return expand(w, id, w.rec.data(), h);
}

void ParallelExplore::work(unsigned t) {
    // Exhausted memory anywhere ends the exploration; the one-thread generation then runs.
    try {
        if (t == 0) lead(*workers_[t]);
        else help(*workers_[t]);
    } catch (const std::bad_alloc&) {
        giveUp();
    }
    ended_.fetch_add(1);
}

bool ParallelExplore::NextArc(BlockVec<Frame>& path, Arc& a) {
    Frame& f = path.back();
    const uint32_t k = f.block[0];
    if (f.next == k) {
        path.pop_back();
        return false;
    }
    a.j = f.next++;
    a.m = f.block[1 + k + a.j];
    a.parent = f.block;
    return true;
}

void ParallelExplore::lead(Worker& w) {
    // By marking number: reached by this walk.
    std::vector<uint64_t> seen;
    auto reach = [&](uint32_t m) {
        const size_t word = m >> 6;
        if (word >= seen.size()) seen.resize(std::max(word + 1, seen.size() + seen.size() / 2), 0);
        const uint64_t bit = uint64_t(1) << (m & 63);
        if (seen[word] & bit) return false;
        seen[word] |= bit;
        return true;
    };
    reach(initial_);
    const uint32_t* first = expand(w, initial_, initialRec_.data(), initialHash_);
    if (!first) return;
    reached_.fetch_add(1);
    BlockVec<Frame> path; // as deep as the graph, in the worst case
    path.push_back({initial_, 0, first});
    size_t given = 0; // frames of path offered to the helpers
    while (!path.empty()) {
        if (abort_.load(std::memory_order_relaxed)) return;
        if (ahead(reached_.load(std::memory_order_relaxed))) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        Arc a;
        if (!NextArc(path, a)) {
            given = std::min(given, path.size());
            continue;
        }
        const uint32_t j = a.j, m = a.m;
        const uint32_t* parent = a.parent;
        if (!reach(m)) continue;
        std::atomic<const uint32_t*>& s = slot(m);
        const uint32_t* b = s.load(std::memory_order_acquire);
        if (!b && s.compare_exchange_strong(b, Claimed, std::memory_order_acq_rel)) {
            b = expandSuccessor(w, m, parent, j);
            if (!b) return;
        }
        while (b == Claimed) { // a helper is expanding it
            if (abort_.load(std::memory_order_relaxed)) return;
            std::this_thread::yield();
            b = s.load(std::memory_order_acquire);
        }
        path.push_back({m, 0, b});
        reached_.fetch_add(1, std::memory_order_release);
        // The oldest frame not yet offered: what remains below it is reached last.
        if (given + 1 < path.size() && poolSize_.load(std::memory_order_relaxed) == 0) {
            std::lock_guard<std::mutex> lock(poolMutex_);
            pool_.push_back(path[given++]);
            poolSize_.store(pool_.size());
        }
    }
    led_.store(true);
}

ParallelExplore::Help ParallelExplore::helpStep(Worker& w, BlockVec<Frame>& path) {
    if (path.empty()) {
        if (poolSize_.load(std::memory_order_relaxed) != 0) {
            std::lock_guard<std::mutex> lock(poolMutex_);
            if (!pool_.empty()) {
                path.push_back(pool_.back());
                pool_.pop_back();
                poolSize_.store(pool_.size());
            }
        }
        if (path.empty()) return Help::Idle;
    }
    Arc a;
    if (!NextArc(path, a)) return Help::Busy;
    const uint32_t j = a.j, m = a.m;
    const uint32_t* parent = a.parent;
    // Only what nobody has claimed: the leader or another helper has the rest in hand.
    std::atomic<const uint32_t*>& s = slot(m);
    const uint32_t* b = s.load(std::memory_order_acquire);
    if (b || !s.compare_exchange_strong(b, Claimed, std::memory_order_acq_rel)) return Help::Busy;
    b = expandSuccessor(w, m, parent, j);
    if (!b) return Help::End;
    path.push_back({m, 0, b});
    return Help::Busy;
}

void ParallelExplore::help(Worker& w) {
    BlockVec<Frame> path;
    while (!abort_.load(std::memory_order_relaxed) && !led_.load(std::memory_order_relaxed)) {
        if (ahead(published_.load(std::memory_order_relaxed))) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const Help h = helpStep(w, path);
        if (h == Help::End) return;
        if (h == Help::Idle) std::this_thread::yield();
    }
}

bool ParallelExplore::Start(std::span<const uint32_t> initial, std::span<const uint32_t> clocks) {
    places_ = fire_.Places();
    single_ = fire_.PlainSingleSteps();
    timed_ = fire_.Timed();
    const size_t n = places_.size();
    recBytes_ = std::max<size_t>(1, timed_ ? 2 * n : n);
    recWords_ = (recBytes_ + 3) / 4;
    stride_ = (16 + recBytes_ + 7) / 8 * 8;
    index_.assign(initial.size(), 0);
    for (size_t i = 0; i < n; ++i) index_[places_[i]] = static_cast<uint32_t>(i);
    cst_.clear();
    if (timed_)
        for (uint32_t p : places_) cst_.push_back(p < fire_.CST.size() ? fire_.CST[p] : 0);
    initialRec_.assign(recBytes_, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t m = initial[places_[i]], c = timed_ ? clocks[places_[i]] : 0;
        if (m > 255 || c > 255) return false;
        initialRec_[i] = static_cast<uint8_t>(m);
        if (timed_) initialRec_[n + i] = static_cast<uint8_t>(c);
    }
    initialHash_ = 0;
    for (size_t i = 0; i < recBytes_; ++i) initialHash_ += PlaceHash(i, initialRec_[i]);
    // Firing keeps an empty place's clock at 0 and every clock within its stop time; when the initial
    // state does too, so does every state, and a step without delay changes only its places' clocks.
    tidyClocks_ = true;
    for (size_t i = 0; timed_ && i < n; ++i)
        if ((initialRec_[i] == 0 && initialRec_[n + i] != 0) || initialRec_[n + i] > cst_[i]) tidyClocks_ = false;
    shards_ = std::make_unique<Shard[]>(Shards);
    dir_ = std::make_unique<std::atomic<std::atomic<const uint32_t*>*>[]>(Pages);
    charge(Pages * sizeof(void*));
    workers_.clear();
    for (unsigned t = 0; t <= threads_; ++t) { // the last one is the walk's, for helping while it waits
        auto w = std::make_unique<Worker>();
        w->mark.assign(initial.size(), 0);
        w->delta.assign(n, 0);
        w->isTouched.assign(n, 0);
        if (!single_) w->rule = fire_.QuietCopy();
        if (timed_) w->stamp.assign(n, 0);
        workers_.push_back(std::move(w));
    }
    initial_ = findOrAdd(initialRec_.data(), initialHash_);
    if (abort_.load()) return false;
    slot(initial_).store(Claimed);
    try {
        for (unsigned t = 0; t < threads_; ++t) {
            running_.emplace_back([this, t] {
#ifdef __linux__
                // A name of its own, so that top and profilers tell the explorers from the walk.
                pthread_setname_np(pthread_self(), "torv-explore");
#endif
                work(t);
            });
            started_.fetch_add(1);
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones running share the work all the same (the first leads).
    }
    return !running_.empty();
}

} // namespace torv
