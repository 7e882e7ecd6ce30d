// The in-process approximation for the maximal-step modes "N" and "D". Vertices are spontaneous
// transitions. An enabled one depends on every spontaneous transition whose steps (with their forced
// transitions) take from or read the places its own steps take from or read, that can enable one of
// its forced transitions or whose forced transitions it can enable, or that shares a forced
// transition with it; a disabled one depends on the spontaneous sources of every transition that
// puts tokens on its first disabling place. The enabled transitions of the first strongly connected
// component with an enabled transition are the candidates from which the firing rule builds its
// steps as usual. docs/stubborn.md gives the argument.
#include <algorithm>

#include "engine/Engine.h"
#include "engine/firing/StubbornModule.h"

namespace torv {

namespace {

void addAll(std::vector<uint32_t> &into, const std::vector<uint32_t> &add) {
    into.insert(into.end(), add.begin(), add.end());
}

void normalise(std::vector<uint32_t> &v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

} // namespace

const std::vector<uint32_t> &StubbornModule::DependentSources(uint32_t s) {
    if (depDone_.empty()) {
        depDone_.assign(Trs.size(), 0);
        dep_.assign(Trs.size(), {});
    }
    if (depDone_[s])
        return dep_[s];
    std::vector<uint32_t> ext{s};
    addAll(ext, Trs[s].ForcedSet);
    std::vector<uint32_t> take, read, put, forcedTouch;
    for (uint32_t t : ext) {
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            take.push_back(a.PlNr);
        for (const ArcEl &a : Trs[t].Arcs[Cond])
            read.push_back(a.PlNr);
        for (const ArcEl &a : Trs[t].Arcs[Post])
            put.push_back(a.PlNr);
        if (t != s) {
            for (const ArcEl &a : Trs[t].Arcs[Pre])
                forcedTouch.push_back(a.PlNr);
            for (const ArcEl &a : Trs[t].Arcs[Cond])
                forcedTouch.push_back(a.PlNr);
        }
    }
    normalise(take);
    normalise(read);
    normalise(put);
    normalise(forcedTouch);
    std::vector<uint32_t> users(Trs[s].ForcedSet); // transitions whose steps interfere with s's
    for (uint32_t p : take) {
        for (const ArcEl &u : placeSucc_[p])
            users.push_back(u.PlNr); // both take from p
        for (const ArcEl &u : placeCond_[p])
            users.push_back(u.PlNr); // s takes what u reads
    }
    for (uint32_t p : read)
        for (const ArcEl &u : placeSucc_[p])
            users.push_back(u.PlNr); // u takes what s reads
    for (uint32_t p : forcedTouch)
        for (const ArcEl &u : placePred_[p])
            users.push_back(u.PlNr); // u may enable a forced one of s
    for (uint32_t p : put) {
        for (const ArcEl &u : placeSucc_[p])
            if (!Trs[u.PlNr].SIG.empty())
                users.push_back(u.PlNr); // s may enable a forced one of u
        for (const ArcEl &u : placeCond_[p])
            if (!Trs[u.PlNr].SIG.empty())
                users.push_back(u.PlNr);
    }
    normalise(users);
    std::vector<uint32_t> out;
    for (uint32_t u : users)
        addAll(out, Trs[u].SpontanSigSource);
    normalise(out);
    std::erase(out, s);
    dep_[s] = std::move(out);
    depDone_[s] = 1;
    return dep_[s];
}

const std::vector<uint32_t> &StubbornModule::RaisingSources(uint32_t p) {
    if (raiseDone_.empty()) {
        raiseDone_.assign(placePred_.size(), 0);
        raise_.assign(placePred_.size(), {});
    }
    if (raiseDone_[p])
        return raise_[p];
    std::vector<uint32_t> out;
    for (const ArcEl &u : placePred_[p])
        addAll(out, Trs[u.PlNr].SpontanSigSource);
    normalise(out);
    raise_[p] = std::move(out);
    raiseDone_[p] = 1;
    return raise_[p];
}

bool StubbornModule::ApproxFireList(TorvFire &f, StepList &lst) {
    const std::vector<uint32_t> &M = f.MARK;
    // The first input or condition place that blocks t, or none.
    auto blocking = [&](uint32_t t, uint32_t &p) {
        for (const ArcEl &a : Trs[t].Arcs[Pre])
            if (M[a.PlNr] < a.Mult)
                return p = a.PlNr, true;
        for (const ArcEl &c : Trs[t].Arcs[Cond])
            if (M[c.PlNr] < c.Mult)
                return p = c.PlNr, true;
        return false;
    };
    uint32_t root = UINT32_MAX, enabledCount = 0, dummy = 0;
    for (uint32_t s : SpontanSet)
        if (!blocking(s, dummy)) {
            if (root == UINT32_MAX)
                root = s;
            ++enabledCount;
        }
    if (enabledCount == 0)
        return true; // dead

    std::vector<uint8_t> mask(Trs.size(), 0);
    if (enabledCount == 1) {
        mask[root] = 1;
    } else {
        // Tarjan's search over spontaneous transitions, stopping at the first component that holds
        // an enabled transition; what it reaches was completed before and holds none.
        std::vector<uint32_t> dfs(Trs.size(), UINT32_MAX), low(Trs.size(), 0), stack;
        std::vector<uint8_t> onStack(Trs.size(), 0), enabled(Trs.size(), 0);
        struct Frame {
            uint32_t v;
            const std::vector<uint32_t> *succ;
            size_t next;
        };
        std::vector<Frame> frames;
        uint32_t counter = 0;
        auto enter = [&](uint32_t v) {
            uint32_t p = 0;
            const bool blocked = blocking(v, p);
            enabled[v] = !blocked;
            dfs[v] = low[v] = counter++;
            stack.push_back(v);
            onStack[v] = 1;
            frames.push_back(Frame{v, blocked ? &RaisingSources(p) : &DependentSources(v), 0});
        };
        enter(root);
        bool done = false;
        while (!frames.empty() && !done) {
            Frame &fr = frames.back();
            const uint32_t v = fr.v;
            if (fr.next < fr.succ->size()) {
                const uint32_t w = (*fr.succ)[fr.next++];
                if (dfs[w] == UINT32_MAX)
                    enter(w);
                else if (onStack[w])
                    low[v] = std::min(low[v], dfs[w]);
                continue;
            }
            if (low[v] == dfs[v]) {
                bool any = false;
                for (;;) {
                    const uint32_t w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    if (enabled[w])
                        mask[w] = 1, any = true;
                    if (w == v)
                        break;
                }
                done = any;
            }
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().v] = std::min(low[frames.back().v], low[v]);
        }
    }
    // The firing rule builds the steps of the chosen candidates exactly as it would for all.
    struct Restore {
        StubbornModule &m;
        TorvFire &f;
        ~Restore() {
            m.inside = false;
            f.CandidateMask = nullptr;
        }
    } restore{*this, f};
    inside = true;
    f.CandidateMask = &mask;
    f.ComputeStepList(lst);
    return true;
}

} // namespace torv
