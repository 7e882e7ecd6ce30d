// The reduced step list of one state: find an enabled step, then search the dependency graph from it
// with Tarjan's algorithm (iteratively, edges computed when a vertex is reached) and stop at the
// first strongly connected component that holds an enabled step. Its enabled steps are the list.
#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "engine/firing/StubbornModule.h"

namespace torv {

// The flags are set only once, at the first overrun. The callers then treat the state as out of
// memory for vertices.
void StubbornModule::countWork(size_t n) {
    work_ += n;
    if (work_ > WorkLimit && !overWork_) {
        overWork_ = true;
        stopEnum_ = true;
    }
}

// Spontaneous transitions are tried in ascending order. Maximiere reports through the pointers set
// here. The loop ends as soon as aIsMore is set, either by Maximiere or when a second transition
// with concession follows the first.
void StubbornModule::ComputeFirstEnabledStep(Step &aFirstStep, bool &aIsOne, bool &aIsMore) {
    std::vector<uint32_t> &M = *MARK_;
    aIsOne = aIsMore = false;
    firstStep_ = &aFirstStep;
    isOne_ = &aIsOne;
    isMore_ = &aIsMore;
    stopEnum_ = false;
    for (uint32_t s : SpontanSet) {
        if (aIsMore || overWork_)
            break;
        if (!HasConcession(s))
            continue;
        if (aIsOne) {
            aIsMore = true;
            break;
        }
        // The pre-set tokens are removed for the extension and restored afterwards, so MARK equals
        // the state's marking again once each step is done.
        for (const ArcEl &a : Trs[s].Arcs[Pre])
            M[a.PlNr] -= a.Mult;
        Maximiere(s, Variant::FirstEnabled, 0);
        for (const ArcEl &a : Trs[s].Arcs[Pre])
            M[a.PlNr] += a.Mult;
    }
    // The stop flag is cleared so that an enumeration stop does not carry into the search;
    // overWork_ stays set for the caller.
    stopEnum_ = false;
}

uint32_t StubbornModule::InitOrGetVertexFor(const Step &s) {
    auto it = AllVertex_.find(s);
    if (it != AllVertex_.end())
        return it->second;
    allocating_ = "vertex";
    countWork(1);
    // Records beyond nV_ come from the free list and keep stale fields, hence the resets below.
    if (nV_ == V_.size())
        V_.emplace_back();
    VertexRec &v = V_[nV_];
    v.OriginalStep = s;
    v.DfsNum = v.LowLink = 0;
    v.IsVisited = v.IsEnabled = v.IsInStack = false;
    v.SuccSet.clear();
    const uint32_t id = static_cast<uint32_t>(nV_++);
    allocating_ = "vertexset";
    AllVertex_.emplace(s, id);
    if (addedStamp_.size() < nV_)
        addedStamp_.resize(nV_ * 2, UINT32_MAX);
    // The stamp must be reset because vertex ids restart at 0 in every state. A stale stamp equal
    // to Vertex_ would silently drop an edge.
    addedStamp_[id] = UINT32_MAX;
    return id;
}

// An empty step makes no vertex. The stamp lets each successor enter the current vertex's list
// only once, as long as Vertex_ stays the vertex whose edges are being computed.
void StubbornModule::MakeEdgeTo(const Step &s) {
    if (s.empty())
        return;
    const uint32_t w = InitOrGetVertexFor(s);
    if (addedStamp_[w] == Vertex_)
        return; // already a successor of the current vertex
    addedStamp_[w] = Vertex_;
    allocating_ = "vertexlist";
    V_[Vertex_].SuccSet.push_back(w);
}

void StubbornModule::MakeEdgeToCached(uint32_t id) {
    // Cached steps remember their vertex for the current state, which saves hashing the step.
    uint32_t w;
    // Only a stamp from this state counts; ids cached in earlier states are looked up again by
    // their step.
    if (cachedStamp_[id] == stateStamp_) {
        w = cachedVertex_[id];
    } else {
        w = InitOrGetVertexFor(AllSteps[id]);
        cachedVertex_[id] = w;
        cachedStamp_[id] = stateStamp_;
    }
    if (addedStamp_[w] == Vertex_)
        return;
    addedStamp_[w] = Vertex_;
    allocating_ = "vertexlist";
    V_[Vertex_].SuccSet.push_back(w);
}

// Pops the component rooted at v. Prepending reverses the pop order, so FireList_ lists the
// enabled steps in the order their vertices were entered: stack [a, b, c] yields [a, b, c].
// Components without enabled steps add nothing.
bool StubbornModule::ClearTarjanStackTill(uint32_t v) {
    bool anyEnabled = false;
    for (;;) {
        // An empty stack means v was not on it; the module switches itself off.
        if (TarjanStack_.empty()) {
            e_.io.WriteLn();
            e_.io.WriteText("Stubborn reduction inconsistent: ClearStackTill");
            e_.io.WriteLn();
            StubbornInitialized = false;
            return anyEnabled;
        }
        const uint32_t w = TarjanStack_.back();
        TarjanStack_.pop_back();
        V_[w].IsInStack = false;
        if (V_[w].IsEnabled) {
            FireList_.insert(FireList_.begin(), V_[w].OriginalStep); // prepended
            anyEnabled = true;
        }
        if (w == v)
            return anyEnabled;
    }
}

// Returns TRUE when a component with an enabled step was found, or when the module stopped
// working, which the caller tells apart by StubbornInitialized. Returns FALSE once the whole
// reachable graph is exhausted.
bool StubbornModule::ComputeDfsStubbornSet(uint32_t root) {
    struct Frame {
        uint32_t v;
        size_t next;
    };
    std::vector<Frame> frames;
    // Entering a vertex: its edges, its numbers, the stack. FALSE when the reduction stopped working
    // meanwhile (the search then ends as finished).
    auto enter = [&](uint32_t v) {
        if (!StubbornInitialized)
            return false;
        Vertex_ = v;
        V_[v].IsVisited = true;
        ComputeEdges(v);
        if (overWork_) {
            OutOfMemory("vertex");
            return false;
        }
        if (!StubbornInitialized)
            return false;
        // Successors in the order of their buckets, and in a bucket in the order they were added.
        std::vector<uint32_t> &succ = V_[v].SuccSet;
        // Example: successors with hashes 8, 3, 8 are ordered as 3, then the first 8, then the
        // second 8.
        std::stable_sort(succ.begin(), succ.end(), [&](uint32_t a, uint32_t b) {
            return ComputeHash(V_[a].OriginalStep, GlobalHashSizeRec::Small) <
                   ComputeHash(V_[b].OriginalStep, GlobalHashSizeRec::Small);
        });
        V_[v].DfsNum = V_[v].LowLink = DfsNum_++;
        TarjanStack_.push_back(v);
        V_[v].IsInStack = true;
        frames.push_back(Frame{v, 0});
        return true;
    };
    if (!enter(root))
        return true;
    while (!frames.empty()) {
        Frame &fr = frames.back();
        const uint32_t v = fr.v;
        if (fr.next < V_[v].SuccSet.size()) {
            // fr.next is advanced before enter, because enter pushes onto frames and can
            // invalidate fr.
            const uint32_t w = V_[v].SuccSet[fr.next++];
            if (!V_[w].IsVisited) {
                if (!enter(w))
                    return true;
            } else if (V_[w].DfsNum < V_[v].DfsNum && V_[w].IsInStack && V_[w].DfsNum < V_[v].LowLink) {
                V_[v].LowLink = V_[w].DfsNum;
            }
            continue;
        }
        bool found = false;
        // Equal numbers make v the root of a finished component.
        if (V_[v].DfsNum == V_[v].LowLink) {
            found = ClearTarjanStackTill(v);
            if (!StubbornInitialized)
                return true;
        }
        frames.pop_back();
        if (found)
            return true;
        if (!frames.empty()) {
            const uint32_t parent = frames.back().v;
            // The finished child's LowLink is passed up to its parent.
            V_[parent].LowLink = std::min(V_[parent].LowLink, V_[v].LowLink);
        }
    }
    return false;
}

bool StubbornModule::StubbornFireList(TorvFire &f, StepList &lst) {
    lst.clear();
    // The extension depends on the mode, so it is released here and rebuilt below.
    if (StubbornInitialized && builtFor_ != f.Mode())
        ReleaseStubborn(); // the firing mode changed
    if (!StubbornInitialized) {
        if (StubbornFirstTime)
            InitStubborn();
        if (!StubbornInitialized)
            return false;
    }
    f_ = &f;
    MARK_ = &f.MARK;
    work_ = 0;
    overWork_ = stopEnum_ = false;
    // Modes other than 'S' use the approximation instead of the graph search.
    if (builtFor_ != 'S')
        return ApproxFireList(f, lst);
    bool searched = false, saved = false;
    try {
        allocating_ = "steps";
        // The saved copy restores MARK if an allocation fails while tokens are removed.
        MA2_ = f.MARK; // PutAktMarkTo(2)
        saved = true;
        Step first;
        bool isOne = false, isMore = false;
        // With no enabled step the list stays empty and the call still succeeds. With exactly one
        // enabled step, that step alone is the list and no graph is built.
        ComputeFirstEnabledStep(first, isOne, isMore);
        if (overWork_) {
            OutOfMemory("vertex");
        } else if (!isOne) {
            // no enabled step: the state is dead
        } else if (!isMore) {
            lst.push_back(std::move(first));
        } else {
            searched = true;
            // On wrap-around all cached stamps are zeroed and the stamp restarts at 1. Otherwise
            // an entry stamped many states ago could match and be taken as current.
            if (++stateStamp_ == 0) {
                std::fill(cachedStamp_.begin(), cachedStamp_.end(), 0);
                stateStamp_ = 1;
            }
            const uint32_t v = InitOrGetVertexFor(first);
            DfsNum_ = 0;
            const bool result = ComputeDfsStubbornSet(v);
            if (result && StubbornInitialized) {
                lst = std::move(FireList_);
            } else if (StubbornInitialized) {
                e_.io.WriteLn();
                e_.io.WriteText("Stubborn reduction inconsistent: no steps found");
                e_.io.WriteLn();
                StubbornInitialized = false;
            }
        }
    } catch (const std::bad_alloc &) {
        OutOfMemory(allocating_);
        if (saved)
            f.MARK = MA2_; // the search may have left tokens out
    }
    // After a search or a failure the vertices go back to the free lists and the per-state fields
    // are reset.
    if (searched || !StubbornInitialized)
        ClearGlobalState();
    // On failure the caller gets an empty list and FALSE, and then releases the module.
    if (!StubbornInitialized)
        lst.clear();
    return StubbornInitialized;
}

} // namespace torv
