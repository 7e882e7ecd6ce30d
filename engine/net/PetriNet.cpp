/*
 * Holds the places and transitions of a net. Each node is owned by an index vector at its number,
 * and the nodes of one kind are also linked in a circular list ordered by number, entered at
 * PENTRY or TENTRY. An ordered set of numbers finds a new node's neighbour in that list. Each arc
 * is stored twice, in the source's SUCC bag and the target's PRED bag, and CNNCT, CUTOFF and
 * DESTROY update both sides together.
 */
#include "engine/net/PetriNet.h"

#include <new>

#include "engine/core/FatalError.h"

namespace torv {

std::string BlankName() { return std::string(NameLength, ' '); }

// Cuts or pads with blanks to exactly NameLength characters.
std::string PadName(const std::string& s) {
    std::string r = s.substr(0, NameLength);
    r.resize(NameLength, ' ');
    return r;
}

// Keeps the text before the first blank, or the whole string when it has none.
std::string TrimName(const std::string& s) {
    const auto blank = s.find(' ');
    return blank == std::string::npos ? s : s.substr(0, blank);
}

void PETRINET::INITPN() {
    placeIdx_.clear();
    transIdx_.clear();
    places_.clear();
    trans_.clear();
    NETNAME = BlankName();
    NETNR = NUMPL = NUMTR = 0;
    PENTRY = TENTRY = nullptr;
}

NDREC* PETRINET::CREATE(uint32_t nr, bool place) {
    // Checked before the index grows to nr + 1 entries, which bounds its size.
    if (nr > MaxNodeNr) throw FatalError("HALT by net node overflow");
    auto& idx = index(place);
    auto& numbers = place ? places_ : trans_;
    NDREC*& entry = place ? PENTRY : TENTRY;
    try {
        if (idx.size() <= nr) idx.resize(static_cast<size_t>(nr) + 1);
        auto node = std::make_unique<NDREC>();
        node->NR = nr;
        node->PLACE = place;
        NDREC* n = node.get();
        // A node of the same number is replaced; callers destroy it first, as the readers do.
        if (idx[nr]) DESTROY(idx[nr].get());
        auto [it, inserted] = numbers.insert(nr);
        (void)inserted;
        auto next = std::next(it);
        if (numbers.size() == 1) {
            n->LISTPRED = n->LISTSUCC = n;
            entry = n;
        } else {
            // The successor is the next larger number, or the smallest when nr is the largest, so
            // the list stays circular: with 2, 5 and 9 present, 7 goes before 9 and 12 before 2.
            NDREC* succ = idx[next == numbers.end() ? *numbers.begin() : *next].get();
            n->LISTSUCC = succ;
            n->LISTPRED = succ->LISTPRED;
            succ->LISTPRED->LISTSUCC = n;
            succ->LISTPRED = n;
            // The entry always points at the smallest number.
            if (nr < entry->NR) entry = n;
        }
        idx[nr] = std::move(node);
    } catch (const std::bad_alloc&) {
        throw FatalError("HALT by net node overflow");
    }
    ++(place ? NUMPL : NUMTR);
    return idx[nr].get();
}

NDREC* PETRINET::SEARCH(uint32_t nr, bool place) const {
    const auto& idx = index(place);
    return nr < idx.size() ? idx[nr].get() : nullptr;
}

void PETRINET::CNNCT(NDREC* a, NDREC* b, uint32_t m) {
    // An existing arc is removed first, so a call sets the multiplicity to m instead of adding to
    // it, and an m of 0 only deletes the arc.
    if (NBagEL(b->NR, a->SUCC)) {
        NBagINEXCL(b->NR, BagRemoveAll, false, a->SUCC);
        NBagINEXCL(a->NR, BagRemoveAll, false, b->PRED);
        --a->NUMSUC;
        --b->NUMPRE;
    }
    if (m > 0) {
        NBagINEXCL(b->NR, m, true, a->SUCC);
        NBagINEXCL(a->NR, m, true, b->PRED);
        ++a->NUMSUC;
        ++b->NUMPRE;
    }
}

uint32_t PETRINET::GETMULT(const NDREC* a, const NDREC* b) const { return NBagMult(b->NR, a->SUCC); }

void PETRINET::CUTOFF(NDREC* n) {
    for (const auto& e : n->PRED) {
        NDREC* other = SEARCH(e.PL, !n->PLACE);
        if (!other) continue;
        NBagINEXCL(n->NR, BagRemoveAll, false, other->SUCC);
        --other->NUMSUC;
    }
    for (const auto& e : n->SUCC) {
        NDREC* other = SEARCH(e.PL, !n->PLACE);
        if (!other) continue;
        NBagINEXCL(n->NR, BagRemoveAll, false, other->PRED);
        --other->NUMPRE;
    }
    ClearNBag(n->PRED);
    ClearNBag(n->SUCC);
    n->NUMPRE = n->NUMSUC = 0;
}

void PETRINET::DESTROY(NDREC* n) {
    const bool place = n->PLACE;
    const uint32_t nr = n->NR;
    if (place) {
        forEachTrans([&](NDREC* t) { NBagINEXCL(nr, BagRemoveAll, false, t->COND); });
    } else {
        forEachTrans([&](NDREC* t) {
            // Removing a transition takes it out of the SIG of the other transitions, and KONJ is
            // cleared once at most one member remains.
            if (t == n || !StepEl(nr, t->SIG)) return;
            StepRemove(nr, t->SIG);
            if (t->KONJ && t->SIG.size() <= 1) t->KONJ = false;
        });
    }
    NDREC*& entry = place ? PENTRY : TENTRY;
    if (n->LISTSUCC == n) {
        entry = nullptr;
    } else {
        n->LISTPRED->LISTSUCC = n->LISTSUCC;
        n->LISTSUCC->LISTPRED = n->LISTPRED;
        if (entry == n) entry = n->LISTSUCC;
    }
    (place ? places_ : trans_).erase(nr);
    --(place ? NUMPL : NUMTR);
    index(place)[nr].reset();
}

PTREC PETRINET::NACHBAR(bool pre, bool place, const PTREC& q) const {
    PTREC r;
    q.forEach([&](uint32_t nr) {
        const NDREC* n = SEARCH(nr, place);
        if (!n) return;
        for (const auto& e : pre ? n->PRED : n->SUCC) INEXCL(r, e.PL, true);
    });
    return r;
}

} // namespace torv
