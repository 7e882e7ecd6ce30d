// The uses of a computed group: walking its place permutations, the state-graph lookup, the classes
// of equivalent nodes.
#include <algorithm>

#include "engine/Engine.h"
#include "engine/analyses/Symmetry.h"
#include "engine/files/SetWriters.h"
#include "engine/firing/StateSpace.h"

namespace torv {

void ForAllPlaceSymsDo(Engine& e, const SymBody& Body, bool mitId) {
    TorvSymm& S = Symm(e);
    const uint32_t mpl = S.MPL != 0 ? S.MPL : e.PN.MaxPlaceNr() + 1;
    std::vector<uint32_t>& perm = S.SYMS;
    perm.resize(mpl);
    for (uint32_t k = 0; k < mpl; ++k) perm[k] = k;
    uint32_t bound = 0xFFFFFFFFu;
    if (mitId && Body(perm, e.PN.PENTRY ? e.PN.PENTRY->NR : 0, bound)) return;

    std::vector<SymLevel>& L = S.Lager[0];
    for (SymLevel& lv : L) {
        lv.Curr = lv.anzahl;
        lv.referenz = perm;
    }
    for (;;) {
        size_t i = L.size();
        while (i > 0 && (L[i - 1].arg > bound || L[i - 1].Curr == 0)) {
            L[i - 1].Curr = L[i - 1].anzahl;
            --i;
        }
        if (i == 0) return;
        SymLevel& lv = L[i - 1];
        --lv.Curr;
        const std::vector<uint32_t>& g = lv.bild[lv.Curr].symmPlace; // g[k - arg] is the image of place k
        for (uint32_t k = lv.arg; k < mpl; ++k) perm[k] = lv.referenz[g[k - lv.arg]];
        for (size_t j = i; j < L.size(); ++j)
            std::copy(perm.begin() + L[j].arg, perm.end(), L[j].referenz.begin() + L[j].arg);
        bound = 0xFFFFFFFFu;
        if (Body(perm, lv.arg, bound)) return;
    }
}

// The permuted vectors change only from the place `first` on, so the diagram paths are kept and
// only their changed ends are looked up. When a vector leaves the diagram at place q, no permutation
// that agrees with this one up to q can lead to a stored state: levels with base points above q
// need not be varied (bound := q).
uint32_t SymSearch(Engine& e) {
    if (!e.stateSpace) return 0;
    StateStore& st = e.stateSpace->store;
    const std::vector<uint32_t>& places = st.places;
    const bool timed = st.timed;
    std::vector<uint32_t> V(st.M0.size(), 0), C(timed ? st.U0.size() : 0, 0);
    Diagram::Path mPath(places.size()), cPath(timed ? places.size() : 0);
    size_t mValid = 0, cValid = 0; // path entries still valid for the vectors in V and C
    uint32_t found = 0;
    ForAllPlaceSymsDo(
        e,
        [&](const std::vector<uint32_t>& perm, uint32_t first, uint32_t& bound) {
            const size_t from = static_cast<size_t>(std::lower_bound(places.begin(), places.end(), first) - places.begin());
            for (size_t i = from; i < places.size(); ++i) {
                V[places[i]] = st.M0[perm[places[i]]];
                if (timed) C[places[i]] = st.U0[perm[places[i]]];
            }
            size_t failedAt = 0;
            mValid = std::min(mValid, from);
            cValid = std::min(cValid, from);
            const uint32_t ml = st.MD.FindFrom(V, places, mPath, mValid, failedAt);
            if (ml == NoNode) {
                mValid = failedAt;
                bound = places[failedAt];
                return false;
            }
            mValid = places.size();
            uint32_t cl = 0;
            if (timed) {
                cl = st.UD.FindFrom(C, places, cPath, cValid, failedAt);
                if (cl == NoNode) {
                    cValid = failedAt;
                    bound = places[failedAt];
                    return false;
                }
                cValid = places.size();
            }
            found = st.FindStateWith(ml, cl);
            return found != 0;
        },
        true);
    return found;
}

PTREC WithoutFiredEquivalent(Engine& e, const PTREC& notFired, const PTREC& fired) {
    const PartList& classes = Symm(e).TZRL;
    PTREC rest;
    notFired.forEach([&](uint32_t t) {
        for (const PART& c : classes)
            if (EL(t, c.CLSS)) {
                if (NonEmptyInters(c.CLSS, fired)) return;
                break;
            }
        INEXCL(rest, t, true);
    });
    return rest;
}

void WRITEPART(Engine& e, bool PLACE, uint32_t BREITE, const PartList& list) {
    ReadWrite& io = e.io;
    io.WRITELN();
    io.WRITESTRING(std::string("Classes of equivalent ") + (PLACE ? "places:" : "transitions:"));
    for (const PART& c : list)
        WRCOLSET(e, PLACE, PLACE ? e.opts.PNA : e.opts.TNA, PLACE ? e.opts.PCL : e.opts.TCL, c.NMB, BREITE, c.CLSS);
    io.WRITELN();
}

void DELPART(PartList& list) {
    list.clear();
    list.shrink_to_fit();
}

} // namespace torv
