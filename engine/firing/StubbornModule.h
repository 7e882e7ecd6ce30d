#pragma once
// The stubborn-set module's state for one engine: the net extension (signal sources, forced sets,
// arc arrays), the dependency graph of the current state, the step cache kept across states and the
// bounded free lists. Used by Stubborn*.cpp and by the tests; everyone else goes through Stubborn.h.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/firing/Firing.h"
#include "engine/firing/Stubborn.h"

namespace torv {

struct Engine;

struct StepHasher {
    size_t operator()(const Step &s) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t t : s)
            h = (h ^ t) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Bucket counts of the hashed sets; the successor order of a vertex follows the 17 buckets.
struct GlobalHashSizeRec {
    static constexpr uint32_t Small = 17;
    static constexpr uint32_t Big = 211;
};

// ComputeHash: h := (h * 256 + t) mod n over the transitions in ascending order.
uint32_t ComputeHash(const Step &s, uint32_t n);

enum ArcTyp { Pre = 0, Post = 1, Cond = 2 };

struct ArcEl {
    uint32_t PlNr, Mult;
};

struct TransRec {
    bool exists = false;
    bool KONJ = false;
    std::vector<uint32_t> SIG;              // signal senders
    std::vector<uint32_t> SpontanSigSource; // spontaneous transitions that reach it along signal arcs
    std::vector<uint32_t> ForcedSet;        // spontaneous: the forced transitions it reaches
    std::array<std::vector<ArcEl>, 3> Arcs; // by ArcTyp, ascending place number
};

struct VertexRec {
    Step OriginalStep;
    uint32_t DfsNum = 0, LowLink = 0;
    bool IsVisited = false, IsEnabled = false, IsInStack = false;
    std::vector<uint32_t> SuccSet; // successor vertices, in bucket order once the edges are complete
};

struct MarkupdownRec {
    bool IsComputed = false;
    bool ToInclude = false;
    std::vector<uint32_t> steps; // ids in AllSteps
};

// Free-list limits: what is kept for reuse between states. A memory failure sets them to 0.
struct FreeListLimits {
    size_t NodeSetCells = 100;
    size_t Vertices = 100;
    size_t VertexListCells = 500;
};

class StubbornModule {
  public:
    explicit StubbornModule(Engine &e) : e_(e) {}

    // Module flags.
    bool StubbornInitialized = false;
    bool StubbornFirstTime = true;

    void InitStubborn();
    void ReleaseStubborn();
    // The reduced step list of the fire rule's current state. FALSE when the reduction gave up (it is
    // then no longer working and the list is empty).
    bool StubbornFireList(TorvFire &f, StepList &lst);

    // Net extension (public for the tests).
    std::vector<TransRec> Trs;        // by transition number
    std::vector<uint32_t> SpontanSet; // ascending
    uint32_t GetArcMult(uint32_t t, uint32_t p, ArcTyp kind) const;

    // Step cache: [place][mode + 1], mode -1 markdown, 0 and 1 markup at that marking.
    std::vector<std::array<MarkupdownRec, 3>> Place;
    std::vector<Step> AllSteps;

    FreeListLimits limits;
    // Work allowed for one state (vertices plus completions looked at); beyond it the state counts as
    // out of memory for vertices. Tests lower it to provoke that failure.
    size_t WorkLimit = size_t(1) << 22;
    bool inside = false; // the approximation is asking the firing rule for the restricted list

    // Vertices of the current state (cleared after each state).
    size_t VertexCount() const { return nV_; }

  private:
    friend struct StubbornTestAccess;
    // Net extension.
    bool InitGlobalNet();
    void InitSignals();
    bool InitGlobalState();
    bool InitMarkupdown();
    void OutOfMemory(const char *what);
    void DrainFreeLists();
    void ClearGlobalState();
    bool Signalled(uint32_t t, const std::vector<uint8_t> &in) const;

    // The search (StubbornSearch.cpp).
    void ComputeFirstEnabledStep(Step &aFirstStep, bool &aIsOne, bool &aIsMore);
    uint32_t InitOrGetVertexFor(const Step &s);
    void MakeEdgeTo(const Step &s);
    void MakeEdgeToCached(uint32_t stepId);
    bool ComputeDfsStubbornSet(uint32_t root);
    bool ClearTarjanStackTill(uint32_t v);
    void countWork(size_t n);

    // Edges (StubbornEdges.cpp).
    enum class Variant { FirstEnabled, Markup, Markdown, OtherAccord };
    void ComputeEdges(uint32_t v);
    bool SearchDisabelingPlace(const Step &s, uint32_t &place);
    void ComputeGlobalStepMult(const Step &s);
    bool SearchForcedTransPlaces(const Step &s, std::vector<uint32_t> &marked,
                                 std::vector<uint32_t> &disabling);
    bool Qualifies(uint32_t t, const std::vector<uint8_t> &inS) const;
    void ComputeMarkupEdges(uint32_t p);
    void ComputeMarkdownEdges(uint32_t p);
    void ComputeOtherAccordEdges(const Step &s);
    bool IsNotAccordingWith(const Step &s2);
    void Maximiere(uint32_t s, Variant v, uint32_t p);
    void MaximiereStep(Variant v, uint32_t p);
    void Leaf(Variant v, uint32_t p);
    bool HasConcession(uint32_t t) const;
    uint32_t InterningStep(const Step &s);

    // The approximation of the maximal-step modes (StubbornApprox.cpp).
    bool ApproxFireList(TorvFire &f, StepList &lst);
    const std::vector<uint32_t> &DependentSources(uint32_t s);
    const std::vector<uint32_t> &RaisingSources(uint32_t p);

    // Scratch node sets, recycled through a bounded free list.
    std::vector<uint32_t> TakeSet();
    void GiveSet(std::vector<uint32_t> &&s);

    Engine &e_;
    TorvFire *f_ = nullptr;
    char builtFor_ = 0; // firing mode the extension was built for
    uint32_t maxPl_ = 0, maxTr_ = 0;
    std::vector<uint32_t> places_; // ascending
    std::vector<std::vector<ArcEl>> placePred_, placeSucc_,
        placeCond_; // producers, consumers, readers of a place

    // GlobalStateRec.
    uint32_t Vertex_ = 0;                                 // the vertex whose edges are being computed
    std::vector<uint32_t> stepPre_, stepPost_, stepCond_; // StepMult of Vertex's step, by place
    std::vector<uint32_t> stepPlaces_;                    // places where it is not 0, ascending
    uint32_t DfsNum_ = 0;
    std::vector<uint32_t> TarjanStack_;
    StepList FireList_;
    std::vector<VertexRec> V_;
    size_t nV_ = 0;
    std::unordered_map<Step, uint32_t, StepHasher> AllVertex_;
    std::vector<uint32_t> addedStamp_; // by vertex: the vertex whose successor set holds it
    size_t work_ = 0;
    bool overWork_ = false;

    // The marking: MARK is the fire rule's, lowered and restored during the search; MA2 the state's.
    std::vector<uint32_t> *MARK_ = nullptr;
    std::vector<uint32_t> MA2_;

    // Completion enumeration.
    Step encS_;
    std::vector<uint32_t> encN_;
    const std::vector<uint32_t> *encU_ = nullptr;
    std::vector<uint8_t> encOut_;
    std::vector<uint8_t> inS_, inN_; // by transition number
    bool stopEnum_ = false;
    // ComputeFirstEnabledStep's results while it enumerates.
    Step *firstStep_ = nullptr;
    bool *isOne_ = nullptr;
    bool *isMore_ = nullptr;
    // The cache entry being filled by the enumeration, or none.
    MarkupdownRec *filling_ = nullptr;
    // IsNotAccordingWith: the qualifying forced transitions of S2, computed once per S2.
    std::vector<uint32_t> qual_;

    std::unordered_map<Step, uint32_t, StepHasher> stepIndex_;
    std::vector<uint32_t> cachedVertex_, cachedStamp_; // by step id, for the current state
    uint32_t stateStamp_ = 0;

    std::vector<std::vector<uint32_t>> setPool_;
    const char *allocating_ = "steps";

    // Approximation tables, filled lazily.
    std::vector<std::vector<uint32_t>> dep_, raise_;
    std::vector<uint8_t> depDone_, raiseDone_;
};

// The engine's module, created on first use.
StubbornModule &Stub(Engine &e);

} // namespace torv
