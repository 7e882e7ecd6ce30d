#pragma once
// Exploration of the reachable states (markings, with their clocks in timed nets) on threads of its
// own, for the state graph whose step lists depend on the state alone (TorvFire::StepListsOfStates).
// Each expanded state is published with its steps and the successor each one leads to; numbers here
// are the order in which threads happened to find states. The state graph reads the expansions in its own order while they are
// being made and numbers its states itself, so nothing it stores depends on timing.
//
// The leading thread makes the same depth-first walk as the state graph (successors in step-list
// order, a marking entered when first reached), only ahead of it: the marking the walk asks for next
// is always one the leader has already reached, so the walk waits at most for one expansion. Further
// threads help: they take markings the leader has left behind on its path and expand the part below
// them that nobody has claimed, so that the leader finds them done when it gets there. The walk
// itself does the same while it waits for the leader.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/firing/BlockVec.h"

namespace torv {

class TorvFire;

class ParallelExplore {
public:
    // fire: an initialised rule with StepListsOfStates(), not changed while the exploration runs;
    // byteLimit: memory the exploration may take (0: no limit).
    ParallelExplore(const TorvFire& fire, unsigned threads, size_t byteLimit);
    // Ends the threads (at once when they are still working).
    ~ParallelExplore();
    ParallelExplore(const ParallelExplore&) = delete;
    ParallelExplore& operator=(const ParallelExplore&) = delete;

    // Starts the threads from the marking and, in timed nets, the clocks (by place number); false
    // when it cannot (a count or clock beyond 255, no thread).
    bool Start(std::span<const uint32_t> initial, std::span<const uint32_t> clocks);
    uint32_t Initial() const { return initial_; }

    // A state's steps in list order, the state each of them leads to, and its delay.
    struct Expansion {
        const uint32_t* block = nullptr;
        bool single = true; // every step is one transition
        uint32_t delay = 0;
        uint32_t Size() const { return block[0]; }
        uint32_t Successor(uint32_t j) const { return block[1 + block[0] + j]; }
        // The transitions of step j, ascending.
        std::span<const uint32_t> Step(uint32_t j) const {
            if (single) return {block + 1 + j, 1};
            const uint32_t* s = block + block[1 + j];
            return {s + 1, s[0]};
        }
    };
    // The expansion of a marking reached by the walk, waiting for it when needed; false when the
    // exploration gave up (a count beyond 255, or beyond the memory allowed) or was stopped before
    // it. The markings must be asked for in the walk's order: the leader stays a bounded number of
    // markings ahead of the ones asked for.
    // While it waits, the calling thread expands markings the leader has left behind, as the
    // helper threads do.
    bool Get(uint32_t m, Expansion& x);
    // The clocks of an expanded state of a timed net, into a vector by place number.
    void ClocksOf(const Expansion& x, std::vector<uint32_t>& clock) const;
    // Ends the threads; expansions already got stay readable.
    void Stop();
    bool GaveUp() const { return gaveUp_.load(); }
    size_t BytesUsed() const { return bytes_.load(); }

private:
    struct Shard;
    struct Worker;
    struct Frame {
        uint32_t id, next;
        const uint32_t* block;
    };
    struct Arc {
        uint32_t j, m;          // the arc's position in its state's list, the marking it leads to
        const uint32_t* parent; // the state's published block
    };
    // The next arc of the path's top state; false when it had none left and was taken off.
    static bool NextArc(BlockVec<Frame>& path, Arc& a);
    void work(unsigned t);
    void lead(Worker& w);
    void help(Worker& w);
    // One arc of a helper's walk below a marking taken from the leader's path: Idle when there was
    // nothing to take, End when the exploration ends.
    enum class Help { Idle, Busy, End };
    Help helpStep(Worker& w, BlockVec<Frame>& path);
    const uint32_t* expand(Worker& w, uint32_t id, const uint8_t* rec, uint64_t h);
    const uint32_t* expandSuccessor(Worker& w, uint32_t id, const uint32_t* parent, uint32_t j);
    std::atomic<const uint32_t*>& slot(uint32_t id);
    uint32_t findOrAdd(const uint8_t* rec, uint64_t h);
    void prefetch(uint64_t h) const;
    // Without clocks, a successor's record and hash from its parent's by one transition or a step:
    // false when a count leaves 0..255.
    bool step(uint8_t* rec, uint64_t& h, uint32_t t) const;
    bool stepOf(Worker& w, uint8_t* rec, uint64_t& h, std::span<const uint32_t> step) const;
    // The steps of a state by the worker's copy of the rule, into w.list, w.stepWords (length and
    // transitions of each), w.stepStart (where each starts) and w.delay; false when it exploded.
    bool stepList(Worker& w, const uint8_t* rec);
    // A state's record into the worker's rule.
    void load(Worker& w, const uint8_t* rec) const;
    // The record and hash (h: the parent's on entry) of the state that firing the step after the
    // delay leads to; false when a count or clock leaves 0..255.
    bool fire(Worker& w, const uint8_t* from, uint32_t delay, std::span<const uint32_t> step, uint8_t* to,
              uint64_t& h) const;
    bool charge(size_t bytes);
    bool ahead(uint64_t made) const;
    void giveUp() { abort_.store(true), gaveUp_.store(true); }

    const TorvFire& fire_;
    bool single_ = true; // TorvFire::PlainSingleSteps
    bool timed_ = false;
    bool tidyClocks_ = true; // every state's empty places have clock 0, no clock beyond its stop time
    unsigned threads_;
    size_t limit_;
    std::vector<uint32_t> places_;
    std::vector<uint32_t> index_; // by place number: position in places_
    std::vector<uint32_t> cst_;   // with clocks, by position: the place's clock stop time
    size_t recBytes_ = 1, recWords_ = 1, stride_ = 16;
    std::unique_ptr<Shard[]> shards_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> running_;
    // By marking number: its published block (count, transitions, successors, hash, marking), or
    // Claimed while a thread expands it; in pages of 2^16 made on first use.
    std::unique_ptr<std::atomic<std::atomic<const uint32_t*>*>[]> dir_;
    std::atomic<size_t> bytes_{0};
    std::atomic<bool> abort_{false}, gaveUp_{false}, led_{false};
    std::atomic<unsigned> started_{0}, ended_{0}; // threads
    // Markings the leader has reached, expansions all threads have published, markings got: the
    // threads stay a bounded number of them ahead of the walk.
    std::atomic<uint64_t> reached_{0}, published_{0};
    mutable std::atomic<uint64_t> got_{0};
    // Markings on the leader's path with successors still to follow, for the helpers.
    std::mutex poolMutex_;
    std::vector<Frame> pool_;
    BlockVec<Frame> walkPath_; // the calling thread's, helping while it waits in Get
    std::atomic<size_t> poolSize_{0};
    std::vector<uint8_t> initialRec_;
    uint64_t initialHash_ = 0;
    uint32_t initial_ = 0;
};

} // namespace torv
