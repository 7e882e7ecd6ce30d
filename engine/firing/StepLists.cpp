// The step list of the current state: candidates, maximal steps, subset explosion, synchronisation
// sets, forced transitions and diamonds.
#include <algorithm>
#include <deque>
#include <new>
#include <set>

#include "engine/Engine.h"
#include "engine/firing/Firing.h"
#include "engine/firing/StepTree.h"

namespace torv {

namespace {

// Subset explosion enumerates 2^n - 1 subsets of a maximal step of n transitions. Beyond this size
// the list cannot be held anyway; it is reported as exploded instead of running out of memory.
constexpr size_t MaxExplodedStep = 20;

// Steps are kept ascending; the binary search and the merge helpers below rely on that.
bool contains(const Step& a, uint32_t t) { return std::binary_search(a.begin(), a.end(), t); }

// Merge walk over both ascending steps: {1,4,7} and {2,4} meet at 4.
bool meets(const Step& a, const Step& b) {
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return true;
        if (*i < *j) ++i;
        else ++j;
    }
    return false;
}

bool subset(const Step& a, const Step& b) { return std::includes(b.begin(), b.end(), a.begin(), a.end()); }

Step unite(const Step& a, const Step& b) {
    Step r;
    r.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

Step intersect(const Step& a, const Step& b) {
    Step r;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

} // namespace

// Callers treat NotDone as a failed list and clear Initialized after it.
void TorvFire::exploded(const char* text) {
    if (!quiet_) e_.io.DISPLAY(text, true);
    NotDone = true;
}

// The copy never prints and drops the stubborn hook, so its ComputeStepList always takes the full
// candidate path.
std::unique_ptr<TorvFire> TorvFire::QuietCopy() const {
    auto copy = std::make_unique<TorvFire>(*this);
    copy->quiet_ = true;
    copy->StubbornFireList = nullptr;
    return copy;
}

uint32_t TorvFire::FireList(std::vector<uint32_t>& stepNrs) {
    stepNrs.clear();
    uint32_t delay = 0;
    try {
        // When the state delay is NotSet, this returns true with an empty list, and that delay is
        // passed back.
        if (singleStepsOfOne(delay, stepNrs)) {
            for (uint32_t& x : stepNrs) {
                const uint32_t t = x;
                x = tree_.PutToTree(std::span<const uint32_t>(&t, 1));
            }
            if (NotDone) Initialized = false;
            return delay;
        }
    } catch (const std::bad_alloc&) {
        // The fast path clears Initialized itself, since it returns before the check at the end.
        exploded(fmod_ == 'S' ? " steplist exploded " : " No memory");
        stepNrs.clear();
        Initialized = false;
        return delay;
    }
    StepList lst;
    try {
        delay = ComputeStepList(lst);
        stepNrs.reserve(lst.size());
        for (const Step& s : lst) stepNrs.push_back(tree_.PutToTree(s));
    } catch (const std::bad_alloc&) {
        exploded(fmod_ == 'S' ? " steplist exploded " : " No memory");
        stepNrs.clear();
    }
    if (NotDone) Initialized = false;
    return delay;
}

uint32_t TorvFire::StepsOfState(StepList& lst) {
    lst.clear();
    uint32_t delay = 0;
    std::vector<uint32_t> singles;
    // Unlike FireList, there is no catch here: a bad_alloc reaches the caller.
    if (singleStepsOfOne(delay, singles)) {
        for (uint32_t t : singles) lst.push_back(Step{t});
        return delay;
    }
    return ComputeStepList(lst);
}

bool TorvFire::singleStepsOfOne(uint32_t& delay, std::vector<uint32_t>& trs) {
    // Single steps without the stubborn reduction: when no candidate sends a signal, every step is
    // one candidate alone, in list order, without building the list. Otherwise the full computation
    // below runs.
    if (!(fmod_ == 'S' || (Insensitive && fmod_ == 'D')) || (StubbornFireList && stubbornOn()) || CandidateMask)
        return false;
    delay = 0;
    if (timed_) {
        delay = StateDelay();
        // No delay means no steps: true with an empty list keeps the full computation from
        // running.
        if (delay == NotSet) return true;
    }
    collectCandidates(delay);
    // A signalling candidate needs forced transitions added, which only the full computation does.
    for (uint32_t t : candidates_)
        if (!OutSig[t].empty()) return false;
    // When greedy candidates exist, only they become steps. Candidates {2,5,9} with greedy {5}
    // give {5}; without greedy they give {9,5,2}.
    for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
        if (greedy_.empty() || tr_[*it].GRDY) trs.push_back(*it);
    return true;
}

// The stubborn reduction applies to this rule: requested, and not a graph the checker must see whole.
bool TorvFire::stubbornOn() const { return e_.opts.StubRed && !Unreduced; }

// Derives the successor's single steps from the parent's enabled transitions and the fired step.
// Only transitions reading or consuming a changed place are tested again. Returns false when this
// cannot be derived or a candidate signals, and the caller must then compute the list fully.
bool TorvFire::FireListAfter(std::span<const uint32_t> parentTransitions, uint32_t fired, std::vector<uint32_t>& stepNrs) {
    if (!DerivesStepLists()) return false;
    // Built once: for each place, the spontaneous transitions that consume it or read it as a
    // condition.
    if (readers_.empty()) {
        readers_.assign(MARK.size(), {});
        for (uint32_t t : SpontStp) {
            for (const PreArc& a : pre(t)) readers_[a.place].push_back(t);
            for (const PlaceArc& c : cond(t)) readers_[c.place].push_back(t);
        }
        mark_.assign(tr_.size(), 0);
        markNow_ = 0;
    }
    // Stamps: markNow_ for a transition to test again, markNow_ + 1 for one kept or found enabled.
    markNow_ += 2;
    // When the counter wraps around, every stamp is reset, so a stale stamp can never equal the
    // current one.
    if (markNow_ < 2) {
        std::fill(mark_.begin(), mark_.end(), 0);
        markNow_ = 2;
    }
    candidates_.clear();
    for (uint32_t t : tree_.Step(fired))
        for (const auto& [p, d] : effect_[t])
            for (uint32_t r : readers_[p])
                if (mark_[r] != markNow_) {
                    // A reader is stamped even when NDCONC rejects it. A parent transition that
                    // lost its tokens is then not re-added below.
                    mark_[r] = markNow_;
                    if (NDCONC(r, false, 0)) candidates_.push_back(r);
                }
    for (uint32_t t : parentTransitions)
        if (mark_[t] != markNow_) candidates_.push_back(t); // its places did not change: still enabled
    // Sorting and then emitting in reverse gives the same order as singleStepsOfOne.
    std::sort(candidates_.begin(), candidates_.end());
    for (uint32_t t : candidates_)
        if (!OutSig[t].empty()) return false;
    stepNrs.clear();
    try {
        for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
            stepNrs.push_back(tree_.PutToTree(std::span<const uint32_t>(&*it, 1)));
    } catch (const std::bad_alloc&) {
        exploded(fmod_ == 'S' ? " steplist exploded " : " No memory");
        stepNrs.clear();
        Initialized = false;
    }
    return true;
}

bool TorvFire::PlainSingleSteps() const {
    // Checks every spontaneous transition, not only the enabled ones, and tests the StubRed option
    // directly.
    if (!DerivesStepLists() || (StubbornFireList && e_.opts.StubRed)) return false;
    for (uint32_t t : SpontStp)
        if (!OutSig[t].empty()) return false;
    return true;
}

void TorvFire::EnabledSingles(std::span<const uint32_t> mark, std::vector<uint32_t>& trs) const {
    // NDCONC on the given marking: condition places read the same counts (CondBag copies them).
    trs.clear();
    // Reverse order matches the single-step lists above; clocks and priorities play no part here.
    for (auto it = SpontStp.rbegin(); it != SpontStp.rend(); ++it) {
        const uint32_t t = *it;
        bool on = true;
        for (const PreArc& a : pre(t))
            if (mark[a.place] < a.mult) {
                on = false;
                break;
            }
        if (on && hasConditions_)
            for (const PlaceArc& c : cond(t))
                if (mark[c.place] < c.mult) {
                    on = false;
                    break;
                }
        if (on) trs.push_back(t);
    }
}

void TorvFire::collectCandidates(uint32_t delay) {
    candidates_.clear();
    greedy_.clear();
    uint32_t best = 0;
    for (uint32_t t : SpontStp) {
        // A transition outside the mask, or beyond its size, is never a candidate.
        if (CandidateMask && (t >= CandidateMask->size() || !(*CandidateMask)[t])) continue;
        if (!NDCONC(t, true, delay)) continue;
        if (INPRIO) {
            // With priorities, a higher priority empties the list, so only the highest priority
            // remains. Priorities 1, 3, 3, 2 leave the two transitions of priority 3.
            if (candidates_.empty() || tr_[t].PRIO > best) {
                candidates_.clear();
                best = tr_[t].PRIO;
            } else if (tr_[t].PRIO < best) {
                continue;
            }
        }
        candidates_.push_back(t);
        if (INGRDY && tr_[t].GRDY) greedy_.push_back(t);
    }
}

uint32_t TorvFire::ComputeStepList(StepList& lst) {
    lst.clear();
    uint32_t delay = 0;
    if (timed_) {
        delay = StateDelay();
        if (delay == NotSet) return delay;
    }
    if (StubbornFireList && stubbornOn()) {
        // An accepted stubborn list is returned as is, without forced transitions or diamond
        // reduction.
        if (StubbornFireList(*this, delay, lst)) return delay;
        lst.clear();
    }

    collectCandidates(delay);
    if (candidates_.empty()) return delay;
    const Step greedy(greedy_.begin(), greedy_.end());

    if (fmod_ == 'S' || (Insensitive && fmod_ == 'D')) {
        // One step per candidate, prepended: the list ends in candidate order reversed.
        for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
            if (greedy.empty() || tr_[*it].GRDY) lst.push_back(Step{*it});
    } else {
        StepList maximal = MaximalSteps(Step(candidates_.begin(), candidates_.end()));
        // Maximal steps alone are kept; no subsets are made and no greedy filter is applied.
        if (SyncMax) {
            lst = std::move(maximal);
        } else {
            std::set<Step> seen;
            StepList retained;
            for (const Step& x : maximal) {
                // A maximal step that contains no greedy transition contributes no subsets.
                if (!greedy.empty() && !meets(x, greedy)) continue;
                if (x.size() > MaxExplodedStep) {
                    exploded(" steplist exploded ");
                    return delay;
                }
                // Each bit of k selects one transition of x: for x = {3,7}, k = 1, 2, 3 give {3},
                // {7} and {3,7}. The seen set drops subsets shared by several maximal steps.
                const uint64_t count = (uint64_t(1) << x.size()) - 1;
                for (uint64_t k = 1; k <= count; ++k) {
                    Step sub;
                    for (size_t b = 0; b < x.size(); ++b)
                        if (k >> b & 1) sub.push_back(x[b]);
                    if (seen.count(sub)) continue;
                    // Mode N keeps subsets meeting the greedy set; other modes keep those
                    // NonDiamond accepts.
                    const bool keep = fmod_ == 'N' ? (greedy.empty() || meets(sub, greedy)) : NonDiamond(sub);
                    if (!keep) continue;
                    seen.insert(sub);
                    retained.push_back(std::move(sub));
                }
            }
            lst.assign(std::make_move_iterator(retained.rbegin()), std::make_move_iterator(retained.rend()));
            if (!Sync.empty()) SynchroReducedList(lst);
        }
    }
    // Forced transitions are added before diamonds are removed, so the diamond test sees the full
    // steps.
    Aufpumpen(lst, delay);
    if (fmod_ == 'D') DiamondReduction(lst);
    return delay;
}

// ---------------------------------------------------------------- maximal steps

StepList TorvFire::MaximalSteps(const Step& U) {
    // When the candidates are not all concurrently enabled, each group's maximal steps are
    // combined by cross product. Group parts {{1},{2}} and {{4}} give {1,4} and {2,4}.
    if (STEPCONC(U)) return {U};
    StepList result{Step{}};
    for (const Step& g : EnabledParttn(U)) {
        const StepList parts = PARTSTEP(g);
        StepList next;
        next.reserve(result.size() * parts.size());
        for (const Step& r : result)
            for (const Step& s : parts) next.push_back(unite(r, s));
        result = std::move(next);
    }
    return result;
}

std::vector<Step> TorvFire::EnabledParttn(Step U) {
    std::vector<Step> groups;
    for (const CLREC& c : PRPART) {
        if (U.empty()) break;
        // The groups follow the PRPART classes in order. Once the rest is concurrently enabled, it
        // becomes one last group.
        Step g = intersect(U, c.TRA);
        if (g.empty()) continue;
        Step rest;
        std::set_difference(U.begin(), U.end(), g.begin(), g.end(), std::back_inserter(rest));
        groups.push_back(std::move(g));
        U = std::move(rest);
        if (!U.empty() && STEPCONC(U)) {
            groups.push_back(std::move(U));
            U.clear();
            break;
        }
    }
    if (!U.empty()) groups.push_back(std::move(U)); // transitions outside every class (none in practice)
    return groups;
}

StepList TorvFire::PARTSTEP(const Step& group) {
    if (STEPCONC(group)) return {group};
    std::deque<Step> queue;
    for (uint32_t t : group) queue.push_back(Step{t});
    StepList done;
    while (!queue.empty()) {
        Step x = std::move(queue.front());
        queue.pop_front();
        bool extended = false;
        // A step is extended only by transitions above its last one, so each set is built once.
        // Group {1,2,3} with 1 and 2 in conflict yields {3}, {1,3} and {2,3}, and Maximality then
        // drops {3}.
        for (auto it = std::upper_bound(group.begin(), group.end(), x.back()); it != group.end(); ++it) {
            Step y = x;
            y.push_back(*it);
            if (STEPCONC(y)) {
                queue.push_back(std::move(y));
                extended = true;
            }
        }
        // No larger extension exists, but a smaller one may, which is why Maximality must follow.
        if (!extended) done.push_back(std::move(x));
    }
    Maximality(done);
    return done;
}

void TorvFire::Maximality(StepList& l) {
    for (size_t i = 0; i < l.size(); ++i) {
        for (size_t j = i + 1; j < l.size() && !l[i].empty(); ++j) {
            if (l[j].empty()) continue;
            // Of two equal steps, the earlier one is cleared, so one copy remains; empty input
            // steps are erased too.
            if (subset(l[i], l[j])) l[i].clear();
            else if (subset(l[j], l[i])) l[j].clear();
        }
    }
    std::erase_if(l, [](const Step& s) { return s.empty(); });
}

// ---------------------------------------------------------------- synchronisation sets

void TorvFire::SynchroReducedList(StepList& l) const {
    // Sync sets apply one after another, each to the previous result. With y = {1,2}, step {1,5}
    // is dropped next to {1,2}, because {1} is a proper subset of {1,2}; steps disjoint from y
    // stay.
    for (const Step& y : Sync) {
        std::vector<Step> part(l.size());
        for (size_t i = 0; i < l.size(); ++i) part[i] = intersect(l[i], y);
        std::vector<bool> drop(l.size(), false);
        for (size_t i = 0; i < l.size(); ++i) {
            if (part[i].empty()) continue;
            for (size_t j = 0; j < l.size() && !drop[i]; ++j)
                if (j != i && part[j].size() > part[i].size() && subset(part[i], part[j])) drop[i] = true;
        }
        StepList kept;
        for (size_t i = 0; i < l.size(); ++i)
            if (!drop[i]) kept.push_back(std::move(l[i]));
        l = std::move(kept);
    }
}

// ---------------------------------------------------------------- forced transitions

Step TorvFire::ReduceForced(const Step& S, const Step& F) const {
    Step R = S, rest = F, moved;
    // Repeats until a pass adds nothing, because an added forced transition can itself be a
    // sender. KONJ transitions need all their senders in R, others need just one. Only the moved
    // transitions are returned; the rest are dropped.
    for (bool any = true; any;) {
        any = false;
        Step keep;
        for (uint32_t f : rest) {
            const auto snd = senders(f);
            bool met;
            if (tr_[f].KONJ) met = std::all_of(snd.begin(), snd.end(), [&](uint32_t s) { return contains(R, s); });
            else met = std::any_of(snd.begin(), snd.end(), [&](uint32_t s) { return contains(R, s); });
            if (met) {
                R.insert(std::lower_bound(R.begin(), R.end(), f), f);
                moved.push_back(f);
                any = true;
            } else {
                keep.push_back(f);
            }
        }
        rest = std::move(keep);
    }
    std::sort(moved.begin(), moved.end());
    return moved;
}

void TorvFire::Aufpumpen(StepList& l, uint32_t delay) {
    if (Forced.empty()) return;
    StepList out;
    out.reserve(l.size());
    for (Step& S : l) {
        Step F;
        // F is every transition that a member of S signals.
        for (uint32_t t : S) F = unite(F, OutSig[t].Trs);
        if (F.empty()) {
            out.push_back(std::move(S));
            continue;
        }
        // The forced transitions are tested on MARK after PreFire(S); the loop below adds S's
        // input tokens back.
        PreFire(S);
        Step enabled;
        for (uint32_t f : F)
            if (NDCONC(f, timed_, delay)) enabled.push_back(f);
        // When some forced transitions are disabled, only those whose senders are met stay.
        if (enabled.size() < F.size()) enabled = ReduceForced(S, enabled);
        bool replaced = false;
        if (!enabled.empty()) {
            StepList subs = MaximalSteps(enabled);
            // Each maximal subset is reduced again, so a transition whose sender chain breaks
            // within it is dropped.
            for (Step& x : subs) x = ReduceForced(S, x);
            Maximality(subs);
            for (const Step& x : subs) {
                out.push_back(unite(S, x));
                replaced = true;
            }
        }
        for (uint32_t t : S)
            for (const PreArc& a : pre(t)) MARK[a.place] += a.mult;
        // A step with no usable forced extension stays as it was.
        if (!replaced) out.push_back(std::move(S));
    }
    l = std::move(out);
}

// ---------------------------------------------------------------- diamonds

bool TorvFire::NonDiamond(const Step& s) const {
    // False only for steps of two or more transitions in which none signals and no member's
    // condition place is an input place of another member.
    if (s.size() <= 1) return true;
    for (uint32_t t : s)
        if (!OutSig[t].empty()) return true;
    for (uint32_t t : s)
        for (const PlaceArc& c : cond(t))
            for (uint32_t u : s)
                if (u != t)
                    for (const PreArc& a : pre(u))
                        if (a.place == c.place) return true;
    return false;
}

bool TorvFire::NoSignals(const Step& a, const Step& b) const {
    auto sendsInto = [&](const Step& x, const Step& y) {
        for (uint32_t t : x)
            for (uint32_t s : senders(t))
                if (contains(y, s)) return true;
        return false;
    };
    // True when neither step holds a sender of a transition in the other.
    return !sendsInto(a, b) && !sendsInto(b, a);
}

bool TorvFire::NotDreieck(const Step& a, const Step& b) const {
    std::set<uint32_t> condA, outB;
    for (uint32_t t : a)
        for (const PlaceArc& c : cond(t)) condA.insert(c.place);
    for (uint32_t t : b)
        for (const PlaceArc& o : post(t)) outB.insert(o.place);
    // Fails when b consumes a place that a reads as a condition.
    for (uint32_t t : b)
        for (const PreArc& p : pre(t))
            if (condA.count(p.place)) return false;
    // Fails when b outputs into a place that a transition signalled by a consumes or reads.
    for (uint32_t t : a)
        for (uint32_t v : OutSig[t]) {
            for (const PreArc& p : pre(v))
                if (outB.count(p.place)) return false;
            for (const PlaceArc& c : cond(v))
                if (outB.count(c.place)) return false;
        }
    return true;
}

void TorvFire::DiamondReduction(StepList& l) const {
    // A diamond needs two disjoint steps and their union, so lists of fewer than three steps stay
    // as they are.
    if (l.size() < 3) return;
    std::vector<bool> removed(l.size(), false);
    for (size_t i = 0; i < l.size(); ++i) {
        for (size_t j = i + 1; j < l.size() && !removed[i]; ++j) {
            if (removed[j] || meets(l[i], l[j])) continue;
            const Step c = unite(l[i], l[j]);
            for (size_t k = 0; k < l.size(); ++k) {
                // Only the first copy of the union is tested. List {1}, {2}, {1,2} loses {1,2}
                // when the three tests pass.
                if (removed[k] || l[k] != c) continue;
                if (NoSignals(l[i], l[j]) && NotDreieck(l[i], l[j]) && NotDreieck(l[j], l[i])) removed[k] = true;
                break;
            }
        }
    }
    StepList kept;
    for (size_t i = 0; i < l.size(); ++i)
        if (!removed[i]) kept.push_back(std::move(l[i]));
    l = std::move(kept);
}

} // namespace torv
