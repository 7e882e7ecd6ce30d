// The stubborn module's life: when the reduction may be used, the net extension built once per net
// (signal sources, forced sets, arc arrays), the step cache, the free lists, the failures, and the
// hooks through which the firing rule and the generator reach it.
#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/StubbornModule.h"

namespace torv {

// Each transition number is folded in as a base-256 digit, with the remainder taken at every step
// so h stays below n. An empty step hashes to 0. Example: step {3, 5} with n = 17 gives h = 3,
// then (3 * 256 + 5) mod 17 = 773 mod 17 = 8.
uint32_t ComputeHash(const Step &s, uint32_t n) {
    uint64_t h = 0;
    for (uint32_t t : s)
        h = (h * 256 + t) % n;
    return static_cast<uint32_t>(h);
}

// The module is built lazily and is owned by the engine, so every later call returns the same
// instance until the engine drops it.
StubbornModule &Stub(Engine &e) {
    if (!e.stubborn)
        e.stubborn = std::make_unique<StubbornModule>(e);
    return *e.stubborn;
}

// Mode 'S' is accepted in any profile, while 'N' and 'D' are accepted only in-process. Those two
// modes are served by the approximation rather than by the graph search.
bool StubbornSetsPossible(Engine &e) {
    const Options &o = e.opts;
    if (o.TIMED || o.PRIORS || o.UseGreedyness || o.UseSync)
        return false;
    const bool maximal = e.profile == Profile::InProcess && (o.FMOD == 'N' || o.FMOD == 'D');
    if (o.FMOD != 'S' && !maximal)
        return false;
    // The module's tables end at node number 12500; a larger net is refused instead of indexed
    // beyond them.
    return e.PN.MaxPlaceNr() <= MaxStubNodeNr && e.PN.MaxTransNr() <= MaxStubNodeNr;
}

// The option and the engine flag are kept equal. Switching off releases the module's tables but
// keeps the module object.
void SetStubbornRequest(Engine &e, bool on) {
    e.opts.StubRed = on;
    e.UseStubbornSets = on;
    if (on)
        AttachStubborn(e, Space(e));
    else
        ReleaseStubborn(e);
}

void InitStubborn(Engine &e) {
    Stub(e).InitStubborn();
}

// Only an existing module is released, so asking for a release never creates one.
void ReleaseStubborn(Engine &e) {
    if (e.stubborn)
        e.stubborn->ReleaseStubborn();
}

// The fire hook captures the engine by reference, so the engine must outlive the state space's
// hooks.
void AttachStubborn(Engine &e, StateSpace &S) {
    S.hooks.ReleaseStubborn = [](Engine &x) {
        ReleaseStubborn(x);
        // Clearing the flag makes the fire hook return false from then on, so each later state
        // gets the ordinary list.
        x.UseStubbornSets = false;
    };
    S.fire.StubbornFireList = [&e](TorvFire &f, uint32_t, StepList &lst) {
        if (!e.UseStubbornSets)
            return false;
        StubbornModule &m = Stub(e);
        if (m.inside)
            return false; // the approximation's own call for the ordinary construction
        if (m.StubbornFireList(f, lst))
            return true;
        // The reduction gave up: it is released and switched off for the rest of the run, and the
        // user decides whether the generation goes on without it.
        m.ReleaseStubborn();
        e.UseStubbornSets = false;
        e.opts.StubRed = false;
        lst.clear();
        // A true answer continues the generation without reduction; a false answer ends it.
        if (e.io.ACKN("......Stubborn reduction aborted, continue without")) {
            e.io.WriteText("States generated: ");
            e.io.REINITZAHL();
            return false; // this state and all later ones get the ordinary list
        }
        f.Initialized = false; // ends the generation
        return true;
    };
}

// ---------------------------------------------------------------- building and releasing

void StubbornModule::OutOfMemory(const char *what) {
    // Every failure switches the module off. Only the labels of search-time allocations also zero
    // the free-list limits and drain the lists, so later states keep nothing for reuse; the labels
    // for net, multiplicity and cache allocation just disable the module.
    e_.io.WriteLn();
    e_.io.WriteText(std::string("Stubborn-Module out of memory: no place for ") + what);
    e_.io.WriteLn();
    StubbornInitialized = false;
    const std::string w = what;
    if (w == "steps" || w == "vertex" || w == "vertexset" || w == "vertexlist") {
        limits = FreeListLimits{0, 0, 0};
        DrainFreeLists();
    }
}

// The vertex records that are still in use (the first nV_) are kept, and the pooled ones beyond
// them are dropped.
void StubbornModule::DrainFreeLists() {
    setPool_.clear();
    setPool_.shrink_to_fit();
    V_.resize(std::min(V_.size(), nV_));
    V_.shrink_to_fit();
}

void StubbornModule::InitStubborn() {
    // Building is attempted once per request. ReleaseStubborn sets the flag back to true, which is
    // why a failed build clears it again afterwards.
    StubbornFirstTime = false;
    StubbornInitialized = false;
    TorvFire &f = Space(e_).fire;
    if (!f.Initialized || !StubbornSetsPossible(e_)) {
        // A net read after the request may be too large for the tables.
        if (e_.PN.MaxPlaceNr() > MaxStubNodeNr || e_.PN.MaxTransNr() > MaxStubNodeNr) {
            e_.io.WriteLn();
            e_.io.WriteText("stubborn reduction not possible");
            e_.io.WriteLn();
        }
        return;
    }
    StubbornInitialized = true;
    // The mode is recorded so that StubbornFireList can release and rebuild when the firing mode
    // changes.
    builtFor_ = f.Mode();
    // The order matters: InitGlobalState and InitMarkupdown size their arrays by maxPl_, which
    // InitGlobalNet sets. Short-circuiting stops at the first failure.
    const bool ok = InitGlobalNet() && InitGlobalState() && InitMarkupdown();
    if (!ok) {
        ReleaseStubborn();
        StubbornFirstTime = false; // a failed build is not retried within the same request
    }
}

// Everything is emptied and the limits return to their defaults. With StubbornFirstTime set, the
// next fire-list request builds the extension again.
void StubbornModule::ReleaseStubborn() {
    StubbornInitialized = false;
    StubbornFirstTime = true;
    Trs.clear();
    Trs.shrink_to_fit();
    SpontanSet.clear();
    Place.clear();
    Place.shrink_to_fit();
    AllSteps.clear();
    AllSteps.shrink_to_fit();
    stepIndex_.clear();
    cachedVertex_.clear();
    cachedStamp_.clear();
    placePred_.clear();
    placeSucc_.clear();
    placeCond_.clear();
    places_.clear();
    stepPre_.clear();
    stepPost_.clear();
    stepCond_.clear();
    stepPlaces_.clear();
    TarjanStack_.clear();
    FireList_.clear();
    V_.clear();
    V_.shrink_to_fit();
    nV_ = 0;
    AllVertex_.clear();
    addedStamp_.clear();
    MA2_.clear();
    inS_.clear();
    inN_.clear();
    setPool_.clear();
    dep_.clear();
    raise_.clear();
    depDone_.clear();
    raiseDone_.clear();
    limits = FreeListLimits{};
    builtFor_ = 0;
}

bool StubbornModule::InitGlobalNet() {
    try {
        allocating_ = "net extensions";
        const PETRINET &pn = e_.PN;
        maxPl_ = pn.MaxPlaceNr();
        maxTr_ = pn.MaxTransNr();
        // The tables are indexed by node number and sized max + 1; numbers without a transition
        // keep exists false. GetArcMult's binary search needs each arc list in ascending place
        // number.
        Trs.assign(static_cast<size_t>(maxTr_) + 1, TransRec{});
        SpontanSet.clear();
        places_.clear();
        pn.forEachPlace([&](const NDREC *p) { places_.push_back(p->NR); });
        placePred_.assign(static_cast<size_t>(maxPl_) + 1, {});
        placeSucc_.assign(static_cast<size_t>(maxPl_) + 1, {});
        placeCond_.assign(static_cast<size_t>(maxPl_) + 1, {});
        pn.forEachTrans([&](const NDREC *t) {
            TransRec &r = Trs[t->NR];
            r.exists = true;
            r.KONJ = t->KONJ;
            r.SIG = t->SIG.Trs;
            for (const BagEntry &a : t->PRED)
                r.Arcs[Pre].push_back(ArcEl{a.PL, a.MLT});
            for (const BagEntry &a : t->SUCC)
                r.Arcs[Post].push_back(ArcEl{a.PL, a.MLT});
            for (const BagEntry &a : t->COND)
                r.Arcs[Cond].push_back(ArcEl{a.PL, a.MLT});
        });
        pn.forEachPlace([&](const NDREC *p) {
            for (const BagEntry &a : p->PRED)
                placePred_[p->NR].push_back(ArcEl{a.PL, a.MLT});
            for (const BagEntry &a : p->SUCC)
                placeSucc_[p->NR].push_back(ArcEl{a.PL, a.MLT});
        });
        // Places carry no list of their readers here, so the readers are gathered by inverting
        // each transition's Cond arcs. In these entries PlNr holds the transition number, and Cond
        // arcs to numbers beyond maxPl_ are skipped.
        for (uint32_t t = 0; t <= maxTr_; ++t)
            for (const ArcEl &c : Trs[t].Arcs[Cond])
                if (c.PlNr <= maxPl_)
                    placeCond_[c.PlNr].push_back(ArcEl{t, c.Mult});
        InitSignals();
        inS_.assign(Trs.size(), 0);
        inN_.assign(Trs.size(), 0);
        return true;
    } catch (const std::bad_alloc &) {
        OutOfMemory("net extensions");
        return false;
    }
}

void StubbornModule::InitSignals() {
    // Sources flow forwards along the signal arcs; a worklist visits every transition again only
    // when its source set grew, so signal circuits end once nothing new reaches them.
    const uint32_t nt = static_cast<uint32_t>(Trs.size());
    std::vector<std::vector<uint32_t>> receivers(nt);
    // A transition without senders is spontaneous and is its own single source. receivers inverts
    // SIG so that sources can be pushed from sender to receiver.
    for (uint32_t t = 0; t < nt; ++t) {
        if (!Trs[t].exists)
            continue;
        if (Trs[t].SIG.empty()) {
            Trs[t].SpontanSigSource = {t};
            SpontanSet.push_back(t);
        }
        for (uint32_t s : Trs[t].SIG)
            if (s < nt && Trs[s].exists)
                receivers[s].push_back(t);
    }
    std::vector<uint32_t> work(SpontanSet.begin(), SpontanSet.end());
    std::vector<uint8_t> queued(nt, 0);
    for (uint32_t s : work)
        queued[s] = 1;
    for (size_t k = 0; k < work.size(); ++k) {
        const uint32_t x = work[k];
        // The flag is cleared before x is processed, so x is queued again if it later gains
        // sources.
        queued[x] = 0;
        for (uint32_t r : receivers[x]) {
            if (Trs[r].SIG.empty())
                continue; // a spontaneous transition is its own only source
            std::vector<uint32_t> merged;
            const auto &a = Trs[r].SpontanSigSource;
            const auto &b = Trs[x].SpontanSigSource;
            // Both source lists stay sorted, which set_union needs. Because merged contains a,
            // equal sizes mean nothing new arrived.
            std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged));
            if (merged.size() == a.size())
                continue;
            Trs[r].SpontanSigSource.swap(merged);
            if (!queued[r]) {
                queued[r] = 1;
                work.push_back(r);
            }
        }
    }
    // Example: spontaneous 1 signals 4 and 4 signals 7. Then 4 and 7 both get sources {1}, and
    // ForcedSet of 1 becomes [4, 7].
    for (uint32_t t = 0; t < nt; ++t)
        if (Trs[t].exists && !Trs[t].SIG.empty())
            for (uint32_t u : Trs[t].SpontanSigSource)
                Trs[u].ForcedSet.push_back(t); // t ascending
}

// The per-place multiplicity arrays start at zero. The map reservation is only a size hint.
bool StubbornModule::InitGlobalState() {
    try {
        allocating_ = "vertexset";
        AllVertex_.clear();
        AllVertex_.reserve(GlobalHashSizeRec::Big);
        allocating_ = "multiplicities";
        stepPre_.assign(static_cast<size_t>(maxPl_) + 1, 0);
        stepPost_.assign(static_cast<size_t>(maxPl_) + 1, 0);
        stepCond_.assign(static_cast<size_t>(maxPl_) + 1, 0);
        return true;
    } catch (const std::bad_alloc &) {
        OutOfMemory(allocating_);
        return false;
    }
}

// Each place gets three entries with IsComputed false. Step ids restart from 0 because AllSteps is
// emptied.
bool StubbornModule::InitMarkupdown() {
    try {
        allocating_ = "markupdown places";
        Place.assign(static_cast<size_t>(maxPl_) + 1, {});
        allocating_ = "markupdown steps";
        AllSteps.clear();
        stepIndex_.clear();
        stepIndex_.reserve(GlobalHashSizeRec::Big);
        return true;
    } catch (const std::bad_alloc &) {
        OutOfMemory(allocating_);
        return false;
    }
}

// Returns 0 for a missing arc or a transition number beyond the table. Example: arcs [(2,1),
// (5,3), (9,1)] and p = 5 give mid = 1, which matches, so the result is 3.
uint32_t StubbornModule::GetArcMult(uint32_t t, uint32_t p, ArcTyp kind) const {
    if (t >= Trs.size())
        return 0;
    const std::vector<ArcEl> &a = Trs[t].Arcs[kind];
    size_t lo = 0, hi = a.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (a[mid].PlNr == p)
            return a[mid].Mult;
        if (p < a[mid].PlNr)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

// When KONJ is set, every sender must be in `in`; otherwise any one sender is enough. A sender
// number beyond the size of `in` counts as absent.
bool StubbornModule::Signalled(uint32_t t, const std::vector<uint8_t> &in) const {
    const TransRec &r = Trs[t];
    if (r.SIG.empty())
        return false;
    if (r.KONJ)
        return std::all_of(r.SIG.begin(), r.SIG.end(), [&](uint32_t s) { return s < in.size() && in[s]; });
    return std::any_of(r.SIG.begin(), r.SIG.end(), [&](uint32_t s) { return s < in.size() && in[s]; });
}

// A pooled vector is returned emptied, which reuses its capacity; an empty pool gives a fresh
// vector.
std::vector<uint32_t> StubbornModule::TakeSet() {
    if (setPool_.empty())
        return {};
    std::vector<uint32_t> s = std::move(setPool_.back());
    setPool_.pop_back();
    s.clear();
    return s;
}

// Beyond the limit the vector is not moved, so it stays with the caller and is freed there. After
// a memory failure the limit is 0, so nothing is pooled.
void StubbornModule::GiveSet(std::vector<uint32_t> &&s) {
    if (setPool_.size() < limits.NodeSetCells)
        setPool_.push_back(std::move(s));
}

void StubbornModule::ClearGlobalState() {
    // Released vertices go back to the free list up to its limit, each keeping its successor
    // storage while the kept cells stay within theirs.
    size_t cells = 0;
    // Only the first min(nV_, limit) records are cleared and kept.
    const size_t keep = std::min(nV_, limits.Vertices);
    for (size_t i = 0; i < keep; ++i) {
        VertexRec &v = V_[i];
        v.OriginalStep.clear();
        v.SuccSet.clear();
        cells += v.SuccSet.capacity();
        // Example with a limit of 500: successor capacities of 300 and 300 make the count 600. The
        // second record's storage is therefore freed, and the count drops back to 300.
        if (cells > limits.VertexListCells) {
            cells -= v.SuccSet.capacity();
            v.SuccSet.shrink_to_fit();
        }
    }
    // Records between keep and nV_ are dropped when nV_ exceeds the limit. Pooled records from
    // earlier states stay, up to the limit.
    V_.resize(std::max(keep, std::min(V_.size(), limits.Vertices)));
    nV_ = 0;
    AllVertex_.clear();
    TarjanStack_.clear();
    FireList_.clear();
    DfsNum_ = 0;
    work_ = 0;
    overWork_ = false;
    stopEnum_ = false;
}

} // namespace torv
