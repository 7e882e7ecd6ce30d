#pragma once
// Exploration of the reachable markings on threads of its own, for the state graph of single steps
// without clocks (TorvFire::PlainSingleSteps). The threads share a frontier and a sharded set of
// markings; each expanded marking is published with its enabled transitions and the successor each
// one leads to. Numbers here are the order in which threads happened to find
// markings: the state graph reads the expansions in its own order while they are being made and
// numbers its states itself, so nothing it stores depends on timing.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace torv {

class TorvFire;

class ParallelExplore {
public:
    // fire: an initialised rule with PlainSingleSteps(), not changed while the exploration runs;
    // byteLimit: memory the exploration may take (0: no limit).
    ParallelExplore(const TorvFire& fire, unsigned threads, size_t byteLimit);
    // Ends the threads (at once when they are still working).
    ~ParallelExplore();
    ParallelExplore(const ParallelExplore&) = delete;
    ParallelExplore& operator=(const ParallelExplore&) = delete;

    // Starts the threads from the marking (by place number); false when it cannot (a count beyond
    // 255, no thread).
    bool Start(std::span<const uint32_t> initial);
    uint32_t Initial() const { return initial_; }

    struct Expansion {
        std::span<const uint32_t> transitions; // enabled, in step-list order
        std::span<const uint32_t> successors;  // the marking each of them leads to
    };
    // The expansion of a marking found by the exploration, waiting for it when needed; false when
    // the exploration gave up (a count beyond 255, or beyond the memory allowed) before it.
    bool Get(uint32_t m, Expansion& x) const;
    // Ends the threads; expansions already got stay readable.
    void Stop();
    bool GaveUp() const { return gaveUp_.load(); }
    size_t BytesUsed() const { return bytes_.load(); }

private:
    struct Shard;
    struct Worker;
    struct Item;
    void work(Worker& w);
    void workOn(Worker& w);
    void expand(Worker& w, Item& item);
    uint32_t findOrAdd(const uint8_t* rec, uint64_t h, bool& added);
    void prefetch(uint64_t h) const;
    void publish(uint32_t id, const uint32_t* block);
    bool charge(size_t bytes);
    void giveUp() { abort_.store(true), gaveUp_.store(true); }

    const TorvFire& fire_;
    unsigned threads_;
    size_t limit_;
    std::vector<uint32_t> places_;
    std::vector<uint32_t> index_; // by place number: position in places_
    size_t recBytes_ = 1, stride_ = 16;
    std::unique_ptr<Shard[]> shards_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> running_;
    // By marking number: its published block (count, transitions, successors, marking), in pages
    // of 2^16 made on first use.
    std::unique_ptr<std::atomic<std::atomic<const uint32_t*>*>[]> dir_;
    std::atomic<size_t> bytes_{0};
    std::atomic<bool> abort_{false}, gaveUp_{false};
    std::atomic<unsigned> started_{0}, ended_{0}; // threads
    std::atomic<int64_t> pending_{0}; // markings found and not yet expanded
    // The explorers stay at most a fixed number of expansions ahead of the markings got, unless
    // the getter waits for one: memory then grows with the walk, even while it is held up.
    std::atomic<uint64_t> published_{0};
    mutable std::atomic<uint64_t> got_{0};
    mutable std::atomic<bool> waiting_{false};
    // The shared part of the frontier: a thread without work takes from it, one with more than it
    // needs gives to it while it is empty.
    std::mutex poolMutex_;
    std::vector<uint32_t> poolIds_;
    std::vector<uint64_t> poolHashes_;
    std::vector<uint8_t> poolRecs_;
    std::atomic<size_t> poolSize_{0};
    uint32_t initial_ = 0;
};

} // namespace torv
