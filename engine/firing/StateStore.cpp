/*
 * Keeps states as parallel block vectors indexed by state number (marking leaf, first arc, and in
 * timed mode clock leaf and delay), plus one flat arc array. A state's arcs are the contiguous run
 * from its first arc up to the next state's first arc. Markings and clocks are entered into the
 * diagrams first, and CreateState then stores the resulting leaves. FindStateWith finds a state
 * again by marking leaf, or by the pair of leaves in timed mode. InitStateHlp must run before
 * CreateState, because it reserves record 0 and sizes the work arrays.
 */
#include "engine/firing/StateStore.h"

#include <algorithm>
#include <new>

namespace torv {

StateStore::StateStore(MemBudget& budget)
    : MD(&budget), UD(&budget), Steps(&budget), budget_(budget), mar_(&budget), first_(&budget), uhr_(&budget),
      del_(&budget), arcs_(&budget), pairIdx_(&budget) {}

void StateStore::InitStateHlp(uint32_t maxPlace, bool isTimed) {
    // Emptying first makes a repeated initialisation start from a bare store.
    ReturnStateHlp();
    timed = isTimed;
    // Place numbers index the work arrays directly, so maxPlace 5 gives six slots, 0..5.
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
    // Arc record 0 matches state record 0, so arc numbers also start at 1.
    arcs_.push_back(ArcRec{0, 0});
}

void StateStore::ReturnStateHlp() {
    mar_.clear();
    first_.clear();
    uhr_.clear();
    del_.clear();
    arcs_.clear();
    pairIdx_.release();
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

// Packs both leaves into one 64-bit key and mixes it with multiply and xor-shift rounds, so that
// neighbouring leaf numbers spread over the index.
uint64_t StateStore::pairHash(uint32_t m, uint32_t c) {
    uint64_t h = (static_cast<uint64_t>(m) << 32 | c) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

// The new state's arcs are NumArc+1 .. NumArc+steps.size(): with NumArc 7 and three steps, its
// first arc is 8 and its arcs are 8..10.
uint32_t StateStore::CreateState(uint32_t markLeaf, uint32_t clockLeaf, std::span<const uint32_t> steps, uint32_t delay) {
    try {
        // All room first: the state is stored whole or not at all.
        mar_.reserveMore(1);
        first_.reserveMore(1);
        arcs_.reserveMore(steps.size());
        if (timed) {
            uhr_.reserveMore(1);
            del_.reserveMore(1);
            // Growing the index may rehash states 1..NumSt, whose keys are recomputed from their
            // stored leaves.
            pairIdx_.reserveOneMore(NumSt, [this](uint32_t s) { return pairHash(mar_[s], uhr_[s]); });
        }
    } catch (const std::bad_alloc&) {
        EndOfMemory = true;
        return 0;
    }
    // The state number is taken only after every reservation succeeded, so a failure leaves NumSt
    // unchanged.
    const uint32_t n = ++NumSt;
    mar_.push_back(markLeaf);
    // A state without steps still records NumArc+1; ArcNum then yields 0, since the next state
    // starts at the same arc.
    first_.push_back(NumArc + 1);
    for (uint32_t s : steps) arcs_.push_back(ArcRec{s, 0});
    NumArc += static_cast<uint32_t>(steps.size());
    if (timed) {
        uhr_.push_back(clockLeaf);
        del_.push_back(delay);
        pairIdx_.insert(pairHash(markLeaf, clockLeaf), n);
    }
    return n;
}

uint32_t StateStore::FindDelayByNr(uint32_t n) const {
    if (!timed || n == 0 || n > NumSt) return 0xFFFFFFFFu;
    return del_[n];
}

// Scans only this state's own arc run and returns the arc number, not the target; an unknown state
// gives 0.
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
        const uint32_t n = MD.Position(markLeaf);
        // Untimed, the leaf's diagram position is taken as the state number, and it is accepted
        // only when that state really holds this leaf.
        return n != 0 && n <= NumSt && mar_[n] == markLeaf ? n : 0;
    }
    // Timed, the predicate compares both stored leaves, so a hash collision never returns a
    // different state.
    return pairIdx_.find(pairHash(markLeaf, clockLeaf), [&](uint32_t s) { return mar_[s] == markLeaf && uhr_[s] == clockLeaf; });
}

bool StateStore::CoveredLeaf(const std::vector<uint32_t>& marking, uint32_t leaf, PTREC& strictlyMore, bool& diagramError) const {
    CLEARSET(strictlyMore);
    diagramError = leaf == NoNode || leaf >= MD.size() || MD.Position(leaf) == 0;
    if (diagramError) return false;
    // Walks from the leaf up to the root; each node gives one place and its value. Example: leaf
    // (p1:2, p3:1) against marking (p1:2, p2:4, p3:1) is covered, and strictlyMore gets {p2}.
    for (uint32_t n = leaf; n != Diagram::Root; n = MD.Up(n))
        if (marking[MD.Pnr(n)] < MD.Mult(n)) return false;
    // Covered: collect the places that hold more. Places off the path hold 0 in the leaf's marking.
    std::vector<uint32_t> leafVals(marking.size(), 0);
    MD.ReSet(leaf, leafVals, places);
    for (uint32_t p : places)
        if (marking[p] > leafVals[p]) INEXCL(strictlyMore, p, true);
    return true;
}

// Every value of an entered marking lies on a node, and a node is made by the first marking that
// needs it: raising MX by the values of the new nodes alone keeps it the maximum over all markings.
void StateStore::raiseMX(uint32_t firstNewNode) {
    // Nodes are appended, so the new ones are exactly those from firstNewNode up to size. Example:
    // MX[p] = 3 and a new node for p with value 5 raise MX[p] to 5.
    for (uint32_t n = firstNewNode; n < MD.size(); ++n) MX[MD.Pnr(n)] = std::max(MX[MD.Pnr(n)], MD.Mult(n));
}

uint32_t StateStore::InsertAkt(bool place, const std::vector<uint32_t>& values) {
    work_.resize(places.size());
    // Clock vectors go straight to UD; only markings raise MX.
    if (!place) return UD.InsertFrom(values, places, work_, 0);
    return InsertMarkingFrom(values, work_, 0);
}

uint32_t StateStore::InsertMarkingFrom(const std::vector<uint32_t>& values, Diagram::Path& path, size_t from) {
    // The size is taken before inserting, so raiseMX looks only at the nodes this insertion
    // created.
    const uint32_t before = MD.size();
    const uint32_t leaf = MD.InsertFrom(values, places, path, from);
    raiseMX(before);
    return leaf;
}

void StateStore::ReSetState(uint32_t n, std::vector<uint32_t>& mark, std::vector<uint32_t>* clocks) const {
    MD.ReSet(mar_[n], mark, places);
    // Clocks are rebuilt only in timed mode and only when a target vector is given.
    if (timed && clocks) UD.ReSet(uhr_[n], *clocks, places);
}

// The work arrays M0, MA, MX, U0 and UA and the place lists are not counted.
size_t StateStore::BytesUsed() const {
    return MD.bytes() + UD.bytes() + mar_.bytes() + first_.bytes() + uhr_.bytes() + del_.bytes() + arcs_.bytes() +
           pairIdx_.bytes();
}

} // namespace torv
