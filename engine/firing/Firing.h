#pragma once
// The firing rule: what a state is (marking, clock positions, delay), which steps a state offers and
// how firing a step changes it. The current state lives in flat arrays over place numbers; the
// generator, the formula checker and the stubborn reduction drive the rule through FireList (the
// steps of the current state) and StepFire (fire one of them).
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "engine/net/Sets.h"
#include "engine/net/Signals.h"

namespace torv {

struct Engine;
class StepTree;

// Firing a step would put more tokens on a place than a count holds (4294967295). Raised before the
// marking changes, after the firing rule has said which place. It is exhausted memory in kind: every
// run that generates states ends where it is and keeps what it found, never with a count that wrapped.
struct TokenOverflow : std::bad_alloc {
    const char* what() const noexcept override { return "token count overflow"; }
};

using Step = std::vector<uint32_t>;  // transition numbers, ascending
using StepList = std::vector<Step>;
// The effect of one transition: (place, tokens put out minus tokens taken), places ascending, no 0.
using Effect = std::vector<std::pair<uint32_t, int64_t>>;

class TorvFire {
public:
    TorvFire(Engine& e, StepTree& tree);

    // Prepares firing for the loaded net and options; does nothing when already initialised.
    bool INITFIRE();
    // Releases what INITFIRE built and puts the initial state back into the net.
    void RELEASEFIRE();
    // Save the net's current marking and clocks as the initial state / load it into net and arrays.
    void SetIniState();
    void ResetIniState();

    // The steps of the current state (numbers in the step tree, in list order) and its delay
    // (0FFFFFFFFH: nothing can ever fire, the list is empty).
    uint32_t FireList(std::vector<uint32_t>& stepNrs);
    // Single steps without clocks, priorities, greediness or reductions: FireList of the state that
    // firing `fired` led to, from the transitions of its predecessor's steps (all of one transition
    // each): only transitions with an input or condition place that the step changed are tested
    // again. False, with nothing computed, when that does not apply; the caller uses FireList then.
    bool FireListAfter(std::span<const uint32_t> parentTransitions, uint32_t fired, std::vector<uint32_t>& stepNrs);
    // Whether FireListAfter can apply at all under the current configuration.
    bool DerivesStepLists() const {
        return !timed_ && !INPRIO && !INGRDY && !CandidateMask && !(StubbornFireList && stubbornOn()) &&
               (fmod_ == 'S' || (Insensitive && fmod_ == 'D'));
    }
    // Single steps as DerivesStepLists says, and no spontaneous transition sends a signal: every
    // state's steps are its enabled spontaneous transitions, each alone, the highest number first.
    bool PlainSingleSteps() const;
    // In that case: the transitions of those steps, in list order, for a marking by place number.
    // Reads only the flat net, so several threads may ask at once.
    void EnabledSingles(std::span<const uint32_t> mark, std::vector<uint32_t>& trs) const;
    // Without a reduction that picks steps: a state's step list depends on its marking and clocks
    // alone, so a copy of the rule computes it as this one would (StepsOfState).
    bool StepListsOfStates() const { return !(StubbornFireList && stubbornOn()) && !CandidateMask; }
    // A copy for another thread that computes the step lists of states of its own: it writes
    // nothing (a list that explodes only sets NotDone; a count overflow, were a step fired on it,
    // would only throw) and is not used to number steps.
    std::unique_ptr<TorvFire> QuietCopy() const;
    // The same before numbering (the list of the current state, in order).
    uint32_t ComputeStepList(StepList& lst);
    // FireList's list before numbering: ComputeStepList, or the single steps FireList takes as they
    // are found.
    uint32_t StepsOfState(StepList& lst);
    // Fires the step with this number after the delay.
    void StepFire(uint32_t stepNr, uint32_t delay);
    void FireStep(std::span<const uint32_t> step, uint32_t delay);
    // Without clocks: takes back the marking change of the step with this number (the state before
    // StepFire, as long as nothing else changed the marking since).
    void UndoStep(uint32_t stepNr);

    bool NDCONC(uint32_t t, bool withTime, uint32_t d) const;
    bool STEPCONC(std::span<const uint32_t> step);
    void PreFire(std::span<const uint32_t> step);
    uint32_t StateDelay() const;
    uint32_t Wait(uint32_t t) const;
    uint32_t GetSyncSetNrForTrs(uint32_t t) const;
    void ClockStopTime();
    void SetConditions(); // CondBag := the marking of the condition places

    // Writes the current marking and clocks into the net's nodes (MARK, Clock).
    void LoadIntoNodes() const;
    // Reads the current marking and clocks from the net's nodes.
    void LoadFromNodes();

    const std::vector<uint32_t>& Places() const { return places_; }
    // The input and output places of transition t, repeats possible: firing it puts their clocks to 0.
    template <class F>
    void ForArcPlaces(uint32_t t, F&& f) const {
        for (const PreArc& a : pre(t)) f(a.place);
        for (const PlaceArc& a : post(t)) f(a.place);
    }
    // The effect of every transition, by transition number (empty for a number without one).
    const std::vector<Effect>& Effects() const { return effect_; }
    bool Timed() const { return timed_; }
    char Mode() const { return fmod_; }

    // Module state.
    bool Initialized = false;
    bool NotDone = false;
    bool INPRIO = false;
    bool INGRDY = false;
    bool SyncMax = false;
    bool Insensitive = false; // in-process: the net is not sensitive to simultaneous steps
    uint32_t IniDel = 0;
    std::vector<uint32_t> SpontStp;  // spontaneous transitions, ascending
    PTREC Forced;
    PTREC AllConditions;
    SignalClosure OutSig;           // by transition number
    struct CLREC {
        std::vector<uint32_t> TRA, PLA;
    };
    std::vector<CLREC> PRPART;      // static conflict classes
    std::vector<Step> Sync;         // synchronisation sets, in list order
    std::vector<uint32_t> CST, INITIM, MA1; // by place number

    // The current state, by place number.
    std::vector<uint32_t> MARK, Clock, CondBag;

    // The stubborn-set reduction plugs in here: when set and it returns true, its list replaces the
    // ordinary computation; returning false means it gave up for this state.
    std::function<bool(TorvFire&, uint32_t delay, StepList&)> StubbornFireList;
    // Set for a graph that must hold every step (the formula checker's): the stubborn reduction is
    // not asked even when it is requested.
    bool Unreduced = false;
    // When set, only the spontaneous transitions marked here (by number) are candidates; the stubborn
    // approximation of the maximal-step modes lets the rule build the steps of its chosen ones.
    const std::vector<uint8_t>* CandidateMask = nullptr;

private:
    friend struct FireInternals;
    struct PreArc {
        uint32_t place, mult, eft, lft;
    };
    struct PlaceArc {
        uint32_t place, mult;
    };
    struct TrInfo {
        uint32_t pre0 = 0, pre1 = 0, post0 = 0, post1 = 0, cond0 = 0, cond1 = 0, sig0 = 0, sig1 = 0;
        uint32_t PRIO = 0;
        bool exists = false, KONJ = false, GRDY = false, forced = false;
    };
    std::span<const PreArc> pre(uint32_t t) const { return {pre_.data() + tr_[t].pre0, tr_[t].pre1 - tr_[t].pre0}; }
    std::span<const PlaceArc> post(uint32_t t) const { return {post_.data() + tr_[t].post0, tr_[t].post1 - tr_[t].post0}; }
    std::span<const PlaceArc> cond(uint32_t t) const { return {cond_.data() + tr_[t].cond0, tr_[t].cond1 - tr_[t].cond0}; }
    std::span<const uint32_t> senders(uint32_t t) const { return {sig_.data() + tr_[t].sig0, tr_[t].sig1 - tr_[t].sig0}; }

    void freeze();        // builds the flat net from the nodes
    void readArcTimes();  // arc intervals into the flat net
    void conflictClasses();
    bool readSynchro();
    bool syncConsistent(const std::vector<Step>& sets, const char*& why) const;
    void inProcessChecks();
    void checkCountRange(std::span<const uint32_t> step);
    bool stubbornOn() const;
    [[noreturn]] void overflowAt(uint32_t place);
    bool influenceGraphAcyclic() const;

    // Step lists (StepLists.cpp).
    bool singleStepsOfOne(uint32_t& delay, std::vector<uint32_t>& trs);
    void collectCandidates(uint32_t delay);
    StepList MaximalSteps(const Step& U);
    std::vector<Step> EnabledParttn(Step U);
    StepList PARTSTEP(const Step& group);
    static void Maximality(StepList& l);
    void SynchroReducedList(StepList& l) const;
    void Aufpumpen(StepList& l, uint32_t delay);
    Step ReduceForced(const Step& S, const Step& F) const;
    void DiamondReduction(StepList& l) const;
    bool NonDiamond(const Step& s) const;
    bool NotDreieck(const Step& a, const Step& b) const;
    bool NoSignals(const Step& a, const Step& b) const;
    void exploded(const char* text);

    Engine& e_;
    StepTree& tree_;
    bool quiet_ = false; // a QuietCopy
    bool timed_ = false;
    char fmod_ = 'N';
    bool hasConditions_ = false;
    std::vector<uint32_t> places_; // place numbers, ascending
    std::vector<TrInfo> tr_;       // by transition number
    std::vector<PreArc> pre_;
    std::vector<PlaceArc> post_, cond_;
    std::vector<uint32_t> sig_;
    std::vector<Effect> effect_;   // by transition number
    std::vector<uint32_t> stamp_;  // by place number: places touched by the step being fired
    uint32_t stampNow_ = 0;
    std::vector<int64_t> after_;   // by place number: the count after the step, for the range check
    std::vector<std::vector<uint32_t>> readers_; // by place: spontaneous transitions taking or reading it
    std::vector<uint32_t> mark_;   // by transition: stamp for FireListAfter
    uint32_t markNow_ = 0;
    std::vector<uint32_t> candidates_, greedy_;
};

} // namespace torv
