#include "engine/analyses/components/Components.h"

#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "engine/analyses/Properties.h"
#include "engine/firing/StateSpace.h"

namespace torv {

TorvGraf& Graf(Engine& e) {
    if (!e.graf) e.graf = std::make_unique<TorvGraf>();
    return *e.graf;
}

namespace {

enum class SearchEnd { Complete, NoMemory, Stopped, NotInSearchOrder };

// Bytes charged against the store's budget while the search runs, so that a search on a graph that
// filled the machine ends as "not enough memory" instead of being killed.
using Charge = MemCharge;

struct Unit {
    uint32_t State;
    uint32_t BogNr; // the next arc to follow
    uint32_t end;   // one past the state's last arc
};

constexpr uint8_t InStack = 1, Marked = 2;

// Tarjan's search without recursion. It follows the arcs in arc order from state 1, so it discovers
// the states in the order of their numbers: a target above the highest number seen so far is
// always the next number. Appends the terminal components to `found` in the order they close.
SearchEnd Tarjan(Engine& e, StateSpace& S, std::vector<scc>& found) {
    const StateStore& st = S.store;
    const uint32_t N = st.NumSt;
    e.io.SHOWSTRING("Computing the terminal strongly connected components", true);
    std::vector<uint32_t> LowLink, stack;
    std::vector<uint8_t> flags; // InStack and Marked by state number
    std::vector<Unit> path;
    try {
        // Every work structure is sized for the whole graph before the search starts, so that the
        // search itself allocates nothing but the component records.
        Charge charge(S.budget, (size_t(N) + 1) * (2 * sizeof(uint32_t) + sizeof(uint8_t) + sizeof(Unit)));
        LowLink.resize(size_t(N) + 1);
        for (uint32_t n = 0; n <= N; ++n) LowLink[n] = n;
        flags.assign(size_t(N) + 1, 0);
        stack.reserve(size_t(N) + 1);
        path.reserve(size_t(N) + 1);

        auto push = [&](uint32_t w) {
            const uint32_t first = st.FirstA(w);
            path.push_back(Unit{w, first, first + st.ArcNum(w)});
            stack.push_back(w);
            flags[w] |= InStack;
        };
        if (N == 0) return SearchEnd::Complete;
        push(1);
        uint32_t j = 1;
        uint64_t rounds = 0;
        while (!path.empty()) {
            // Asking the front end costs more than following an arc; every 1024 arcs is often enough.
            if ((rounds++ & 1023) == 0 && e.io.QTOEND()) return SearchEnd::Stopped;
            Unit& u = path.back();
            const uint32_t v = u.State;
            if (u.BogNr < u.end) {
                const uint32_t w = st.Arc(u.BogNr++).target;
                if (w > j) {
                    // Only a store numbered otherwise than by this search order gets here with
                    // w != j + 1; the intervals below would then be wrong.
                    if (w != j + 1 || w > N) return SearchEnd::NotInSearchOrder;
                    j = w;
                    push(w);
                } else if (w == 0) {
                    return SearchEnd::NotInSearchOrder; // an arc without target: not a complete graph
                } else if (flags[w] & InStack) {
                    LowLink[v] = std::min(LowLink[v], LowLink[w]);
                } else if (w < j) {
                    flags[v] |= Marked; // v reaches a component that is already complete
                }
                continue;
            }
            const uint32_t l = LowLink[v];
            const uint32_t below = path.size() > 1 ? path[path.size() - 2].State : 0;
            if (l == v) {
                bool terminal = true;
                uint32_t max = v;
                while (!stack.empty() && stack.back() >= v) {
                    const uint32_t x = stack.back();
                    stack.pop_back();
                    terminal = terminal && !(flags[x] & Marked);
                    max = std::max(max, x);
                    flags[x] = 0;
                }
                if (terminal) {
                    try {
                        charge.add(sizeof(scc));
                        found.push_back(scc{v, max, {}, {}});
                    } catch (const std::bad_alloc&) {
                        return SearchEnd::NoMemory;
                    }
                }
                if (below) flags[below] |= Marked;
            }
            if (below) LowLink[below] = std::min(LowLink[below], l);
            path.pop_back();
        }
    } catch (const std::bad_alloc&) {
        return SearchEnd::NoMemory;
    }
    return SearchEnd::Complete;
}

void WriteSZK(ReadWrite& io, const std::vector<scc>& list) {
    io.WRITESTRING("   Nr: Nodes");
    io.WRITELN();
    uint32_t i = 0;
    for (const scc& c : list) {
        io.WRITECARD(++i, 5);
        io.WRITE(':');
        io.WRITECARD(c.Min, 5);
        if (c.Max != c.Min) {
            io.WRITESTRING(" ..");
            io.WRITECARD(c.Max, 1);
        }
        io.WRITELN();
    }
    io.WRITELN();
}

// A terminal component that is not a dead state and in which no state lets time pass: time can
// never advance there.
void TimeDeadlocks(Engine& e, const StateStore& st, const std::vector<scc>& list) {
    ReadWrite& io = e.io;
    uint32_t k = 0;
    for (const scc& c : list) {
        if (EL(c.Min, st.DeadSt)) continue;
        bool still = true;
        for (uint32_t n = c.Min; n <= c.Max && still; ++n) still = st.FindDelayByNr(n) == 0;
        if (!still) continue;
        if (k == 0) {
            io.DISPLAY("There are time deadlocks.", true);
            io.WRITESTRING("At least the states in the following intervals are time deadlocks:");
            io.WRITELN();
        }
        io.WRC(++k, 3);
        io.WRITE(':');
        io.WRITECARD(c.Min, 5);
        if (c.Max != c.Min) {
            io.WRITESTRING(" ..");
            io.WRITECARD(c.Max, 1);
        }
        io.WRITE(',');
        io.WRITELN();
    }
    if (!list.empty() && k == 0) io.DISPLAY("There are no time deadlocks.", true);
}

} // namespace

bool AutoComputeSZK(Engine& e, bool WrSZK, bool WrTD) {
    if (!e.TORVSTATE.hasGraph || !e.stateSpace || !e.stateSpace->couldSCCs) return false;
    StateSpace& S = *e.stateSpace;
    TorvGraf& g = Graf(e);
    ReadWrite& io = e.io;
    // The list belongs to this graph: releasing the graph releases it.
    S.hooks.ReleaseComponents = [](Engine& x) { ReturnSZK(x); };

    if (g.sccList.empty() && g.CompleteScc) {
        std::vector<scc> found;
        const SearchEnd end = Tarjan(e, S, found);
        // The list holds the most recently found component first.
        g.sccList.assign(std::make_move_iterator(found.rbegin()), std::make_move_iterator(found.rend()));
        switch (end) {
        case SearchEnd::NoMemory:
            io.SHOWSTRING("Sorry, not enough memory.", true);
            g.CompleteScc = false;
            break;
        case SearchEnd::Stopped:
            // A stopped search leaves components unfound; liveness decided on part of them could
            // claim too much, so the list counts as incomplete, as after a memory failure.
            io.SHOWSTRING("Stopped: not all terminal components were found.", true);
            g.CompleteScc = false;
            break;
        case SearchEnd::NotInSearchOrder:
            io.SHOWSTRING("The state numbers are not in search order.", true);
            g.CompleteScc = false;
            break;
        case SearchEnd::Complete: {
            io.SHOWSTRING("ready", true);
            // A graph reduced by stubborn sets keeps the dead states but not the paths back to the
            // initial state, so its shape says nothing about reversibility either way.
            const bool stub = S.builtWithStubborn;
            if (g.sccList.size() == 1 && g.sccList.front().Min == 1) {
                io.DISPLAY("The computed graph is strongly connected.", true);
                if (!stub) SetProp(e, prop::Reversible, 'Y');
            } else {
                io.DISPLAY("The computed graph is not strongly connected.", true);
                if (!stub) SetProp(e, prop::Reversible, 'N');
            }
            break;
        }
        }
    }
    if (!g.sccList.empty()) {
        if (g.CompleteScc) {
            if (WrSZK) {
                io.WRITESTRING("All terminal strongly connected components:");
                io.WRITELN();
                WriteSZK(io, g.sccList);
            }
            if (S.store.timed && WrTD) TimeDeadlocks(e, S.store, g.sccList);
        } else if (WrSZK) {
            io.WRITESTRING("Terminal strongly connected components found:");
            io.WRITELN();
            WriteSZK(io, g.sccList);
        }
    }
    g.hasSZKs = true;
    return true;
}

void ReturnSZK(Engine& e) {
    if (!e.graf) return;
    TorvGraf& g = *e.graf;
    g.sccList.clear();
    g.sccList.shrink_to_fit();
    g.CompleteScc = true;
    g.hasSZKs = false;
}

} // namespace torv
