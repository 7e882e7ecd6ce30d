#include "engine/firing/StateGraph.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <thread>

#include "engine/Engine.h"
#include "engine/analyses/Properties.h"
#include "engine/firing/BlockVec.h"
#include "engine/firing/GraphReport.h"
#include "engine/firing/ParallelExplore.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/Stubborn.h"
#include "engine/firing/Weighting.h"

namespace torv {

namespace {

constexpr uint32_t NoDepthLimit = 4294901760u;

struct Frame {
    uint32_t state;
    uint32_t delay;
    uint32_t next, end; // the state's arcs still to follow
    // For the covering test: the token total, the key of the marking on the places where a covering
    // marking must agree with the covered one, and the next stack entry below in the same bucket of
    // keys (1-based, 0 for none).
    uint64_t tokens = 0, key = 0;
    uint32_t below = 0;
};

uint64_t TokenSum(const std::vector<uint32_t>& mark, const std::vector<uint32_t>& places) {
    uint64_t s = 0;
    for (uint32_t p : places) s += mark[p];
    return s;
}

uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

class Generator {
public:
    Generator(Engine& e, StateSpace& S, bool weakTest)
        : e_(e), S_(S), f_(S.fire), st_(S.store), weak_(weakTest), timed_(e.opts.TIMED) {}
    void WORKOUT();

private:
    bool numberNew(Diagram& d, uint32_t leaf, uint32_t& counter) {
        auto n = d.node(leaf);
        if (n.Position != 0) return false;
        n.Position = ++counter;
        return true;
    }
    void prepareCoveringTest();
    void coverKeys(Frame& f) const;
    // now: the successor's marking; before: the parent's, read only where the step changes it.
    void successorKeys(const Frame& parent, std::span<const uint32_t> step, Frame& f, const std::vector<uint32_t>& now,
                       const std::vector<uint32_t>& before);
    void rebucket();
    void push(const Frame& f);
    Frame pop();
    bool WeakBoundTest(const Frame& f, const std::vector<uint32_t>& mark);
    // The steps of the state just reached from parent by `fired`, derived from parent's steps.
    bool stepsAfter(const Frame& parent, uint32_t fired, std::vector<uint32_t>& steps, uint32_t& delay);
    bool isBad();
    bool stopRequested();
    void run();
    // run() from cur on, the rule's arrays holding cur's state and stack_ its ancestors; with
    // `polled`, the stop request was asked for cur's next arc already.
    void follow(Frame cur, bool polled);
    // Why the graph cannot be generated on several threads with the same result (nullptr: it can).
    const char* oneThreadReason() const;
    // The walk of run() with each successor and each step list read from an exploration that
    // threads make meanwhile, instead of firing and looking up. When the exploration gives up, the
    // walk stops where it is: Again when nothing was stored, GoOn with `at` and stack_ to follow.
    enum class Walked { Done, Again, GoOn };
    Walked runParallel(unsigned threads, Frame& at);

    Engine& e_;
    StateSpace& S_;
    TorvFire& f_;
    StateStore& st_;
    bool weak_, timed_;
    // Deep in a depth-first generation the stack holds a good part of the graph: blocks that
    // never move, in huge pages when large.
    BlockVec<Frame> stack_;
    std::vector<uint8_t> forcedTaker_; // by place: a forced transition takes from it or reads it
    // No marking can strictly cover an ancestor: a weighting positive on every place never grows.
    bool noCovering_ = false;
    std::vector<uint32_t> keyPlaces_; // the support of such a weighting, where a covering agrees
    std::vector<uint32_t> bucketTop_; // by key bits: the topmost stack entry (1-based)
    uint64_t bucketMask_ = 0;
    std::vector<uint8_t> inKey_;       // by place: in keyPlaces_
    std::vector<uint32_t> seen_;       // by place: stamp of the last step that changed it
    uint32_t seenNow_ = 0;
    std::vector<uint32_t> path_;                       // for the reference test only
    std::vector<uint32_t> parentTrs_;                  // stepsAfter's work list
};

bool Generator::isBad() {
    if (!e_.opts.MXF) return false;
    uint32_t conj = 0;
    return CheckPredicate(S_.badPred, f_.MARK, f_.Clock, conj);
}

void Generator::prepareCoveringTest() {
    forcedTaker_.assign(f_.MARK.size(), 0);
    e_.PN.forEachTrans([&](const NDREC* t) {
        if (t->SIG.empty()) return;
        for (const BagEntry& a : t->PRED) forcedTaker_[a.PL] = 1;
        for (const BagEntry& c : t->COND) forcedTaker_[c.PL] = 1;
    });
    // A weighting y >= 0 that no transition raises keeps y·M from growing along the path, while a
    // covering marking has y·M' >= y·M with equality only where both agree on y's support: so only
    // ancestors that agree with the new marking there can be covered. With every place in the
    // support none can (equal markings are one state).
    // (The reference test that tests put in its place walks every ancestor.)
    const std::vector<uint8_t> support = S_.hooks.WeakBoundReference
                                             ? std::vector<uint8_t>(f_.MARK.size(), 0)
                                             : NonIncreasingSupport(f_.Places(), e_.PN.MaxPlaceNr(), f_.Effects());
    keyPlaces_.clear();
    for (uint32_t p : f_.Places())
        if (support[p]) keyPlaces_.push_back(p);
    noCovering_ = keyPlaces_.size() == f_.Places().size();
    inKey_.assign(support.begin(), support.end());
    seen_.assign(f_.MARK.size(), 0);
    bucketTop_.assign(4096, 0);
    bucketMask_ = bucketTop_.size() - 1;
}

// The keys of a successor from its parent's: only the places that the step's transitions change
// can differ.
void Generator::successorKeys(const Frame& parent, std::span<const uint32_t> step, Frame& f,
                              const std::vector<uint32_t>& now, const std::vector<uint32_t>& before) {
    f.tokens = parent.tokens;
    f.key = parent.key;
    if (++seenNow_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        seenNow_ = 1;
    }
    const std::vector<Effect>& effects = f_.Effects();
    for (uint32_t t : step)
        for (const auto& [p, d] : effects[t]) {
            f.tokens += static_cast<uint64_t>(d);
            if (!inKey_[p] || seen_[p] == seenNow_) continue;
            seen_[p] = seenNow_;
            f.key += Mix(static_cast<uint64_t>(p) << 32 | now[p]) - Mix(static_cast<uint64_t>(p) << 32 | before[p]);
        }
}

// Keeps the buckets fewer than half the stack entries, so a bucket holds about two of them.
void Generator::rebucket() {
    bucketTop_.assign(bucketTop_.size() * 2, 0);
    bucketMask_ = bucketTop_.size() - 1;
    for (size_t i = 0; i < stack_.size(); ++i) {
        uint32_t& top = bucketTop_[stack_[i].key & bucketMask_];
        stack_[i].below = top;
        top = static_cast<uint32_t>(i + 1);
    }
}

void Generator::coverKeys(Frame& f) const {
    f.tokens = TokenSum(f_.MARK, f_.Places());
    uint64_t k = 0;
    for (uint32_t p : keyPlaces_) k += Mix(static_cast<uint64_t>(p) << 32 | f_.MARK[p]);
    f.key = k;
}

void Generator::push(const Frame& f) {
    stack_.push_back(f);
    if (!weak_ || noCovering_) return;
    if (stack_.size() > 2 * bucketTop_.size() && bucketTop_.size() < (size_t{1} << 26)) return rebucket();
    uint32_t& top = bucketTop_[f.key & bucketMask_];
    stack_.back().below = top;
    top = static_cast<uint32_t>(stack_.size());
}

Frame Generator::pop() {
    Frame f = stack_.back();
    stack_.pop_back();
    if (weak_ && !noCovering_) bucketTop_[f.key & bucketMask_] = f.below;
    return f;
}

bool Generator::WeakBoundTest(const Frame& f, const std::vector<uint32_t>& mark) {
    if (S_.hooks.WeakBoundReference) {
        path_.clear();
        for (size_t i = 0; i < stack_.size(); ++i) path_.push_back(stack_[i].state);
        return S_.hooks.WeakBoundReference(e_, path_, f.state);
    }
    if (noCovering_) return false;
    bool copied = false;
    // The stack entries that agree with the new marking on the weighting's support, from the top.
    for (uint32_t i = bucketTop_[f.key & bucketMask_]; i != 0; i = stack_[i - 1].below) {
        const Frame& a = stack_[i - 1];
        if (a.key != f.key) continue;
        // A covering with more tokens somewhere has a larger total; equal totals cannot cover
        // strictly, and equal markings are the same state in untimed mode.
        if (a.tokens >= f.tokens) continue;
        if (!copied) st_.MA = mark, copied = true;
        PTREC more;
        bool diagramError = false;
        if (!st_.CoveredLeaf(st_.MA, st_.MAR(a.state), more, diagramError)) {
            if (diagramError) e_.io.DISPLAY("Diagram error", true);
            continue;
        }
        // Extra tokens that a forced transition takes or reads may change which signals can be
        // followed, so they prove nothing.
        bool rejected = false;
        more.forEach([&](uint32_t p) { rejected = rejected || (p < forcedTaker_.size() && forcedTaker_[p]); });
        if (rejected || more.empty()) return false;
        S_.coverNew = f.state;
        S_.coverOld = a.state;
        S_.coverPlaces = more;
        return true;
    }
    return false;
}

bool Generator::stepsAfter(const Frame& parent, uint32_t fired, std::vector<uint32_t>& steps, uint32_t& delay) {
    parentTrs_.clear();
    for (uint32_t a = st_.FirstA(parent.state); a < parent.end; ++a) {
        const auto step = st_.Steps.Step(st_.Arc(a).StpNr);
        if (step.size() != 1) return false;
        parentTrs_.push_back(step[0]);
    }
    if (!f_.FireListAfter(parentTrs_, fired, steps)) return false;
    delay = 0;
    return true;
}

bool Generator::stopRequested() {
    if (!e_.io.QTOEND()) return false;
    S_.cut = true;
    if (e_.opts.StubRed && f_.StubbornFireList) {
        if (S_.hooks.ReleaseStubborn) S_.hooks.ReleaseStubborn(e_);
        f_.StubbornFireList = nullptr;
        e_.opts.StubRed = false;
        if (e_.io.ACKN("......Stubborn reduction aborted, continue without")) {
            e_.io.WriteText("States generated: ");
            e_.io.REINITZAHL();
            return false;
        }
    }
    S_.stopped = true;
    return true;
}

// The parallel exploration finds the same states and step lists as the walk of run(), and
// runParallel() numbers them in run()'s order and makes run()'s covering test on its own stack.
// That holds in every firing mode, with or without clocks, as long as a state's list depends on the
// state alone (no stubborn reduction), and without the symmetric reduction, bad states, a depth
// limit, or the reference covering test of the tests.
const char* Generator::oneThreadReason() const {
    if (!f_.StepListsOfStates()) return "the stubborn reduction";
    if (e_.opts.SymRed && S_.hooks.SymSearch) return "the symmetric reduction";
    if (e_.opts.MXF) return "a bad-state predicate";
    if (e_.opts.MXD != NoDepthLimit) return "a depth limit";
    if (weak_ && S_.hooks.WeakBoundReference) return "the unboundedness test";
    return nullptr;
}

void Generator::WORKOUT() {
    if (weak_) prepareCoveringTest();
    // By default every core: one thread numbers the states, the others explore ahead of it.
    unsigned threads = e_.opts.Threads != 0 ? e_.opts.Threads : std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1) {
        if (const char* why = oneThreadReason()) {
            if (e_.opts.ThreadsGiven) {
                e_.io.WriteText(std::string("Generation on one thread: ") + why + ".");
                e_.io.WriteLn();
            }
            threads = 1;
        }
    }
    e_.io.WriteText("States generated: ");
    e_.io.INITZAHL();
    try {
        Frame at{};
        const Walked walked = threads > 1 ? runParallel(threads, at) : Walked::Again;
        if (walked != Walked::Done && threads > 1 && e_.opts.ThreadsGiven) {
            e_.io.WriteLn();
            e_.io.WriteText("Generation on one thread: the markings do not fit the parallel exploration.");
            e_.io.WriteLn();
            e_.io.WriteText("States generated: ");
            e_.io.REINITZAHL();
        }
        if (walked == Walked::Again) {
            run();
        } else if (walked == Walked::GoOn) {
            // The states numbered so far are the ones this thread would have numbered: it takes
            // over at the arc where the walk stopped.
            st_.ReSetState(at.state, f_.MARK, timed_ ? &f_.Clock : nullptr);
            f_.SetConditions();
            follow(at, true);
        }
    } catch (const TokenOverflow&) {
        S_.cut = true; // said by the firing rule; the graph stays as far as it came
    } catch (const std::bad_alloc&) {
        st_.EndOfMemory = true;
    }
    stack_.clear();
    bucketTop_.clear();
    // The counter started at 0 and ends at the number of states generated, also when the generation
    // was stopped or cut: the front end learns what the graph holds.
    e_.io.RESETZAHL(st_.NumSt);
    e_.io.WriteLn();
}

void Generator::run() {
    std::vector<uint32_t> steps;
    uint32_t ml = st_.InsertAkt(true, f_.MARK);
    numberNew(st_.MD, ml, st_.NumM);
    uint32_t cl = 0;
    if (timed_) {
        cl = st_.InsertAkt(false, f_.Clock);
        numberNew(st_.UD, cl, st_.NumU);
    }
    uint32_t delay = f_.FireList(steps);
    if (!f_.Initialized) {
        st_.EndOfMemory = true;
        return;
    }
    if (!st_.CreateState(ml, cl, steps, delay)) return;
    e_.io.ZAEHLER(true);
    if (steps.empty()) {
        INEXCL(st_.DeadSt, 1, true);
        return;
    }

    Frame cur{1, delay, st_.FirstA(1), st_.FirstA(1) + st_.ArcNum(1)};
    if (weak_) coverKeys(cur);
    follow(cur, false);
}

void Generator::follow(Frame cur, bool polled) {
    const std::vector<uint32_t>& places = f_.Places();
    std::vector<uint32_t> steps;
    uint32_t ml = 0, cl = 0;
    std::vector<uint32_t> curMark = f_.MARK, curClock = f_.Clock;
    // The diagram path of cur's marking: a successor shares it up to the first place that changed,
    // so only the rest of its path is looked up.
    Diagram::Path curPath, succPath(places.size());
    st_.MarkingPath(st_.MAR(cur.state), curPath);
    bool loaded = true; // the firing rule's arrays hold cur's state
    const bool undoable = !timed_ && !(e_.opts.SymRed && S_.hooks.SymSearch);
    // A reduced step list holds only some of the enabled transitions; a successor's list is then
    // never derived from it, not even after the reduction has been given up.
    const bool incremental = !(e_.opts.StubRed && f_.StubbornFireList) && f_.DerivesStepLists();
    uint32_t lastStep = 0;
    const std::vector<Effect>& effects = f_.Effects();
    uint64_t depth = stack_.size() + 1;
    const uint64_t maxDepth = e_.opts.MXD;

    for (;;) {
        if (!polled && stopRequested()) break;
        polled = false;
        if (cur.next == cur.end) {
            bool more = false;
            while (!stack_.empty()) {
                cur = pop();
                --depth;
                if (cur.next != cur.end) {
                    more = true;
                    break;
                }
            }
            if (!more) break;
            st_.ReSetState(cur.state, f_.MARK, timed_ ? &f_.Clock : nullptr);
            f_.SetConditions();
            st_.MarkingPath(st_.MAR(cur.state), curPath);
            curMark = f_.MARK;
            if (timed_) curClock = f_.Clock;
            loaded = true;
        }
        if (!loaded) {
            // The arrays hold the successor of cur's previous arc, an existing state. Without
            // clocks (and without the symmetric lookup, which works on copies of its own) taking
            // that step's effect back is cheaper than copying the whole marking.
            if (undoable) {
                f_.UndoStep(lastStep);
            } else {
                f_.MARK = curMark;
                if (timed_) f_.Clock = curClock;
                f_.SetConditions();
            }
        }
        loaded = false;

        const uint32_t arc = cur.next++;
        lastStep = st_.Arc(arc).StpNr;
        f_.StepFire(lastStep, cur.delay);

        uint32_t succ = 0;
        if (e_.opts.SymRed && S_.hooks.SymSearch) {
            st_.M0 = f_.MARK;
            if (timed_) st_.U0 = f_.Clock;
            succ = S_.hooks.SymSearch(e_);
            S_.EqSt = succ;
        }
        if (succ == 0) {
            // The successor's diagram path is cur's up to the first place the step changes.
            size_t from = places.size();
            for (uint32_t t : st_.Steps.Step(lastStep))
                for (const auto& [p, d] : effects[t]) from = std::min<size_t>(from, st_.placeIndex[p]);
            succPath.copyPrefix(curPath, from);
            ml = st_.InsertMarkingFrom(f_.MARK, succPath, from);
            const bool newMarking = numberNew(st_.MD, ml, st_.NumM);
            bool newClocks = false;
            cl = 0;
            if (timed_) {
                cl = st_.InsertAkt(false, f_.Clock);
                newClocks = numberNew(st_.UD, cl, st_.NumU);
            }
            if (!newMarking && !newClocks) succ = st_.FindStateWith(ml, cl);
        }
        if (succ != 0) {
            st_.Arc(arc).target = succ;
            continue;
        }

        push(cur);
        ++depth;
        const bool bad = isBad();
        const bool tooDeep = depth > maxDepth;
        steps.clear();
        uint32_t newDelay = NotSet;
        if (!bad && !tooDeep) {
            if (!incremental || !stepsAfter(cur, lastStep, steps, newDelay)) newDelay = f_.FireList(steps);
            if (!f_.Initialized) {
                st_.EndOfMemory = true;
                break;
            }
        }
        const uint32_t s = st_.CreateState(ml, cl, steps, newDelay);
        if (s == 0) break;
        e_.io.ZAEHLER(true);
        st_.Arc(arc).target = s;

        const Frame parent = cur;
        cur = Frame{s, newDelay, 0, 0}; // no arcs to follow: the next round backtracks
        if (weak_ && !noCovering_) successorKeys(parent, st_.Steps.Step(st_.Arc(arc).StpNr), cur, f_.MARK, curMark);
        if (tooDeep) {
            S_.cut = true;
            continue;
        }
        if (weak_ && WeakBoundTest(cur, f_.MARK)) {
            S_.covered = true;
            break;
        }
        if (steps.empty()) {
            if (!bad) {
                INEXCL(st_.DeadSt, s, true);
            } else {
                INEXCL(S_.BadSt, s, true);
                S_.cut = true;
            }
            continue;
        }
        cur.next = st_.FirstA(s);
        cur.end = cur.next + st_.ArcNum(s);
        std::swap(curPath, succPath);
        curMark = f_.MARK;
        if (timed_) curClock = f_.Clock;
        loaded = true;
    }
}

Generator::Walked Generator::runParallel(unsigned threads, Frame& at) {
    // The exploration may take half of what the store's budget leaves: the store grows beside it.
    const size_t limit = S_.budget.limit() ? (S_.budget.limit() - std::min(S_.budget.limit(), S_.budget.used())) / 2 : 0;
    // This thread numbers the states; the others explore.
    ParallelExplore x(f_, std::max(1u, threads - 1), limit);
    if (!x.Start(f_.MARK, f_.Clock)) return Walked::Again;
    struct Walk {
        uint32_t state, marking, next, end;
        ParallelExplore::Expansion ex;
    };
    // The covering test needs the ancestors on stack_, with their keys, as run() has them: they
    // are pushed there in step with the walk's own stack. keys are cur's, nextKeys a successor's.
    const bool covering = weak_ && !noCovering_;
    Frame keys, nextKeys;
    auto frame = [&](const Walk& w, const Frame& k) {
        const uint32_t first = st_.FirstA(w.state);
        Frame f = k;
        f.state = w.state, f.delay = w.ex.delay, f.next = first + w.next, f.end = first + w.end;
        return f;
    };
    const std::vector<uint32_t>& places = f_.Places();
    const std::vector<Effect>& effects = f_.Effects();
    // By exploration number: the state it became, 0 while not reached.
    std::vector<uint32_t> number;
    BlockVec<Walk> stack;
    // The marking of cur: its successor's is made from it by the step's effect.
    std::vector<uint32_t> mark = f_.MARK, clock = f_.Clock, steps;
    // With the covering test: the parent's counts where the step changed them.
    std::vector<uint32_t> before = covering ? mark : std::vector<uint32_t>();
    // As in run(): a new state's diagram path is its parent's up to the first place the step
    // changes. After a return to a state its path and marking are made when a successor needs them.
    Diagram::Path curPath(places.size()), succPath(places.size());
    bool curMade = false;
    // A new state as run() stores it: its marking entered into the diagram, its steps numbered in
    // list order. 0 when nothing was stored (the caller ends then).
    auto create = [&](uint32_t m, const ParallelExplore::Expansion& ex, size_t from) -> uint32_t {
        const uint32_t ml = st_.InsertMarkingFrom(mark, succPath, from);
        numberNew(st_.MD, ml, st_.NumM);
        uint32_t cl = 0;
        if (timed_) {
            x.ClocksOf(ex, clock);
            cl = st_.InsertAkt(false, clock);
            numberNew(st_.UD, cl, st_.NumU);
        }
        steps.clear();
        try {
            for (uint32_t j = 0; j < ex.Size(); ++j) steps.push_back(st_.Steps.PutToTree(ex.Step(j)));
        } catch (const std::bad_alloc&) {
            e_.io.DISPLAY(f_.Mode() == 'S' ? " steplist exploded " : " No memory", true);
            f_.NotDone = true;
            f_.Initialized = false;
            st_.EndOfMemory = true;
            return 0;
        }
        const uint32_t s = st_.CreateState(ml, cl, steps, ex.delay);
        if (s == 0) return 0;
        e_.io.ZAEHLER(true);
        if (m >= number.size()) number.resize(std::max<size_t>(m + 1, number.size() + number.size() / 2 + 1024), 0);
        number[m] = s;
        return s;
    };
    Walk cur{1, x.Initial(), 0, 0, {}};
    if (!x.Get(cur.marking, cur.ex)) return Walked::Again;
    if (create(cur.marking, cur.ex, 0) == 0) return Walked::Done;
    if (st_.ArcNum(1) == 0) INEXCL(st_.DeadSt, 1, true);
    if (weak_) coverKeys(keys);
    cur.end = st_.ArcNum(1);
    std::swap(curPath, succPath);
    curMade = true;
    for (;;) {
        if (stopRequested()) break;
        if (cur.next == cur.end) {
            bool more = false;
            while (!stack.empty()) {
                cur = stack.back();
                stack.pop_back();
                if (covering) keys = pop();
                if (cur.next != cur.end) {
                    more = true;
                    break;
                }
            }
            if (!more) break;
            curMade = false;
        }
        const uint32_t k = cur.next++;
        const uint32_t succ = cur.ex.Successor(k);
        const uint32_t arc = st_.FirstA(cur.state) + k;
        if (succ < number.size() && number[succ] != 0) {
            st_.Arc(arc).target = number[succ];
            continue;
        }
        Walk next{0, succ, 0, 0, {}};
        if (!x.Get(succ, next.ex)) {
            // From here on as run() does it, starting with this arc. With the covering test the
            // ancestors are on stack_ already.
            if (!covering)
                for (size_t i = 0; i < stack.size(); ++i) push(frame(stack[i], Frame{}));
            --cur.next;
            at = frame(cur, keys);
            return Walked::GoOn;
        }
        stack.push_back(cur);
        if (covering) push(frame(cur, keys));
        if (!curMade) {
            st_.MarkingPath(st_.MAR(cur.state), curPath);
            st_.ReSetState(cur.state, mark, nullptr);
            curMade = true;
        }
        size_t from = places.size();
        const std::span<const uint32_t> step = cur.ex.Step(k);
        if (covering)
            for (uint32_t t : step)
                for (const auto& [p, d] : effects[t]) before[p] = mark[p];
        for (uint32_t t : step)
            for (const auto& [p, d] : effects[t]) {
                from = std::min<size_t>(from, st_.placeIndex[p]);
                mark[p] += static_cast<uint32_t>(d); // the step's sum lies within a count
            }
        succPath.copyPrefix(curPath, from);
        next.state = create(succ, next.ex, from);
        if (next.state == 0) break;
        st_.Arc(arc).target = next.state;
        next.end = st_.ArcNum(next.state);
        if (covering) {
            successorKeys(keys, step, nextKeys, mark, before);
            nextKeys.state = next.state;
            if (WeakBoundTest(nextKeys, mark)) {
                S_.covered = true;
                break;
            }
        }
        if (next.end == 0) INEXCL(st_.DeadSt, next.state, true);
        // Whether a successor is numbered already is read at random: ask for all of them now.
        for (uint32_t j = 0; j < next.end; ++j)
            if (const uint32_t m = next.ex.Successor(j); m < number.size()) __builtin_prefetch(&number[m]);
        cur = next;
        if (covering) keys = nextKeys;
        std::swap(curPath, succPath);
    }
    return Walked::Done;
}

} // namespace

StateSpace::StateSpace(Engine& e) : budget(DefaultMemoryBudget()), store(budget), fire(e, store.Steps) {
    AttachStubborn(e, *this); // a request made before the net was read stays in force
}

StateSpace& Space(Engine& e) {
    if (!e.stateSpace) e.stateSpace = std::make_unique<StateSpace>(e);
    return *e.stateSpace;
}

bool AutoSTATEGRAPH(Engine& e, bool AutoCovTst) {
    if (!e.TORVSTATE.didPreAnalysis || e.TORVSTATE.hasDynGraph) return false;
    ReleaseSTATEGRAPH(e);
    StateSpace& S = Space(e);
    ReadWrite& io = e.io;

    io.DISPLAY("Computation of a reachability graph", true);
    const bool sym = e.opts.SymRed, stub = e.opts.StubRed;
    if (sym && stub) io.DISPLAY("using symmetrical and stubborn reduction.", true);
    else if (e.profile == Profile::InProcess && e.opts.FMOD == 'D' && !stub)
        io.DISPLAY(sym ? "using symmetrical and diamond reduction." : "using diamond reduction.", true);
    else if (sym) io.DISPLAY("using symmetrical reduction.", true);
    else if (stub) io.DISPLAY("using stubborn reduction.", true);

    if (!S.fire.Initialized) S.fire.SetIniState();
    S.fire.Unreduced = false;
    if (!S.fire.INITFIRE()) return false;

    DeletePredicate(S.badPred);
    if (e.opts.MXF) {
        if (!ReadPredicate(e, S.badPred, "") || S.badPred.empty()) {
            e.opts.MXF = false;
        } else {
            uint32_t conj = 0;
            if (CheckPredicate(S.badPred, S.fire.MARK, S.fire.Clock, conj)) {
                io.DISPLAY("The initial state is bad: Conjunction nr." + ReadWrite::CardText(conj, 1) + " is true.", true);
                DeletePredicate(S.badPred);
                S.fire.RELEASEFIRE();
                return false;
            }
        }
    }

    try {
        S.store.InitStateHlp(e.PN.MaxPlaceNr(), e.opts.TIMED);
        S.store.places = S.fire.Places();
        S.store.placeIndex.assign(static_cast<size_t>(e.PN.MaxPlaceNr()) + 1, 0);
        for (size_t i = 0; i < S.store.places.size(); ++i) S.store.placeIndex[S.store.places[i]] = static_cast<uint32_t>(i);
    } catch (const std::bad_alloc&) {
        io.DISPLAY("Memory exhausted!", true);
        S.store.ReturnStateHlp();
        DeletePredicate(S.badPred);
        S.fire.RELEASEFIRE();
        return false;
    }
    S.total = S.warnen = S.cut = S.covered = S.stopped = false;
    S.coverNew = S.coverOld = 0;
    CLEARSET(S.coverPlaces);
    CLEARSET(S.BadSt);
    S.builtWithStubborn = stub && static_cast<bool>(S.fire.StubbornFireList);
    S.builtWithSymmetry = sym && static_cast<bool>(S.hooks.SymSearch);
    S.symGenerators.clear();
    if (S.builtWithSymmetry && S.hooks.SymmetryGenerators) S.symGenerators = S.hooks.SymmetryGenerators(e);
    ++S.generation;

    const bool weak = AutoCovTst && GetProp(e, prop::Bounded) != 'Y' && !e.opts.TIMED && !S.fire.INPRIO &&
                      e.opts.MXD == NoDepthLimit;
    Generator(e, S, weak).WORKOUT();
    S.fire.ResetIniState();
    ReportStateGraph(e, S);
    return true;
}

void ReleaseSTATEGRAPH(Engine& e) {
    if (!e.stateSpace) return;
    StateSpace& S = *e.stateSpace;
    if (e.TORVSTATE.hasGraph) {
        Props(e).PROP[prop::BadStates] = '?';
        CLEARSET(S.BadSt);
        if (S.hooks.ReleaseComponents) S.hooks.ReleaseComponents(e);
        S.couldSCCs = S.couldLive = S.SZKTst = false;
        S.store.ReturnStateHlp();
        S.fire.ResetIniState();
        S.fire.RELEASEFIRE();
        e.TORVSTATE.hasGraph = false;
        if (e.opts.TIMED && e.opts.SymRed && S.hooks.ResetSymmetries) S.hooks.ResetSymmetries(e);
    }
}

} // namespace torv
