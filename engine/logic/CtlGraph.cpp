/*
 * Walks the state graph for the CTL checker: FirstSucc and NextSucc step through a state's arcs in
 * arc order, and follow skips every arc whose step fails the transition formula that tau
 * evaluates. When a FlyGraph is given, follow also fills in missing arc targets through
 * ComputeSuccessor, keeps a depth per state and removes a state from Incomplete once its last arc
 * has a target. Load copies a state's marking and clocks into mark_ and clock_ and remembers the
 * state number in loaded_. CreateInitialState sets up state 1 and its depth for a graph built on
 * the fly.
 */
#include "engine/logic/CtlGraph.h"

#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "engine/analyses/Properties.h"
#include "engine/firing/StateSpace.h"
#include "engine/logic/CtlCheck.h"

namespace torv {

namespace {

// Gives a leaf met for the first time the next vector number; FALSE when it was numbered before.
bool NumberNew(Diagram& d, uint32_t leaf, uint32_t& counter) {
    auto n = d.node(leaf);
    if (n.Position != 0) return false;
    // Pre-increment, so numbering starts at 1 and 0 stays free as the "not numbered" mark: with
    // counter 4 a new leaf gets 5 and counter becomes 5.
    n.Position = ++counter;
    return true;
}

// The depth of a state not reached yet.
constexpr uint32_t NoDepth = 0xFFFFFFFEu;

} // namespace

CtlGraph::CtlGraph(Engine& e, StateSpace& S, CtlCheckState& cs, FlyGraph* fly, bool& Done)
    : e_(e), S_(S), cs_(cs), fly_(fly), Done_(Done), timed_(S.store.timed) {
    // The buffers are indexed by place number, so they are sized to make the highest place number
    // a valid index.
    const size_t n = static_cast<size_t>(e.PN.MaxPlaceNr()) + 1;
    mark_.assign(n, 0);
    clock_.assign(n, 0);
}

const StateStore& CtlGraph::Store() const { return S_.store; }

uint32_t CtlGraph::Delay(uint32_t s) const { return timed_ ? S_.store.FindDelayByNr(s) : 0; }

// An unknown state number yields 0 arcs, so FirstSucc and NextSucc report no successor for it
// instead of reading arcs.
uint32_t CtlGraph::ArcNum(uint32_t s) const { return S_.store.FindStateByNr(s) ? S_.store.ArcNum(s) : 0; }

void CtlGraph::Load(uint32_t s) {
    // loaded_ starts at 0, so the first Load of any state reads the store; loading the same state
    // again costs nothing.
    if (s == loaded_) return;
    S_.store.ReSetState(s, mark_, timed_ ? &clock_ : nullptr);
    loaded_ = s;
}

// The step is a sorted list of transition numbers (binary_search needs the order), and a tvar
// holds when its transition is in it. Example: step {2, 5} makes "t5 AND NOT t3" true. A tvar
// without a bound transition and any other node type read as false.
bool CtlGraph::tau(const TFNode* f, std::span<const uint32_t> step) const {
    switch (f->NodeType) {
    case CTLNodeTypes::tvar:
        return f->TransitionPtr && std::binary_search(step.begin(), step.end(), f->TransitionPtr->NR);
    case CTLNodeTypes::bconst:
        return f->bval;
    case CTLNodeTypes::not_:
        return !tau(f->Operand1.get(), step);
    case CTLNodeTypes::and_:
        return tau(f->Operand1.get(), step) && tau(f->Operand2.get(), step);
    case CTLNodeTypes::or_:
        return tau(f->Operand1.get(), step) || tau(f->Operand2.get(), step);
    case CTLNodeTypes::equiv:
        return tau(f->Operand1.get(), step) == tau(f->Operand2.get(), step);
    case CTLNodeTypes::impl:
        return !tau(f->Operand1.get(), step) || tau(f->Operand2.get(), step);
    default:
        return false;
    }
}

bool CtlGraph::IsTauSucc(uint32_t stepNr, const TFNode* f) const {
    // A missing transition formula admits every arc.
    if (!f) return true;
    // The empty step is checked against an empty list, so only formulas that hold with no
    // transition firing, such as NOT t1, admit it.
    if (stepNr == EmptyStep) return tau(f, {});
    return tau(f, S_.store.Steps.Step(stepNr));
}

// arc is set to the state's first arc, and follow moves it to the arc whose target is returned;
// the caller passes that arc back to NextSucc.
uint32_t CtlGraph::FirstSucc(uint32_t s, const TFNode* f, uint32_t& arc) {
    if (ArcNum(s) == 0) return 0;
    arc = S_.store.FirstA(s);
    return follow(s, f, arc);
}

uint32_t CtlGraph::NextSucc(uint32_t s, const TFNode* f, uint32_t& arc) {
    // Stops when arc is already the state's last arc. Example: FirstA 10 and ArcNum 3 give arcs 10
    // to 12; with arc 12, 13 >= 13 ends the walk.
    if (ArcNum(s) == 0 || arc + 1 >= S_.store.FirstA(s) + ArcNum(s)) return 0;
    ++arc;
    return follow(s, f, arc);
}

uint32_t CtlGraph::follow(uint32_t s, const TFNode* f, uint32_t& arc) {
    StateStore& st = S_.store;
    // Callers check ArcNum first, so last is a real arc index here.
    const uint32_t last = st.FirstA(s) + st.ArcNum(s) - 1;
    for (;;) {
        uint32_t target = st.Arc(arc).target;
        if (fly_) {
            std::vector<uint32_t>& depth = fly_->Depth;
            // A state with no recorded depth counts as NoDepth.
            const uint32_t d = s < depth.size() ? depth[s] : NoDepth;
            if (target == 0) {
                // Beyond the maximal depth a state is not expanded, as in a generated graph.
                if (d > e_.opts.MXD) {
                    // DepthCut and the cleared Done tell the caller that the answer is incomplete;
                    // returning 0 ends the walk of this state.
                    cs_.DepthCut = true;
                    Done_ = false;
                    return 0;
                }
                target = ComputeSuccessor(s, st.Arc(arc).StpNr);
                if (target == 0) {
                    Done_ = false;
                    return 0;
                }
                // The computed target is written into the arc, so later walks of this state reuse
                // it instead of firing again.
                st.Arc(arc).target = target;
            }
            // Depth grows to at least double its size, and new entries start as NoDepth.
            if (target >= depth.size()) depth.resize(std::max<size_t>(target + 1, depth.size() * 2), NoDepth);
            // Keeps the smallest depth seen: a state at depth 3 lowers a target at depth 7 to 4.
            depth[target] = std::min(depth[target], d + 1);
            // Arcs are followed in order, so once the last one has its target all of them have.
            if (arc == last) fly_->Incomplete.erase(s);
        }
        // A complete graph can hold arcs without target only where its generation ran out of
        // memory; such an arc leads nowhere.
        if (target != 0 && IsTauSucc(st.Arc(arc).StpNr, f)) return target;
        if (arc == last) return 0;
        ++arc;
    }
}

// Loads s into the firing rule, fires the step after s's delay and inserts the resulting marking
// (and clocks) into the diagrams. If neither part is new, an existing state with both may be
// returned; otherwise the enabled steps are computed and a new state is created. Returns 0 on
// failure, and sets EndOfMemory on bad_alloc or when the firing rule reports itself not
// Initialized.
uint32_t CtlGraph::ComputeSuccessor(uint32_t s, uint32_t step) {
    StateStore& st = S_.store;
    TorvFire& fire = S_.fire;
    bool newMarking = false;
    uint32_t ml = NoNode;
    try {
        st.ReSetState(s, fire.MARK, timed_ ? &fire.Clock : nullptr);
        fire.SetConditions();
        fire.StepFire(step, Delay(s));
        ml = st.InsertAkt(true, fire.MARK);
        newMarking = NumberNew(st.MD, ml, st.NumM);
        uint32_t cl = 0;
        bool newClocks = false;
        if (timed_) {
            cl = st.InsertAkt(false, fire.Clock);
            newClocks = NumberNew(st.UD, cl, st.NumU);
        }
        // A newly numbered marking or clock vector implies a state not seen before, so only when
        // both were known can a stored state match.
        if (!newMarking && !newClocks) {
            const uint32_t n = st.FindStateWith(ml, cl);
            if (n != 0) return n;
        }
        const uint32_t delay = fire.FireList(steps_);
        uint32_t n = 0;
        if (!fire.Initialized) st.EndOfMemory = true;
        else n = st.CreateState(ml, cl, steps_, delay);
        if (n == 0) {
            // In a net without time a state's number is its marking's number: a marking numbered
            // for a state that could not be stored must not shift the numbers of later ones.
            if (newMarking && !timed_) {
                // Undoes the numbering done at 132, so the next new marking gets the same number
                // again.
                st.MD.node(ml).Position = 0;
                --st.NumM;
            }
            return 0;
        }
        // A state without enabled steps goes into DeadSt; any other state stays in Incomplete
        // until follow has given all its arcs a target.
        if (steps_.empty()) INEXCL(st.DeadSt, n, true);
        else fly_->Incomplete.insert(n);
        if (!e_.io.OUTONTTY) e_.io.ZAEHLER(!cs_.KeinZaehler);
        return n;
    } catch (const std::bad_alloc&) {
        st.EndOfMemory = true;
        return 0;
    }
}

// Builds state 1 from the marking and clocks currently held by the firing rule; false when
// creation fails or memory runs out.
bool CtlGraph::CreateInitialState(Engine& e, StateSpace& S, FlyGraph& fly) {
    StateStore& st = S.store;
    TorvFire& fire = S.fire;
    try {
        const uint32_t ml = st.InsertAkt(true, fire.MARK);
        NumberNew(st.MD, ml, st.NumM);
        uint32_t cl = 0;
        if (st.timed) {
            cl = st.InsertAkt(false, fire.Clock);
            NumberNew(st.UD, cl, st.NumU);
        }
        std::vector<uint32_t> steps;
        const uint32_t delay = fire.FireList(steps);
        if (!fire.Initialized || st.CreateState(ml, cl, steps, delay) == 0) return false;
        // Slot 0 of Depth is unused and state 1 starts at depth 1.
        fly.Depth.assign(2, NoDepth);
        fly.Depth[1] = 1;
        // A dead initial state is reported at once and sets the DeadStates property to 'Y'.
        if (!steps.empty()) {
            fly.Incomplete.insert(1);
        } else {
            INEXCL(st.DeadSt, 1, true);
            e.io.WriteText("The initial state is dead!");
            e.io.WriteLn();
            SetProp(e, prop::DeadStates, 'Y');
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace torv
