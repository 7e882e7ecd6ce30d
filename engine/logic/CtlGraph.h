#pragma once
// The state graph as the checker walks it: the successors of a state in arc order, restricted by
// the transition formula of the operator being evaluated, and computed on demand while the graph
// is built on the fly.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/logic/CtlTree.h"

namespace torv {

struct Engine;
struct StateSpace;
struct CtlCheckState;
struct FlyGraph;
class StateStore;

// The step number that stands for the empty step (the self-loop of a state without arcs).
constexpr uint32_t EmptyStep = 0xFFFFFFFFu;

class CtlGraph {
public:
    // fly: the graph is built on the fly in S; none: S holds a generated graph.
    CtlGraph(Engine& e, StateSpace& S, CtlCheckState& cs, FlyGraph* fly, bool& Done);

    // The first / next successor of s whose step satisfies tau (none: 0); arc is the arc followed.
    // Computes missing targets of a graph built on the fly; exhausted memory clears Done, and so
    // does a state beyond the maximal depth whose successors are asked for (DepthCut is set): its
    // successors are unknown, so no answer may rest on them.
    uint32_t FirstSucc(uint32_t s, const TFNode* tau, uint32_t& arc);
    uint32_t NextSucc(uint32_t s, const TFNode* tau, uint32_t& arc);

    // The time that passes in s before its steps fire (0 in a net without time).
    uint32_t Delay(uint32_t s) const;
    uint32_t ArcNum(uint32_t s) const;
    bool IsTauSucc(uint32_t stepNr, const TFNode* tau) const;

    // The marking (and clock positions) of s, by place number.
    void Load(uint32_t s);
    const std::vector<uint32_t>& Mark() const { return mark_; }
    const std::vector<uint32_t>& Clock() const { return clock_; }

    const StateStore& Store() const;

    // Enters the firing rule's current state as state 1 of an empty store.
    static bool CreateInitialState(Engine& e, StateSpace& S, FlyGraph& fly);

private:
    uint32_t follow(uint32_t s, const TFNode* tau, uint32_t& arc);
    uint32_t ComputeSuccessor(uint32_t s, uint32_t step);
    bool tau(const TFNode* f, std::span<const uint32_t> step) const;

    Engine& e_;
    StateSpace& S_;
    CtlCheckState& cs_;
    FlyGraph* fly_;
    bool& Done_;
    bool timed_;
    std::vector<uint32_t> mark_, clock_, steps_;
    uint32_t loaded_ = 0;
};

} // namespace torv
