#pragma once
// The state store: states, their clock records and their arcs addressed by number, the marking and
// clock diagrams that share equal vectors, and the counters and sets the generator keeps. A state
// costs two 32-bit words (marking leaf, first arc), in timed mode two more (clock leaf, delay); an
// arc costs two (step number, target).
#include <cstdint>
#include <span>
#include <vector>

#include "engine/firing/BlockVec.h"
#include "engine/firing/Diagram.h"
#include "engine/firing/StepTree.h"
#include "engine/net/Sets.h"

namespace torv {

struct ArcRec {
    uint32_t StpNr;  // the step that labels the arc
    uint32_t target; // successor state, 0 while not computed
};

class StateStore {
public:
    explicit StateStore(MemBudget& budget);

    // InitStateHlp: empties the store and sizes the work arrays for place numbers 0..maxPlace.
    void InitStateHlp(uint32_t maxPlace, bool timed);
    // ReturnStateHlp: frees all blocks, diagrams and arrays.
    void ReturnStateHlp();

    // CreateState: appends state NumSt + 1 with one arc per step, in order, without targets.
    // Returns 0 and sets EndOfMemory when memory runs out; nothing is stored then.
    uint32_t CreateState(uint32_t markLeaf, uint32_t clockLeaf, std::span<const uint32_t> steps, uint32_t delay);

    uint32_t MAR(uint32_t n) const { return mar_[n]; }
    uint32_t UHR(uint32_t n) const { return uhr_[n]; }
    uint32_t FirstA(uint32_t n) const { return first_[n]; }
    uint32_t ArcNum(uint32_t n) const { return (n < NumSt ? first_[n + 1] : NumArc + 1) - first_[n]; }
    bool FindStateByNr(uint32_t n) const { return n != 0 && n <= NumSt; }
    uint32_t FindDelayByNr(uint32_t n) const; // 0FFFFFFFFH without clock records
    ArcRec& Arc(uint32_t k) { return arcs_[k]; }
    const ArcRec& Arc(uint32_t k) const { return arcs_[k]; }
    bool FindArcByNr(uint32_t k) const { return k != 0 && k <= NumArc; }
    // The state's arc labelled with the step, 0 when none.
    uint32_t FindFiredArc(uint32_t state, uint32_t step) const;
    // The state with this marking leaf (and clock leaf in timed mode); 0 when none.
    uint32_t FindStateWith(uint32_t markLeaf, uint32_t clockLeaf) const;
    // TRUE when marking is at least the leaf's marking everywhere; strictlyMore then holds the
    // places where it is larger. A leaf that is none or unnumbered is a diagram error.
    bool CoveredLeaf(const std::vector<uint32_t>& marking, uint32_t leaf, PTREC& strictlyMore, bool& diagramError) const;

    // Enters the vector into the marking (place flag) or clock diagram; for markings raises MX.
    uint32_t InsertAkt(bool place, const std::vector<uint32_t>& values);
    // InsertAkt for markings that share places[0..from) with the marking whose path is given.
    uint32_t InsertMarkingFrom(const std::vector<uint32_t>& values, Diagram::Path& path, size_t from);
    void MarkingPath(uint32_t leaf, Diagram::Path& path) const { MD.PathOf(leaf, places, placeIndex, path); }
    void ReSetState(uint32_t n, std::vector<uint32_t>& mark, std::vector<uint32_t>* clocks) const;

    size_t BytesUsed() const;

    bool timed = false;
    std::vector<uint32_t> places;     // place numbers, ascending: the order of the diagrams
    std::vector<uint32_t> placeIndex; // position of a place number in places
    Diagram MD, UD;               // marking and clock diagrams
    StepTree Steps;
    uint32_t NumSt = 0, NumArc = 0, NumM = 0, NumU = 0;
    bool EndOfMemory = false;
    PTREC DeadSt;
    std::vector<uint32_t> M0, MA, MX, U0, UA; // work arrays over place numbers

private:
    MemBudget& budget_;
    BlockVec<uint32_t> mar_, first_, uhr_, del_;
    BlockVec<ArcRec> arcs_;
    // Timed mode: (marking leaf, clock leaf) -> state, for FindStateWith.
    HashIndex pairIdx_;
    Diagram::Path work_; // InsertAkt's path
    static uint64_t pairHash(uint32_t m, uint32_t c);
    void raiseMX(uint32_t firstNewNode);
};

} // namespace torv
