/*
 * Computes the symmetry group of the loaded net by partition refinement with backtracking, and
 * publishes it to the state-graph generator. Init builds a labelled arc table in the Reaktor,
 * InitialConstraint splits the node classes by degree, arc labels and node attributes, and
 * DefineToId then fixes base points along the identity branch. For each candidate image of each
 * base point, DefineToOther searches depth first for one full symmetry. StoreSymmetry records each
 * symmetry found in its level and merges its cycles into a union-find orbit partition, which
 * Collect turns into the class lists. AutoSYMMETRY drives a run, and InstallHooks registers the
 * entry points in any empty state-space hooks.
 */
#include "engine/analyses/Symmetry.h"
#include "engine/analyses/PreAnalysis.h"

#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "engine/analyses/SymReaktor.h"
#include "engine/firing/StateSpace.h"

namespace torv {

using namespace symm;

namespace {

// Serves three purposes: the "no base found" sentinel, the starting time bounds of a preset arc,
// and the cap on the group order.
constexpr uint32_t Largest = 0xFFFFFFFFu;

// Working state of one computation: the Reaktor partition and the union-find arrays that
// accumulate orbits. It lives only for one MainSymmetry call.
class Computation {
public:
    Computation(Engine& e, TorvSymm& S) : e_(e), io_(e.io), S_(S) {}
    void MainSymmetry(bool firingReady);

private:
    bool Init();
    void InitialConstraint();
    void DefineToId();
    void DefineToOther(Kind lk, uint32_t li, uint32_t ii);
    void StoreSymmetry(Kind lk, uint32_t li, uint32_t ii);
    void SimpleWriteSymm(const SymLevel& L, const SymLevel::Image& im);
    uint32_t Root(Kind k, uint32_t x);
    void Merge(Kind k, uint32_t x, uint32_t image);
    void Collect();
    // Setting GOEND to 'Q' is what lets Ended, and AutoSYMMETRY after it, see the stop.
    bool Stop() {
        if (!io_.QTOEND()) return false;
        S_.GOEND = 'Q';
        return true;
    }
    bool Ended() const { return S_.GOEND == 'Q' || S_.GOEND == 'S'; }

    Engine& e_;
    ReadWrite& io_;
    TorvSymm& S_;
    Reaktor R_;
    uint32_t maxNr_[2] = {0, 0};
    std::vector<uint32_t> NextOrCard_[2]; // parent, or the class size at a root
    // A 1 marks a class root; at a root the NextOrCard_ entry is the class size, and elsewhere it
    // is a parent.
    std::vector<uint8_t> top_[2];
};

// Fails only for a net whose largest node number exceeds MaxSymNodeNr, leaving GOEND as 'S'.
bool Computation::Init() {
    S_.GOEND = '?';
    S_.CardSymmetryGenerators = 0;
    const PETRINET& pn = e_.PN;
    maxNr_[PL] = pn.MaxPlaceNr();
    maxNr_[TR] = pn.MaxTransNr();
    // The tables take node numbers up to MaxSymNodeNr; a larger net is refused as if memory had run out.
    if (maxNr_[PL] > MaxSymNodeNr || maxNr_[TR] > MaxSymNodeNr) {
        S_.GOEND = 'S';
        return false;
    }
    // Tables are indexed directly by node number, so gaps in the numbering just leave exists at 0.
    S_.MPL = maxNr_[PL] + 1;
    S_.MTL = maxNr_[TR] + 1;
    S_.Knotenbreite = ReadWrite::BREITE(std::max(maxNr_[PL], maxNr_[TR]));

    R_.exists[PL].assign(S_.MPL, 0);
    R_.exists[TR].assign(S_.MTL, 0);
    for (int k = 0; k < 2; ++k)
        for (int d = 0; d < 2; ++d) R_.arcsOf[k][d].assign(k == PL ? S_.MPL : S_.MTL, {});
    pn.forEachPlace([&](const NDREC* p) { R_.exists[PL][p->NR] = 1; });
    pn.forEachTrans([&](const NDREC* t) { R_.exists[TR][t->NR] = 1; });

    // All arcs are gathered first so that the labels can be sorted and deduplicated before any arc
    // gets its label index.
    struct Raw {
        uint32_t src, dst;
        Kind sk, dk;
        Label lab;
    };
    std::vector<Raw> raw;
    pn.forEachTrans([&](const NDREC* t) {
        for (const BagEntry& a : t->PRED) {
            // Both bounds start at Largest, and whatever GetTime leaves unset stays so. Only
            // preset arcs carry times; the other kinds use 0 for both bounds.
            uint32_t eft = Largest, lft = Largest;
            e_.ArcTim.GetTime(a.PL, t->NR, eft, lft);
            raw.push_back({a.PL, t->NR, PL, TR, Label{a.MLT, Normal, eft, lft}});
        }
        for (const BagEntry& a : t->SUCC) raw.push_back({t->NR, a.PL, TR, PL, Label{a.MLT, Normal, 0, 0}});
        for (const BagEntry& c : t->COND) raw.push_back({c.PL, t->NR, PL, TR, Label{c.MLT, Condition, 0, 0}});
        // Signal arcs run from transition to transition and always have multiplicity 1.
        for (uint32_t s : t->SIG) raw.push_back({s, t->NR, TR, TR, Label{1, Signal, 0, 0}});
    });
    for (const Raw& r : raw) R_.labels.push_back(r.lab);
    // After sorting and deduplication, a label index is its position in the list, so equal labels
    // share an index. For example, labels (2,N),(1,N),(2,N) become [(1,N),(2,N)] with indices
    // 1,0,1.
    std::sort(R_.labels.begin(), R_.labels.end());
    R_.labels.erase(std::unique(R_.labels.begin(), R_.labels.end()), R_.labels.end());
    R_.arcs.reserve(raw.size());
    for (const Raw& r : raw) {
        // Arcs to or from nodes that do not exist cannot be entered into the tables; a sound net has none.
        if (r.src >= R_.exists[r.sk].size() || r.dst >= R_.exists[r.dk].size() || !R_.exists[r.sk][r.src] ||
            !R_.exists[r.dk][r.dst])
            continue;
        const uint32_t lab = static_cast<uint32_t>(
            std::lower_bound(R_.labels.begin(), R_.labels.end(), r.lab) - R_.labels.begin());
        const uint32_t idx = static_cast<uint32_t>(R_.arcs.size());
        R_.arcs.push_back(Arc{{r.src, r.dst}, {r.sk, r.dk}, lab});
        // Each arc index goes into the leaving list of its source and the entering list of its
        // target.
        R_.arcsOf[r.sk][Leaving][r.src].push_back(idx);
        R_.arcsOf[r.dk][Entering][r.dst].push_back(idx);
    }
    R_.SortArcs();
    return true;
}

// Splits classes so that only nodes that could map onto each other stay together: first by in- and
// out-degree, then by the fields of the kk-th arc at each position, then by node attributes.
void Computation::InitialConstraint() {
    R_.StartClasses();
    for (Kind k : {PL, TR}) {
        auto& out = R_.arcsOf[k][Leaving];
        auto& in = R_.arcsOf[k][Entering];
        R_.SplitAll(k, [&](uint32_t n) { return in[n].size(); });
        R_.SplitAll(k, [&](uint32_t n) { return out[n].size(); });
        for (Dir d : {Leaving, Entering}) {
            auto& lists = R_.arcsOf[k][d];
            size_t most = 0;
            for (const auto& l : lists) most = std::max(most, l.size());
            // The degree splits run first, so nodes in one class have equal list lengths. The
            // `has` predicate therefore includes or excludes a whole class at once. With most = 0
            // the loop does not run.
            for (size_t kk = most; kk >= 1; --kk) {
                auto has = [&](uint32_t n) { return lists[n].size() >= kk; };
                auto lab = [&](uint32_t n) -> const Label& { return R_.labels[R_.arcs[lists[n][kk - 1]].label]; };
                R_.SplitAll(k, [&](uint32_t n) { return lab(n).mult; }, has);
                R_.SplitAll(k, [&](uint32_t n) { return lab(n).type; }, has);
                R_.SplitAll(k, [&](uint32_t n) { return lab(n).eft; }, has);
                R_.SplitAll(k, [&](uint32_t n) { return lab(n).lft; }, has);
            }
        }
    }
    const PETRINET& pn = e_.PN;
    const Options& o = e_.opts;
    // Places are always split by Clock. Priorities, greediness and sync sets count only when their
    // option is on, and the initial marking only when SYMTRIC was requested.
    R_.SplitAll(PL, [&](uint32_t n) { return pn.SEARCH(n, true)->Clock; });
    if (o.PRIORS) R_.SplitAll(TR, [&](uint32_t n) { return pn.SEARCH(n, false)->PRIO; });
    R_.SplitAll(TR, [&](uint32_t n) { return pn.SEARCH(n, false)->KONJ; });
    if (o.UseGreedyness) R_.SplitAll(TR, [&](uint32_t n) { return pn.SEARCH(n, false)->GRDY; });
    if (o.UseSync) {
        const TorvFire& f = Space(e_).fire;
        R_.SplitAll(TR, [&](uint32_t n) { return f.GetSyncSetNrForTrs(n); });
    }
    if (S_.SYMTRIC) R_.SplitAll(PL, [&](uint32_t n) { return pn.SEARCH(n, true)->MARK; });
}

// Find with path compression. The first loop climbs to the root, and the second repoints every
// node on the path to it. For example, 5→3→1 becomes 5→1 and 3→1.
uint32_t Computation::Root(Kind k, uint32_t x) {
    uint32_t r = x;
    while (!top_[k][r]) r = NextOrCard_[k][r];
    while (x != r) {
        const uint32_t up = NextOrCard_[k][x];
        NextOrCard_[k][x] = r;
        x = up;
    }
    return r;
}

// Union by size; on equal sizes the image's root survives.
void Computation::Merge(Kind k, uint32_t x, uint32_t image) {
    const uint32_t a = Root(k, x), b = Root(k, image);
    if (a == b) return;
    // On equal sizes a is not greater, so b wins. Two classes of size 2 give b a size of 4.
    const uint32_t win = NextOrCard_[k][a] > NextOrCard_[k][b] ? a : b, lose = win == a ? b : a;
    NextOrCard_[k][win] += NextOrCard_[k][lose];
    NextOrCard_[k][lose] = win;
    top_[k][lose] = 0;
}

// Builds the whole permutation from the discrete partition by pairing the Dom and Img node at each
// position; nodes outside it map to themselves. Only the part from arg up of the level's kind is
// kept.
void Computation::StoreSymmetry(Kind lk, uint32_t li, uint32_t ii) {
    SymLevel& L = S_.Lager[lk][li];
    SymLevel::Image& im = L.bild[ii];
    std::vector<uint32_t> img[2];
    img[PL].resize(S_.MPL);
    img[TR].resize(S_.MTL);
    for (Kind k : {PL, TR}) {
        for (uint32_t n = 0; n < img[k].size(); ++n) img[k][n] = n;
        for (uint32_t p = 0; p < R_.NodeCount(k); ++p) img[k][R_.NodeAt(Dom, k, p)] = R_.NodeAt(Img, k, p);
    }
    if (lk == PL) {
        im.symmPlace.assign(img[PL].begin() + L.arg, img[PL].end());
        for (uint32_t n = L.arg; n < S_.MPL; ++n)
            if (img[PL][n] != n) im.moved.push_back(n);
        im.symmTrans = img[TR];
    } else {
        im.symmTrans.assign(img[TR].begin() + L.arg, img[TR].end());
    }
    im.stored = true;
    // Merging starts at the base number for the level's kind and at 0 for transitions under a
    // place level. Places are not merged for a transition level.
    const uint32_t from[2] = {lk == PL ? L.arg : 0, lk == PL ? 0 : L.arg};
    for (Kind k : {PL, TR}) {
        if (lk == TR && k == PL) continue;
        for (uint32_t n = from[k]; n < img[k].size(); ++n)
            if (R_.exists[k][n]) Merge(k, n, img[k][n]);
    }
    io_.ZAEHLER(true);
    if (S_.WRSYM) SimpleWriteSymm(L, im);
}

// One line per generator: the moved places and transitions as "p" or "t", number, "->", image.
void Computation::SimpleWriteSymm(const SymLevel& L, const SymLevel::Image& im) {
    io_.WRITESTRING("Generator:");
    // g[k] is the image of node k + from, and fixed nodes are skipped. For example, from = 3 with
    // g = {3,5,4} writes " p4->5 p5->4".
    auto moved = [&](char kind, const std::vector<uint32_t>& g, uint32_t from) {
        for (uint32_t k = 0; k < g.size(); ++k)
            if (g[k] != k + from)
                io_.WRITESTRING(std::string(" ") + kind + std::to_string(k + from) + "->" + std::to_string(g[k]));
    };
    if (L.place) moved('p', im.symmPlace, L.arg);
    // For a place level, symmTrans holds every transition, so numbering starts at 0.
    moved('t', im.symmTrans, L.place ? 0 : L.arg);
    io_.WRITELN();
}

// Along the identity branch: fix base points until the partition is discrete, then try every
// candidate image of every base point, the deepest level first.
void Computation::DefineToId() {
    // saved holds the class counts before this level's split; ReUnify with them undoes this split
    // and every deeper one.
    struct Step {
        Kind k;
        uint32_t li, c, base;
        uint32_t saved[2];
    };
    std::vector<Step> chain;
    for (;;) {
        if (Stop()) return;
        Kind k = PL;
        uint32_t base = Largest;
        // Takes the lowest-numbered place in a class of two or more. Only when there is none does
        // it look at transitions.
        for (Kind kind : {PL, TR}) {
            for (uint32_t n = 0; n < R_.exists[kind].size() && base == Largest; ++n)
                if (R_.exists[kind][n] && R_.Size(kind, R_.ClassOf(kind, n)) > 1) base = n;
            if (base != Largest) {
                k = kind;
                break;
            }
        }
        if (base == Largest) break; // discrete
        const uint32_t c = R_.ClassOf(k, base);
        SymLevel L;
        L.place = k == PL;
        L.arg = base;
        L.length = R_.Size(k, c) - 1;
        // Candidates are the images of every other member of the base's class, so there are length
        // of them.
        for (uint32_t p = R_.Class(k, c).first; p <= R_.Class(k, c).last; ++p)
            if (R_.NodeAt(Img, k, p) != base) L.bild.push_back(SymLevel::Image{R_.NodeAt(Img, k, p), false, {}, {}, {}});
        S_.Lager[k].push_back(std::move(L));
        chain.push_back(Step{k, static_cast<uint32_t>(S_.Lager[k].size() - 1), c, base, {R_.ClassCount(PL), R_.ClassCount(TR)}});
        // Maps the base to itself, which keeps the search on the identity branch.
        R_.SplitOff(k, c, base, base);
        R_.Refine(k); // equal orderings always agree
        if (R_.Discrete()) break;
    }
    // Levels are walked deepest first. Each ReUnify returns the partition to the state just before
    // that level fixed its base.
    for (size_t i = chain.size(); i-- > 0;) {
        const Step& s = chain[i];
        R_.ReUnify(s.saved);
        const size_t n = S_.Lager[s.k][s.li].bild.size();
        for (uint32_t ii = 0; ii < n; ++ii) {
            if (Stop()) return;
            R_.SplitOff(s.k, s.c, s.base, S_.Lager[s.k][s.li].bild[ii].wert);
            // A false result from Refine drops the candidate. A discrete result is itself a
            // symmetry; anything else needs a deeper search.
            if (R_.Refine(s.k)) {
                if (R_.Discrete()) StoreSymmetry(s.k, s.li, ii);
                else DefineToOther(s.k, s.li, ii);
            }
            R_.ReUnify(s.saved);
            if (Ended()) return;
        }
    }
}

// Below a candidate: fix the first member of the first class that is not yet a single node and try
// every member of that class as its image, depth first, until one symmetry for the candidate is stored.
void Computation::DefineToOther(Kind lk, uint32_t li, uint32_t ii) {
    // One choice point: the class, its first Dom node x, the images still to try, and the counts
    // to undo this frame's split.
    struct Frame {
        Kind k;
        uint32_t c, x;
        std::vector<uint32_t> cands;
        size_t next;
        uint32_t saved[2];
    };
    std::vector<Frame> stack;
    // Pushes a frame for the first class of two or more, places before transitions. Returns false
    // on a stop or when no such class exists.
    auto open = [&]() -> bool {
        if (Stop()) return false;
        for (Kind k : {PL, TR})
            for (uint32_t c = 0; c < R_.ClassCount(k); ++c) {
                if (R_.Size(k, c) < 2) continue;
                Frame f{k, c, R_.NodeAt(Dom, k, R_.Class(k, c).first), {}, 0, {R_.ClassCount(PL), R_.ClassCount(TR)}};
                for (uint32_t p = R_.Class(k, c).first; p <= R_.Class(k, c).last; ++p) f.cands.push_back(R_.NodeAt(Img, k, p));
                stack.push_back(std::move(f));
                return true;
            }
        return false;
    };
    if (!open()) return;
    // These are the counts on entry, restored at the end so that DefineToId finds its own
    // partition again.
    const uint32_t bottom[2] = {stack.front().saved[0], stack.front().saved[1]};
    while (!stack.empty()) {
        // One stored symmetry per candidate is enough, so the search ends as soon as one exists.
        if (S_.Lager[lk][li].bild[ii].stored || Ended()) break;
        Frame& f = stack.back();
        if (f.next == f.cands.size()) {
            stack.pop_back();
            // An exhausted frame is dropped, and its parent's last choice is undone before the
            // parent tries its next image.
            if (!stack.empty()) R_.ReUnify(stack.back().saved);
            continue;
        }
        const uint32_t y = f.cands[f.next++];
        R_.SplitOff(f.k, f.c, f.x, y);
        if (!R_.Refine(f.k)) {
            R_.ReUnify(f.saved);
        } else if (R_.Discrete()) {
            StoreSymmetry(lk, li, ii);
            R_.ReUnify(f.saved);
        } else if (!open()) {
            R_.ReUnify(f.saved);
        }
    }
    R_.ReUnify(bottom);
}

// The classes of equivalent nodes from the orbit partition, highest root first.
void Computation::Collect() {
    for (Kind k : {PL, TR}) {
        std::vector<PTREC> sets(R_.exists[k].size());
        for (uint32_t n = 0; n < R_.exists[k].size(); ++n)
            if (R_.exists[k][n]) INEXCL(sets[Root(k, n)], n, true);
        PartList& list = k == PL ? S_.PZRL : S_.TZRL;
        list.clear();
        for (uint32_t r = static_cast<uint32_t>(sets.size()); r-- > 0;)
            if (!sets[r].empty()) list.push_back(PART{static_cast<uint32_t>(list.size() + 1), std::move(sets[r])});
    }
}

void Computation::MainSymmetry(bool firingReady) {
    io_.DISPLAY("Computing symmetries", false);
    // Only Init sets 'S' here. Any other early end keeps GOEND at '?', so AutoSYMMETRY returns
    // false.
    if (!firingReady || !Init()) {
        if (S_.GOEND != 'S') { // a memory failure ends the lines with its own message
            io_.WRITELN();
            io_.WriteLn();
        }
        return;
    }
    InitialConstraint();
    R_.FuelleReaktor();
    if (!R_.Refine(PL)) {
        io_.WRITELN();
        io_.WriteLn();
        return;
    }
    // Reports a trivial transition partition and ends with 'T' before any search is made.
    if (R_.ClassCount(TR) == R_.NodeCount(TR)) {
        io_.WRITELN();
        io_.WriteLn();
        io_.DISPLAY("Trivial transition partition!", true);
        S_.GOEND = 'T';
        S_.CardSymmetryGenerators = 0;
        return;
    }
    // Every node starts as its own root with size 1. This must happen before DefineToId, because
    // StoreSymmetry merges into these arrays.
    for (Kind k : {PL, TR}) {
        NextOrCard_[k].assign(R_.exists[k].size(), 1);
        top_[k].assign(R_.exists[k].size(), 1);
    }
    io_.WriteLn();
    io_.WriteText("Generators: ");
    io_.INITZAHL();
    DefineToId();
    if (Ended()) return;

    uint64_t order = 1;
    bool overflow = false;
    S_.CardSymmetryGenerators = 0;
    for (auto& levels : S_.Lager) {
        for (SymLevel& L : levels) {
            // Keeps only images with a stored symmetry, in their original order. Each level
            // contributes one of its anzahl symmetries or none, so the order is the product of
            // (anzahl+1). Levels with 2 and 1 stored give 3·2 = 6.
            std::stable_partition(L.bild.begin(), L.bild.end(), [](const SymLevel::Image& b) { return b.stored; });
            L.anzahl = static_cast<uint32_t>(
                std::count_if(L.bild.begin(), L.bild.end(), [](const SymLevel::Image& b) { return b.stored; }));
            L.bild.resize(L.anzahl);
            S_.CardSymmetryGenerators += L.anzahl;
            order *= L.anzahl + 1u;
            // Once the order passes Largest it stays capped there and is reported as "more than".
            if (overflow || order > Largest) {
                overflow = true;
                order = Largest;
            }
        }
        // A level with no stored symmetry contributes nothing and is dropped.
        std::erase_if(levels, [](const SymLevel& L) { return L.anzahl == 0; });
    }
    S_.CardSymm = static_cast<uint32_t>(order);
    S_.CardSymmOverflow = overflow;

    // Even with only the identity, the count line and the class lists are still written.
    if (S_.CardSymmetryGenerators == 0) {
        S_.GOEND = 'T';
        io_.WRITELN();
        io_.WriteLn();
        io_.DISPLAY("Identity is the only symmetry!", false);
    }
    std::string count = ReadWrite::CardText(S_.CardSymmetryGenerators, 1) + " generators for" +
                        (overflow ? " more than" : "") + ReadWrite::CardText(S_.CardSymm, 1) + " symmetries found!";
    io_.WriteLn();
    io_.WriteText(count);
    io_.WriteLn();
    if (S_.WRSYM) {
        io_.WRITESTRING(count);
        io_.WRITELN();
    }

    // Every existing place is compared with its class root; places are not assumed to be numbered
    // without gaps.
    S_.SYMTRIC = true;
    e_.PN.forEachPlace([&](const NDREC* p) {
        const uint32_t r = Root(PL, p->NR);
        if (r != p->NR && e_.PN.SEARCH(r, true)->MARK != p->MARK) S_.SYMTRIC = false;
    });
    Collect();
    WRITEPART(e_, true, S_.Knotenbreite, S_.PZRL);
    WRITEPART(e_, false, S_.Knotenbreite, S_.TZRL);
    // A 'T' set above is kept; otherwise the run ends with 'G'.
    if (S_.GOEND != 'T') S_.GOEND = 'G';
    S_.SYMS.assign(S_.MPL, 0);
}

// Leaves GOEND, SYMTRIC and WRSYM untouched; every caller sets GOEND itself.
void ReleaseData(TorvSymm& S) {
    for (auto& levels : S.Lager) levels.clear();
    DELPART(S.PZRL);
    DELPART(S.TZRL);
    S.SYMS.clear();
    S.CardSymmetryGenerators = 0;
    S.CardSymm = 0;
    S.CardSymmOverflow = false;
}

// The stored symmetries of the place levels, the ones the state-graph lookup multiplies. A place
// level's symmetry fixes the places below its base point.
std::vector<NodePermutation> SymmetryGenerators(Engine& e) {
    // Each stored place-level image is expanded to a full place vector by putting the identity in
    // front for places below arg. For example, arg = 3 with symmPlace {4,3} gives {0,1,2,4,3}.
    std::vector<NodePermutation> gens;
    if (!e.symm || e.symm->GOEND != 'G') return gens;
    const TorvSymm& S = *e.symm;
    for (const SymLevel& L : S.Lager[PL]) {
        for (const SymLevel::Image& im : L.bild) {
            if (!im.stored) continue;
            NodePermutation g;
            g.place.resize(L.arg + im.symmPlace.size());
            for (uint32_t n = 0; n < L.arg; ++n) g.place[n] = n;
            std::copy(im.symmPlace.begin(), im.symmPlace.end(), g.place.begin() + L.arg);
            g.trans = im.symmTrans;
            gens.push_back(std::move(g));
        }
    }
    return gens;
}

// The state graph reaches the symmetry module through the hooks of the state space.
void InstallHooks(Engine& e) {
    // Only empty hooks are filled, so calling this again, or after hooks were set elsewhere,
    // changes nothing.
    GraphHooks& h = Space(e).hooks;
    if (!h.SymSearch) h.SymSearch = SymSearch;
    if (!h.WithoutFiredEquivalent) h.WithoutFiredEquivalent = WithoutFiredEquivalent;
    if (!h.SymmetriesExact)
        h.SymmetriesExact = [](Engine& en) { return Symm(en).GOEND == 'G' && Symm(en).SYMTRIC; };
    if (!h.ResetSymmetries) h.ResetSymmetries = INITSYMS;
    if (!h.SymmetryGenerators) h.SymmetryGenerators = SymmetryGenerators;
    // A fresh pre-analysis forgets symmetries computed before it.
    TorvAnal& a = Anal(e);
    if (!a.ResetSymmetries)
        a.ResetSymmetries = [](Engine& en) {
            // A pre-analysis reset clears symmetry data only when a computation has already left
            // the '?' state.
            if (en.symm && en.symm->GOEND != '?') INITSYMS(en);
        };
}

} // namespace

TorvSymm& Symm(Engine& e) {
    // Created on first use and owned by the engine.
    if (!e.symm) e.symm = std::make_unique<TorvSymm>();
    return *e.symm;
}

void INITSYMS(Engine& e) {
    // Frees the data, marks it as not computed and makes sure the hooks are in place.
    TorvSymm& S = Symm(e);
    ReleaseData(S);
    S.GOEND = '?';
    InstallHooks(e);
}

bool AutoSYMMETRY(Engine& e, bool ISS, bool WRITESYMM) {
    // Clears any previous result before the options for this run are stored.
    TorvSymm& S = Symm(e);
    InstallHooks(e);
    ReleaseData(S);
    S.SYMTRIC = ISS;
    S.WRSYM = WRITESYMM;
    S.GOEND = '?';
    // Firing is set up first so that arc times and synchronisation sets are known; its own messages
    // then stand before ours.
    TorvFire& f = Space(e).fire;
    if (!f.Initialized) f.SetIniState();
    const bool firingReady = f.INITFIRE();
    // Running out of memory anywhere in the computation ends it as 'S'. The Computation's tables
    // are freed on the way out.
    try {
        Computation(e, S).MainSymmetry(firingReady);
    } catch (const std::bad_alloc&) {
        S.GOEND = 'S';
    }
    // An aborted run releases its partial levels and class lists, then explains the reason on
    // screen, and in the report when WRSYM is set.
    if (S.GOEND == 'S' || S.GOEND == 'Q') {
        ReleaseData(S);
        const std::string why = S.GOEND == 'S' ? "memory overflow." : "user interrupt.";
        e.io.WriteText(" Calculation aborted due to " + why);
        e.io.WriteLn();
        e.io.WRITELN();
        if (S.WRSYM) {
            e.io.WRITELN();
            e.io.WRITESTRING(" Calculation aborted due to " + why);
            e.io.WRITELN();
            e.io.WRITELN();
        }
    }
    // True only for 'G'; 'T', '?' and aborts all give false.
    return S.GOEND == 'G';
}

} // namespace torv
