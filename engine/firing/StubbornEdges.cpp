// Edges of the dependency graph: for a step that is not enabled, the steps that can raise its
// disabling place (markup); for an enabled step that leaves out an enabled forced transition, the
// steps that can lower that transition's places (markdown); for an enabled maximal step, the markup
// steps of the places that block its left-out forced transitions and every step that does not
// commute with it (other accord). Steps are found by completing a spontaneous source with its forced
// transitions in every way the signal arcs allow.
#include <algorithm>

#include "engine/Engine.h"
#include "engine/firing/StubbornModule.h"

namespace torv {

namespace {

// Keeps v sorted and free of duplicates; an x already present leaves v unchanged.
void insertSorted(std::vector<uint32_t> &v, uint32_t x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it == v.end() || *it != x)
        v.insert(it, x);
}

// Both inputs must be sorted. The union lands in scratch and is swapped in, so afterwards scratch
// holds the old contents of into.
void unite(std::vector<uint32_t> &into, const std::vector<uint32_t> &add, std::vector<uint32_t> &scratch) {
    scratch.clear();
    std::set_union(into.begin(), into.end(), add.begin(), add.end(), std::back_inserter(scratch));
    into.swap(scratch);
}

} // namespace

// Input arcs are checked against the working marking MARK_, from which the tokens of transitions
// already in a step under construction may have been taken. Condition arcs are checked against
// MA2_.
bool StubbornModule::HasConcession(uint32_t t) const {
    const std::vector<uint32_t> &M = *MARK_;
    for (const ArcEl &a : Trs[t].Arcs[Pre])
        if (M[a.PlNr] < a.Mult)
            return false;
    for (const ArcEl &c : Trs[t].Arcs[Cond])
        if (MA2_[c.PlNr] < c.Mult)
            return false;
    return true;
}

// Ids count from 0 in order of first appearance. cachedVertex_ and cachedStamp_ grow by one entry
// alongside AllSteps, so every id indexes them.
uint32_t StubbornModule::InterningStep(const Step &s) {
    auto it = stepIndex_.find(s);
    if (it != stepIndex_.end())
        return it->second;
    const uint32_t id = static_cast<uint32_t>(AllSteps.size());
    AllSteps.push_back(s);
    stepIndex_.emplace(s, id);
    cachedVertex_.push_back(0);
    cachedStamp_.push_back(0);
    return id;
}

// ---------------------------------------------------------------- completion enumeration

void StubbornModule::Maximiere(uint32_t s, Variant v, uint32_t p) {
    // Starts the enumeration with the step {s}, nothing excluded and every forced transition of s
    // undecided. inS_[s] is set only for the duration of the call, so inS_ must be all zero
    // between calls.
    encS_.assign(1, s);
    encN_.clear();
    encU_ = &Trs[s].ForcedSet;
    encOut_.assign(encU_->size(), 0);
    inS_[s] = 1;
    MaximiereStep(v, p);
    inS_[s] = 0;
}

// Branches on one forced transition at a time: the first undecided one that the current step
// signals and that passes the variant's filter is first included, then excluded, and a branch with
// no such transition ends in a leaf. The scan restarts at every level because an inclusion can
// make further transitions signalled. With U = {a, b} and b signalled only by a, the include-a
// branch then branches on b, while the exclude-a branch ends at the leaf {s}.
void StubbornModule::MaximiereStep(Variant v, uint32_t p) {
    if (stopEnum_)
        return;
    std::vector<uint32_t> &M = *MARK_;
    const std::vector<uint32_t> &U = *encU_;
    size_t pick = U.size();
    for (size_t i = 0; i < U.size(); ++i) {
        if (encOut_[i])
            continue;
        const uint32_t t = U[i];
        if (!Signalled(t, inS_))
            continue;
        if (v == Variant::FirstEnabled && !HasConcession(t))
            continue;
        // A candidate that needs more at p than remains is passed over: it is neither included nor
        // recorded as excluded.
        if (v == Variant::Markup && (GetArcMult(t, p, Pre) > M[p] || GetArcMult(t, p, Cond) > MA2_[p]))
            continue;
        pick = i;
        break;
    }
    if (pick == U.size()) {
        Leaf(v, p);
        return;
    }
    if (v == Variant::FirstEnabled && *isOne_) {
        // A further branching point after a complete step: more than one enabled step may exist.
        *isMore_ = true;
        stopEnum_ = true;
        return;
    }
    const uint32_t t = U[pick];
    encOut_[pick] = 1;
    // Inclusion: t joins the step and takes its tokens for the rest of this branch.
    insertSorted(encS_, t);
    inS_[t] = 1;
    // Only FirstEnabled removes all of t's inputs, so that later HasConcession checks see what the
    // step leaves. They are put back after the branch.
    if (v == Variant::FirstEnabled)
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            M[a.PlNr] -= a.Mult;
    // Markup removes only t's take at p.
    const uint32_t atP = v == Variant::Markup ? GetArcMult(t, p, Pre) : 0;
    M[p] -= atP;
    MaximiereStep(v, p);
    M[p] += atP;
    if (v == Variant::FirstEnabled)
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            M[a.PlNr] += a.Mult;
    inS_[t] = 0;
    // Removing t after the branch keeps encS_ sorted and returns it to what the caller had.
    encS_.erase(std::lower_bound(encS_.begin(), encS_.end(), t));
    // Exclusion: t stays out, and a complete step must not leave it enabled.
    if (!stopEnum_) {
        encN_.push_back(t);
        MaximiereStep(v, p);
        encN_.pop_back();
    }
    // Clearing the decision lets an enclosing branch choose t again.
    encOut_[pick] = 0;
}

void StubbornModule::Leaf(Variant v, uint32_t p) {
    // Counted before the stop check, so leaves reached after a stop still count.
    countWork(1);
    if (stopEnum_)
        return;
    const std::vector<uint32_t> &M = *MARK_;
    switch (v) {
    case Variant::FirstEnabled: {
        // A leaf that leaves out a signalled transition with concession is not maximal and is
        // dropped. Only the first accepted leaf is stored.
        for (uint32_t t : encN_)
            if (Signalled(t, inS_) && HasConcession(t))
                return;
        if (!*isOne_) {
            *firstStep_ = encS_;
            *isOne_ = true;
        }
        return;
    }
    case Variant::Markup: {
        for (uint32_t t : encN_) {
            if (!Signalled(t, inS_))
                continue;
            const auto &in = Trs[t].Arcs[Pre];
            const auto &cd = Trs[t].Arcs[Cond];
            // An excluded, signalled transition whose only needs are at p, and fit there, would be
            // enabled anyway, so this leaf is not a maximal step.
            const bool onlyP = (in.empty() || (in.size() == 1 && in[0].PlNr == p && in[0].Mult <= M[p])) &&
                               (cd.empty() || (cd.size() == 1 && cd[0].PlNr == p && cd[0].Mult <= MA2_[p]));
            if (onlyP)
                return; // surely enabled: the step would not be maximal
        }
        uint64_t out = 0;
        for (uint32_t t : encS_)
            out += GetArcMult(t, p, Post);
        // The step counts as raising p when its total output to p exceeds MA2_[p] minus the
        // current M[p]. With MA2_[p] 3 and M[p] 1, at least 3 tokens are needed.
        if (out > static_cast<uint64_t>(MA2_[p] - M[p])) {
            MakeEdgeTo(encS_);
            // filling_ is set only while a cacheable entry is being computed, so the interned id
            // can be replayed on a later cache hit.
            if (filling_)
                filling_->steps.push_back(InterningStep(encS_));
        }
        return;
    }
    case Variant::Markdown: {
        // An excluded, signalled transition with no input or condition arcs would fire with any
        // marking, so this leaf is not maximal.
        for (uint32_t t : encN_)
            if (Signalled(t, inS_) && Trs[t].Arcs[Pre].empty() && Trs[t].Arcs[Cond].empty())
                return;
        uint64_t in = 0, out = 0;
        for (uint32_t t : encS_) {
            in += GetArcMult(t, p, Pre);
            out += GetArcMult(t, p, Post);
        }
        // A markdown edge needs the step to lower p overall: taking 2 and putting 1 qualifies,
        // taking 1 and putting 1 does not.
        if (out < in) {
            MakeEdgeTo(encS_);
            if (filling_)
                filling_->steps.push_back(InterningStep(encS_));
        }
        return;
    }
    case Variant::OtherAccord:
        // Each complete step of the source becomes an edge when it does not commute with the
        // vertex's step.
        if (IsNotAccordingWith(encS_))
            MakeEdgeTo(encS_);
        return;
    }
}

// ---------------------------------------------------------------- edges of a vertex

bool StubbornModule::SearchDisabelingPlace(const Step &s, uint32_t &place) {
    // The transitions take their tokens one after the other; the first arc that does not fit names
    // the place. The tokens taken are put back afterwards.
    std::vector<uint32_t> &M = *MARK_;
    // Members take their tokens in step order, so a place shared by two members is found when the
    // second no longer fits. With M[p] 1 and both taking 1, the second reports p.
    bool found = false;
    size_t taken = 0; // transitions whose input tokens are out
    for (; taken < s.size() && !found; ++taken) {
        const TransRec &r = Trs[s[taken]];
        size_t k = 0;
        for (; k < r.Arcs[Pre].size() && !found; ++k) {
            const ArcEl &a = r.Arcs[Pre][k];
            if (M[a.PlNr] < a.Mult) {
                place = a.PlNr;
                found = true;
            }
        }
        // Leaving here skips the increment, so taken counts only members whose tokens were
        // removed. A condition failure below comes after the removal and after the loop increment,
        // so that member's tokens are put back too.
        if (found)
            break;
        for (const ArcEl &a : r.Arcs[Pre])
            M[a.PlNr] -= a.Mult;
        for (const ArcEl &c : r.Arcs[Cond])
            if (!found && MA2_[c.PlNr] < c.Mult) {
                place = c.PlNr;
                found = true;
            }
    }
    for (size_t i = 0; i < taken; ++i)
        for (const ArcEl &a : Trs[s[i]].Arcs[Pre])
            M[a.PlNr] += a.Mult;
    return found;
}

void StubbornModule::ComputeGlobalStepMult(const Step &s) {
    // Only the places of the previous step are reset, which keeps the three arrays zero everywhere
    // else without clearing them whole. Input and output weights add up over the members, while
    // condition weights take the maximum: two members reading p with 1 and 2 give stepCond_[p] 2.
    for (uint32_t p : stepPlaces_)
        stepPre_[p] = stepPost_[p] = stepCond_[p] = 0;
    stepPlaces_.clear();
    for (uint32_t t : s) {
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            stepPre_[a.PlNr] += a.Mult, stepPlaces_.push_back(a.PlNr);
        for (const ArcEl &a : Trs[t].Arcs[Post])
            stepPost_[a.PlNr] += a.Mult, stepPlaces_.push_back(a.PlNr);
        for (const ArcEl &a : Trs[t].Arcs[Cond])
            stepCond_[a.PlNr] = std::max(stepCond_[a.PlNr], a.Mult), stepPlaces_.push_back(a.PlNr);
    }
    std::sort(stepPlaces_.begin(), stepPlaces_.end());
    stepPlaces_.erase(std::unique(stepPlaces_.begin(), stepPlaces_.end()), stepPlaces_.end());
}

bool StubbornModule::Qualifies(uint32_t t, const std::vector<uint8_t> &inS) const {
    // A forced transition that the step signals and leaves out. (A conjunctive one that is already
    // in the step is not left out, whatever its senders.)
    return !inS[t] && Signalled(t, inS);
}

// Collects the forced transitions of every spontaneous source of the first member, so s must not
// be empty. It then checks each one that the step signals but leaves out, with the step's inputs
// already removed from M by the caller. Input and condition arcs are walked merged by place
// number, which needs both lists sorted by place. A place that does not fit goes into disabling
// and the next candidate is tried. The first candidate that fits everywhere makes the step
// non-maximal and ends the search, leaving in marked only places of that transition.
bool StubbornModule::SearchForcedTransPlaces(const Step &s, std::vector<uint32_t> &marked,
                                             std::vector<uint32_t> &disabling) {
    std::vector<uint32_t> &M = *MARK_;
    std::vector<uint32_t> F = TakeSet(), scratch = TakeSet();
    for (uint32_t u : Trs[s.front()].SpontanSigSource)
        unite(F, Trs[u].ForcedSet, scratch);
    for (uint32_t t : s)
        inS_[t] = 1;
    bool maximal = true;
    for (uint32_t t : F) {
        if (!Qualifies(t, inS_))
            continue;
        const auto &in = Trs[t].Arcs[Pre];
        const auto &cd = Trs[t].Arcs[Cond];
        bool enabled = true;
        size_t i = 0, j = 0;
        while (i < in.size() || j < cd.size()) {
            uint32_t p, a = 0, c = 0;
            if (j == cd.size() || (i < in.size() && in[i].PlNr < cd[j].PlNr)) {
                p = in[i].PlNr, a = in[i++].Mult;
            } else if (i == in.size() || cd[j].PlNr < in[i].PlNr) {
                p = cd[j].PlNr, c = cd[j++].Mult;
            } else {
                p = in[i].PlNr, a = in[i++].Mult, c = cd[j++].Mult;
            }
            if (M[p] < a || MA2_[p] < c) {
                insertSorted(disabling, p);
                // Places kept for an earlier candidate that turned out to be disabled are dropped.
                marked.clear();
                enabled = false;
                break;
            }
            if (stepCond_[p] < a || (stepCond_[p] < c && stepPre_[p] < c))
                insertSorted(marked, p);
        }
        if (enabled) {
            maximal = false;
            break;
        }
    }
    for (uint32_t t : s)
        inS_[t] = 0;
    GiveSet(std::move(F));
    GiveSet(std::move(scratch));
    return maximal;
}

// A step that cannot fire gets markup edges for the first place that blocks it. Otherwise its
// inputs are taken out of M while the left-out forced transitions are checked, and put back before
// any edges are built. A non-maximal step then gets markdown edges for the marked places; a
// maximal one gets markup edges for each disabling place plus edges to the steps that do not
// commute with it.
void StubbornModule::ComputeEdges(uint32_t v) {
    const Step s = V_[v].OriginalStep;
    std::vector<uint32_t> &M = *MARK_;
    uint32_t p = 0;
    if (SearchDisabelingPlace(s, p)) {
        if (!StubbornInitialized)
            return;
        ComputeMarkupEdges(p);
        V_[v].IsEnabled = false;
        return;
    }
    // Must come before the edge search, because ComputeOtherAccordEdges and IsNotAccordingWith
    // read the sums it leaves.
    ComputeGlobalStepMult(s);
    for (uint32_t t : s)
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            M[a.PlNr] -= a.Mult;
    std::vector<uint32_t> marked = TakeSet(), disabling = TakeSet();
    const bool maximal = SearchForcedTransPlaces(s, marked, disabling);
    for (uint32_t t : s)
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            M[a.PlNr] += a.Mult;
    if (!maximal) {
        for (uint32_t q : marked)
            ComputeMarkdownEdges(q);
        V_[v].IsEnabled = false;
    } else {
        for (uint32_t q : disabling)
            ComputeMarkupEdges(q);
        ComputeOtherAccordEdges(s);
        V_[v].IsEnabled = true;
    }
    GiveSet(std::move(marked));
    GiveSet(std::move(disabling));
}

void StubbornModule::ComputeMarkupEdges(uint32_t p) {
    std::vector<uint32_t> &M = *MARK_;
    MarkupdownRec *entry = nullptr;
    // Results are cached only for a marking of 0 or 1 at p, in Place[p][1] or Place[p][2].
    // Place[p][0] holds the markdown result, which does not depend on the marking. On a hit, the
    // cached step ids are replayed as edges.
    if (M[p] <= 1) {
        entry = &Place[p][M[p] + 1];
        if (entry->IsComputed) {
            for (uint32_t id : entry->steps)
                MakeEdgeToCached(id);
            return;
        }
        entry->IsComputed = true;
    }
    std::vector<uint32_t> sources = TakeSet(), scratch = TakeSet();
    // Candidates are transitions whose weight in placePred_[p] exceeds their take from p and whose
    // own needs at p fit the current marking. Their spontaneous sources start the enumeration.
    for (const ArcEl &pr : placePred_[p]) {
        const uint32_t t = pr.PlNr, m = pr.Mult;
        const uint32_t a = GetArcMult(t, p, Pre);
        if (a <= M[p] && a < m && GetArcMult(t, p, Cond) <= MA2_[p])
            unite(sources, Trs[t].SpontanSigSource, scratch);
    }
    filling_ = entry;
    for (uint32_t s : sources) {
        // A source that needs more tokens from p than it holds cannot fire before p is raised by
        // some other step, which is then a markup step of its own.
        const uint32_t a = GetArcMult(s, p, Pre);
        if (a > M[p])
            continue;
        // The source's own take at p is removed for the enumeration and restored after it.
        M[p] -= a;
        Maximiere(s, Variant::Markup, p);
        M[p] += a;
    }
    filling_ = nullptr;
    GiveSet(std::move(sources));
    GiveSet(std::move(scratch));
}

void StubbornModule::ComputeMarkdownEdges(uint32_t p) {
    MarkupdownRec &entry = Place[p][0];
    if (entry.IsComputed) {
        for (uint32_t id : entry.steps)
            MakeEdgeToCached(id);
        return;
    }
    entry.IsComputed = true;
    std::vector<uint32_t> sources = TakeSet(), scratch = TakeSet();
    for (const ArcEl &su : placeSucc_[p]) {
        // Candidates are transitions whose output to p is below their weight in placeSucc_[p];
        // their spontaneous sources are enumerated.
        const uint32_t t = su.PlNr, m = su.Mult;
        if (GetArcMult(t, p, Post) < m)
            unite(sources, Trs[t].SpontanSigSource, scratch);
    }
    filling_ = &entry;
    for (uint32_t s : sources)
        Maximiere(s, Variant::Markdown, p);
    filling_ = nullptr;
    GiveSet(std::move(sources));
    GiveSet(std::move(scratch));
}

void StubbornModule::ComputeOtherAccordEdges(const Step &) {
    std::vector<uint32_t> sources = TakeSet(), scratch = TakeSet();
    // Sources that are already fully included are skipped. A taker or reader t of a step place
    // hits when the step puts back less than it takes or reads p and t takes from it. It also hits
    // when the step takes from p and t puts back less than it takes or reads p, or when the step
    // raises p and t, which has signal arcs, takes or reads p. These tests read the sums from
    // ComputeGlobalStepMult, so that must run first for the same step.
    auto consider = [&](uint32_t t, uint32_t p) {
        const auto &src = Trs[t].SpontanSigSource;
        if (std::includes(sources.begin(), sources.end(), src.begin(), src.end()))
            return;
        const uint32_t pre1 = stepPre_[p], post1 = stepPost_[p], cond1 = stepCond_[p];
        const uint32_t a = GetArcMult(t, p, Pre), b = GetArcMult(t, p, Post), c = GetArcMult(t, p, Cond);
        const bool hit = ((post1 < pre1 || cond1 > 0) && a != 0) || (pre1 > 0 && (b < a || c != 0)) ||
                         (post1 > pre1 && (a != 0 || c != 0) && !Trs[t].SIG.empty());
        if (hit)
            unite(sources, src, scratch);
    };
    // Only transitions that take from or read a place can meet one of the rules.
    for (uint32_t p : stepPlaces_) {
        for (auto it = placeSucc_[p].rbegin(); it != placeSucc_[p].rend(); ++it)
            consider(it->PlNr, p);
        for (auto it = placeCond_[p].rbegin(); it != placeCond_[p].rend(); ++it)
            consider(it->PlNr, p);
    }
    // Each source is enumerated once; the edge test runs in Leaf through IsNotAccordingWith.
    for (uint32_t src : sources)
        Maximiere(src, Variant::OtherAccord, 0);
    GiveSet(std::move(sources));
    GiveSet(std::move(scratch));
}

// Called from Leaf, where inS_ still marks the members of s2, which Qualifies relies on. For each
// place of the vertex's step it compares that step's sums with those of s2. A conflict is a reader
// against a taker that does not put back enough, or both steps taking more than either puts back:
// both taking 1 and neither putting gives 0 < 1.
bool StubbornModule::IsNotAccordingWith(const Step &s2) {
    // The forced transitions that s2 signals and leaves out, for rule 4.
    bool qualDone = false;
    for (uint32_t p : stepPlaces_) {
        const uint32_t pre1 = stepPre_[p], post1 = stepPost_[p], cond1 = stepCond_[p];
        uint32_t pre2 = 0, post2 = 0, cond2 = 0;
        for (uint32_t t : s2) {
            pre2 += GetArcMult(t, p, Pre);
            post2 += GetArcMult(t, p, Post);
            cond2 = std::max(cond2, GetArcMult(t, p, Cond));
        }
        if (cond1 > 0 && pre2 > 0 && post2 < cond1)
            return true;
        if (cond2 > 0 && pre1 > 0 && post1 < cond2)
            return true;
        if (std::min(post1, post2) < std::min(pre1, pre2))
            return true;
        if (pre1 < post1) {
            // Computed at most once per call, and only when some place is raised by the vertex's
            // step.
            if (!qualDone) {
                qual_.clear();
                std::vector<uint32_t> F = TakeSet(), scratch = TakeSet();
                for (uint32_t u : Trs[s2.front()].SpontanSigSource)
                    unite(F, Trs[u].ForcedSet, scratch);
                for (uint32_t t : F)
                    if (Qualifies(t, inS_))
                        qual_.push_back(t);
                GiveSet(std::move(F));
                GiveSet(std::move(scratch));
                qualDone = true;
            }
            // Mx is the largest need at p of either step. A left-out transition that reads more
            // than that, or whose take plus pre2 exceeds it, makes the steps conflict: pre1 1,
            // post1 2, pre2 1 and a take of 1 give 1 < 2.
            const uint32_t Mx = std::max({pre1, pre2, cond1, cond2});
            for (uint32_t t : qual_)
                if (Mx < GetArcMult(t, p, Cond) || Mx < GetArcMult(t, p, Pre) + pre2)
                    return true;
        }
    }
    return false;
}

} // namespace torv
