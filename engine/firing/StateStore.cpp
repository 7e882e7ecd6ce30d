#include "engine/firing/StateStore.h"

#include <algorithm>
#include <new>

namespace torv {

StateStore::StateStore(MemBudget& budget)
    : MD(&budget), UD(&budget), Steps(&budget), budget_(budget), mar_(&budget), first_(&budget), uhr_(&budget),
      del_(&budget), arcs_(&budget) {}

void StateStore::InitStateHlp(uint32_t maxPlace, bool isTimed) {
    ReturnStateHlp();
    timed = isTimed;
    const size_t n = static_cast<size_t>(maxPlace) + 1;
    M0.assign(n, 0);
    MA.assign(n, 0);
    MX.assign(n, 0);
    if (timed) {
        U0.assign(n, 0);
        UA.assign(n, 0);
    }
    // Record 0 of every array stays unused: states and arcs are numbered from 1.
    mar_.push_back(0);
    first_.push_back(0);
    if (timed) {
        uhr_.push_back(0);
        del_.push_back(0);
    }
    arcs_.push_back(ArcRec{0, 0});
}

void StateStore::ReturnStateHlp() {
    mar_.clear();
    first_.clear();
    uhr_.clear();
    del_.clear();
    arcs_.clear();
    if (!pairIdx_.empty()) budget_.refund(pairIdx_.size() * sizeof(uint32_t));
    pairIdx_.clear();
    pairIdx_.shrink_to_fit();
    MD.Clear();
    UD.Clear();
    Steps.ReturnAllTree();
    NumSt = NumArc = NumM = NumU = 0;
    EndOfMemory = false;
    CLEARSET(DeadSt);
    M0.clear();
    MA.clear();
    MX.clear();
    U0.clear();
    UA.clear();
}

uint64_t StateStore::pairHash(uint32_t m, uint32_t c) {
    uint64_t h = (static_cast<uint64_t>(m) << 32 | c) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

void StateStore::pairGrow() {
    const size_t cap = pairIdx_.empty() ? 1024 : pairIdx_.size() * 2;
    budget_.charge(cap * sizeof(uint32_t));
    std::vector<uint32_t> t;
    try {
        t.assign(cap, 0);
    } catch (...) {
        budget_.refund(cap * sizeof(uint32_t));
        throw;
    }
    const size_t mask = cap - 1;
    for (uint32_t s : pairIdx_) {
        if (s == 0) continue;
        size_t i = pairHash(mar_[s], uhr_[s]) & mask;
        while (t[i] != 0) i = (i + 1) & mask;
        t[i] = s;
    }
    budget_.refund(pairIdx_.size() * sizeof(uint32_t));
    pairIdx_.swap(t);
}

void StateStore::pairInsert(uint32_t s) {
    const size_t mask = pairIdx_.size() - 1;
    size_t i = pairHash(mar_[s], uhr_[s]) & mask;
    while (pairIdx_[i] != 0) i = (i + 1) & mask;
    pairIdx_[i] = s;
}

uint32_t StateStore::CreateState(uint32_t markLeaf, uint32_t clockLeaf, std::span<const uint32_t> steps, uint32_t delay) {
    try {
        // All room first: the state is stored whole or not at all.
        mar_.reserveMore(1);
        first_.reserveMore(1);
        arcs_.reserveMore(steps.size());
        if (timed) {
            uhr_.reserveMore(1);
            del_.reserveMore(1);
            if ((NumSt + 1) * 10 > pairIdx_.size() * 7) pairGrow();
        }
    } catch (const std::bad_alloc&) {
        EndOfMemory = true;
        return 0;
    }
    const uint32_t n = ++NumSt;
    mar_.push_back(markLeaf);
    first_.push_back(NumArc + 1);
    for (uint32_t s : steps) arcs_.push_back(ArcRec{s, 0});
    NumArc += static_cast<uint32_t>(steps.size());
    if (timed) {
        uhr_.push_back(clockLeaf);
        del_.push_back(delay);
        pairInsert(n);
    }
    return n;
}

uint32_t StateStore::FindDelayByNr(uint32_t n) const {
    if (!timed || n == 0 || n > NumSt) return 0xFFFFFFFFu;
    return del_[n];
}

uint32_t StateStore::FindFiredArc(uint32_t state, uint32_t step) const {
    if (!FindStateByNr(state)) return 0;
    const uint32_t a = first_[state], e = a + ArcNum(state);
    for (uint32_t k = a; k < e; ++k)
        if (arcs_[k].StpNr == step) return k;
    return 0;
}

uint32_t StateStore::FindStateWith(uint32_t markLeaf, uint32_t clockLeaf) const {
    if (markLeaf == NoNode) return 0;
    if (!timed) {
        const uint32_t n = MD.node(markLeaf).Position;
        return n != 0 && n <= NumSt && mar_[n] == markLeaf ? n : 0;
    }
    if (pairIdx_.empty()) return 0;
    const size_t mask = pairIdx_.size() - 1;
    for (size_t i = pairHash(markLeaf, clockLeaf) & mask;; i = (i + 1) & mask) {
        const uint32_t s = pairIdx_[i];
        if (s == 0) return 0;
        if (mar_[s] == markLeaf && uhr_[s] == clockLeaf) return s;
    }
}

bool StateStore::CoveredLeaf(const std::vector<uint32_t>& marking, uint32_t leaf, PTREC& strictlyMore, bool& diagramError) const {
    CLEARSET(strictlyMore);
    diagramError = leaf == NoNode || leaf >= MD.size() || MD.node(leaf).Position == 0;
    if (diagramError) return false;
    for (uint32_t n = leaf; n != Diagram::Root; n = MD.node(n).up)
        if (marking[MD.node(n).Pnr] < MD.node(n).Mult) return false;
    // Covered: collect the places that hold more. Places off the path hold 0 in the leaf's marking.
    std::vector<uint32_t> leafVals(marking.size(), 0);
    MD.ReSet(leaf, leafVals, places);
    for (uint32_t p : places)
        if (marking[p] > leafVals[p]) INEXCL(strictlyMore, p, true);
    return true;
}

uint32_t StateStore::InsertAkt(bool place, const std::vector<uint32_t>& values) {
    if (!place) return UD.Insert(values, places);
    const uint32_t leaf = MD.Insert(values, places);
    for (uint32_t p : places) MX[p] = std::max(MX[p], values[p]);
    return leaf;
}

uint32_t StateStore::InsertMarkingFrom(const std::vector<uint32_t>& values, std::vector<uint32_t>& path, size_t from) {
    const uint32_t leaf = MD.InsertFrom(values, places, path, from);
    for (size_t i = from; i < places.size(); ++i) MX[places[i]] = std::max(MX[places[i]], values[places[i]]);
    return leaf;
}

void StateStore::ReSetState(uint32_t n, std::vector<uint32_t>& mark, std::vector<uint32_t>* clocks) const {
    MD.ReSet(mar_[n], mark, places);
    if (timed && clocks) UD.ReSet(uhr_[n], *clocks, places);
}

size_t StateStore::BytesUsed() const {
    return MD.bytes() + UD.bytes() + mar_.bytes() + first_.bytes() + uhr_.bytes() + del_.bytes() + arcs_.bytes() +
           pairIdx_.size() * sizeof(uint32_t);
}

} // namespace torv
