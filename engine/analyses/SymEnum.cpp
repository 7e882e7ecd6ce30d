// The uses of a computed group: walking its place permutations, the state-graph lookup, the classes
// of equivalent nodes.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/analyses/Symmetry.h"
#include "engine/files/SetWriters.h"
#include "engine/firing/StateSpace.h"

namespace torv {

namespace {

// The readings already walked: for each, the level of the choice that gave it (0 for the identity)
// and the reading itself, over all places. A reading's hash is linear in its values, a random key
// per place and vector times the value there, so a choice's hash follows from its parent's through
// the places the choice moves, one product each.
class Walked {
public:
    // keys: kept between walks, extended here as far as needed.
    Walked(const SymReadings& readings, uint32_t mpl, std::vector<uint64_t>& keys) : readings_(readings), mpl_(mpl), key_(keys) {
        for (size_t n = keys.size(); n < readings.size() * mpl; ++n) {
            uint64_t z = n + 0x9E3779B97F4A7C15ull;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            keys.push_back(z ^ (z >> 31));
        }
    }

    // The hash of the reading of perm.
    uint64_t Hash(const std::vector<uint32_t>& perm) const {
        uint64_t h = 0;
        const uint64_t* key = key_.data();
        for (const std::vector<uint32_t>* v : readings_)
            for (uint32_t k = 0; k < mpl_; ++k) h += *key++ * (*v)[perm[k]];
        return h;
    }
    // The hash of the reading of parent o g, where g moves just the places in `moved` (g[k - arg]
    // the image of place k), from the hash of the reading of parent.
    uint64_t Hash(uint64_t parentHash, const std::vector<uint32_t>& parent, const SymLevel::Image& im, uint32_t arg) const {
        uint64_t h = parentHash;
        const uint64_t* key = key_.data();
        for (const std::vector<uint32_t>* v : readings_) {
            for (uint32_t k : im.moved)
                h += key[k] * (static_cast<uint64_t>((*v)[parent[im.symmPlace[k - arg]]]) - (*v)[parent[k]]);
            key += mpl_;
        }
        return h;
    }
    // Whether parent o g reads as parent, compared on the places g moves.
    bool SameAsParent(const std::vector<uint32_t>& parent, const SymLevel::Image& im, uint32_t arg) const {
        for (const std::vector<uint32_t>* v : readings_)
            for (uint32_t k : im.moved)
                if ((*v)[parent[im.symmPlace[k - arg]]] != (*v)[parent[k]]) return false;
        return true;
    }
    // The highest level (the smallest number) at which the reading of perm was walked, or None.
    uint32_t WalkedAt(uint64_t h, const std::vector<uint32_t>& perm) const {
        uint32_t best = None;
        for (auto [it, end] = walked_.equal_range(h); it != end; ++it)
            if (it->second.level < best && Equal(it->second.offset, perm)) best = it->second.level;
        return best;
    }
    // Records the reading of perm as walked at `level`, while the memory allowance lasts (a reading
    // not recorded is only walked again, never lost).
    void Add(uint64_t h, const std::vector<uint32_t>& perm, uint32_t level) {
        if (store_.size() + readings_.size() * mpl_ > MaxWords) return;
        walked_.emplace(h, Entry{level, static_cast<uint32_t>(store_.size())});
        for (const std::vector<uint32_t>* v : readings_)
            for (uint32_t k = 0; k < mpl_; ++k) store_.push_back((*v)[perm[k]]);
    }

    static constexpr uint32_t None = 0xFFFFFFFFu;

private:
    static constexpr size_t MaxWords = size_t{1} << 22; // 16 MB of readings
    struct Entry {
        uint32_t level, offset; // offset: of the reading in store_
    };
    bool Equal(uint32_t offset, const std::vector<uint32_t>& perm) const {
        const uint32_t* w = store_.data() + offset;
        for (const std::vector<uint32_t>* v : readings_)
            for (uint32_t k = 0; k < mpl_; ++k)
                if (*w++ != (*v)[perm[k]]) return false;
        return true;
    }

    const SymReadings& readings_;
    const uint32_t mpl_;
    const std::vector<uint64_t>& key_;
    std::unordered_multimap<uint64_t, Entry> walked_; // by the hash of the reading
    std::vector<uint32_t> store_;
};

void Enumerate(Engine& e, const SymBody& Body, bool mitId, const SymReadings* readings) {
    TorvSymm& S = Symm(e);
    const uint32_t mpl = S.MPL != 0 ? S.MPL : e.PN.MaxPlaceNr() + 1;
    if (readings)
        for (const std::vector<uint32_t>* v : *readings)
            if (v->size() < mpl) readings = nullptr; // not over these places: compare nothing
    std::vector<uint32_t>& perm = S.SYMS;
    perm.resize(mpl);
    for (uint32_t k = 0; k < mpl; ++k) perm[k] = k;
    uint32_t bound = 0xFFFFFFFFu;
    if (mitId && Body(perm, e.PN.PENTRY ? e.PN.PENTRY->NR : 0, bound)) return;

    // The levels are walked depth first, the deepest first: below every choice of a level all the
    // choices of the levels after it. A level's parent is perm as it stood when the level's first
    // choice below the current choices above it was taken. A level whose choices have changed perm
    // keeps that parent in referenz (from arg up; `saved`) and puts it back into perm when it is
    // done, so perm still holds the parent of a level whose choices have not changed it.
    //
    // With readings: the permutations below a choice of level j are perm o h for the h that fix
    // the places below the base point of level j + 1, so they read what perm reads, rearranged by
    // those h. A choice that reads as a permutation walked before at level j or above (its parent,
    // the identity included) therefore has nothing new below it and is left out with them.
    std::vector<SymLevel>& L = S.Lager[0];
    std::vector<char> saved(L.size(), 0);
    std::vector<uint64_t> parentHash(readings ? L.size() : 0);
    std::optional<Walked> walked;
    uint64_t hash = 0; // of perm's reading
    if (readings) {
        walked.emplace(*readings, mpl, S.readingKeys);
        hash = walked->Hash(perm);
        walked->Add(hash, perm, 0);
    }
    for (SymLevel& lv : L) {
        lv.Curr = lv.anzahl;
        lv.referenz.resize(mpl);
    }
    size_t i = L.size();              // the levels from i on have no choice taken
    uint32_t dirtyFrom = 0xFFFFFFFFu; // perm changed from this place on since Body last saw it
    for (;;) {
        while (i > 0 && (L[i - 1].arg > bound || L[i - 1].Curr == 0)) {
            SymLevel& lv = L[i - 1];
            if (saved[i - 1]) {
                std::copy(lv.referenz.begin() + lv.arg, lv.referenz.end(), perm.begin() + lv.arg);
                saved[i - 1] = 0;
                dirtyFrom = std::min(dirtyFrom, lv.arg);
            }
            if (readings && lv.Curr != lv.anzahl) hash = parentHash[i - 1];
            lv.Curr = lv.anzahl;
            --i;
        }
        if (i == 0) return;
        const size_t j = i - 1;
        SymLevel& lv = L[j];
        if (readings && lv.Curr == lv.anzahl) parentHash[j] = hash;
        const SymLevel::Image& im = lv.bild[--lv.Curr];
        uint64_t h = 0;
        if (readings) {
            const std::vector<uint32_t>& parent = saved[j] ? lv.referenz : perm;
            h = walked->Hash(parentHash[j], parent, im, lv.arg);
            if (h == parentHash[j] && walked->SameAsParent(parent, im, lv.arg)) {
                bound = lv.arg; // nothing below this choice
                continue;
            }
        }
        if (!saved[j]) {
            std::copy(perm.begin() + lv.arg, perm.end(), lv.referenz.begin() + lv.arg);
            saved[j] = 1;
        }
        const std::vector<uint32_t>& g = im.symmPlace; // g[k - arg] is the image of place k
        for (uint32_t k = lv.arg; k < mpl; ++k) perm[k] = lv.referenz[g[k - lv.arg]];
        dirtyFrom = std::min(dirtyFrom, lv.arg);
        bound = 0xFFFFFFFFu;
        if (readings) {
            hash = h;
            const uint32_t at = walked->WalkedAt(h, perm);
            if (at <= j) {
                bound = lv.arg; // nothing below this choice
                continue;
            }
            walked->Add(h, perm, static_cast<uint32_t>(j));
            if (at != Walked::None) { // walked deeper down: only what is below this choice is new
                i = L.size();
                continue;
            }
        }
        if (Body(perm, dirtyFrom, bound)) return;
        dirtyFrom = 0xFFFFFFFFu;
        i = L.size();
    }
}

} // namespace

void ForAllPlaceSymsDo(Engine& e, const SymBody& Body, bool mitId) { Enumerate(e, Body, mitId, nullptr); }

void ForDistinctPlaceSymsDo(Engine& e, const SymReadings& readings, const SymBody& Body, bool mitId) {
    Enumerate(e, Body, mitId, &readings);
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
    SymReadings readings{&st.M0};
    if (timed) readings.push_back(&st.U0);
    ForDistinctPlaceSymsDo(
        e, readings,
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
