#pragma once
// Exploration of the reachable markings on several threads, for the state graph of single steps
// without clocks (TorvFire::PlainSingleSteps). The threads share a frontier and a sharded set of
// markings; each expanded marking keeps its enabled transitions and the successor each one leads to.
// Numbers here are the order in which threads happened to find markings: the state graph numbers its
// states afterwards by walking these lists in its own order, so nothing it stores depends on timing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace torv {

class TorvFire;

class ParallelExplore {
public:
    enum class Outcome {
        Complete, // every reachable marking was expanded
        Stopped,  // `stop` said so: a part of the markings is expanded
        GaveUp,   // a count beyond 255 or beyond the memory allowed; nothing usable
    };

    // fire: an initialised rule with PlainSingleSteps(); byteLimit: memory the exploration may take
    // (0: no limit); stop: asked now and then on the calling thread, which works as one of the threads.
    ParallelExplore(const TorvFire& fire, unsigned threads, size_t byteLimit, std::function<bool()> stop);
    ~ParallelExplore();
    ParallelExplore(const ParallelExplore&) = delete;
    ParallelExplore& operator=(const ParallelExplore&) = delete;

    // Explores from the marking (by place number). After it the markings are numbered 0..Count()-1.
    Outcome Run(std::span<const uint32_t> initial);

    uint32_t Count() const { return count_; }
    uint32_t Initial() const { return initial_; }
    bool Expanded(uint32_t m) const { return arcCount_[m] != NotExpanded; }
    // The enabled transitions of an expanded marking, in step-list order, and their successors.
    std::span<const uint32_t> Transitions(uint32_t m) const;
    std::span<const uint32_t> Successors(uint32_t m) const;
    // The marking, by place number (places off the net's place list stay as they are).
    void Marking(uint32_t m, std::vector<uint32_t>& mark) const;
    size_t BytesUsed() const { return bytes_.load(); }

private:
    static constexpr uint32_t NotExpanded = 0xFFFFFFFFu;
    struct Shard;
    struct Worker;
    struct Item;
    void work(Worker& w, bool caller);
    void workOn(Worker& w, bool caller);
    void expand(Worker& w, Item& item);
    uint32_t findOrAdd(Worker& w, const uint8_t* rec, uint64_t h, bool& added);
    bool charge(size_t bytes);
    void giveUp() { abort_.store(true), gaveUp_.store(true); }

    const TorvFire& fire_;
    unsigned threads_;
    size_t limit_;
    std::function<bool()> stop_;
    std::vector<uint32_t> places_;
    std::unique_ptr<Shard[]> shards_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<uint32_t> index_; // by place number: position in places_
    size_t recBytes_ = 1;
    std::atomic<size_t> bytes_{0};
    std::atomic<bool> abort_{false}, gaveUp_{false}, stopped_{false};
    std::atomic<int64_t> pending_{0}; // markings found and not yet expanded
    // The shared part of the frontier: a thread without work takes from it, one with more than it
    // needs gives to it while it is empty.
    std::mutex poolMutex_;
    std::vector<uint32_t> poolIds_;
    std::vector<uint64_t> poolHashes_;
    std::vector<uint8_t> poolRecs_;
    std::atomic<size_t> poolSize_{0};
    // After Run: by dense number, the shard base of each id, and where each marking's lists are.
    std::vector<uint32_t> base_;
    uint32_t count_ = 0, initial_ = 0;
    std::vector<uint32_t> arcCount_;
    std::vector<const uint32_t*> arcs_; // the transitions, then as many successors
    std::vector<const uint8_t*> rec_;
};

} // namespace torv
