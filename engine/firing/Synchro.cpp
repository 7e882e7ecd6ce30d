// Synchronisation sets: reading them (file or terminal), their consistency, and the in-process
// engine's test whether simultaneous steps matter at all.
#include <algorithm>
#include <set>

#include "engine/Engine.h"
#include "engine/firing/Firing.h"
#include "engine/files/SideFiles.h"

namespace torv {

namespace {

// Reads transition numbers typed at the terminal up to a line end; Escape (also: no keyboard) ends
// the entry as well. Kept local so that a missing keyboard can never keep it waiting.
std::vector<uint32_t> readNumbers(ReadWrite& io) {
    std::vector<uint32_t> out;
    uint64_t n = 0;
    bool inNumber = false;
    for (int guard = 0; guard < 4096; ++guard) {
        char ch;
        io.ReadB(ch);
        if (ch >= '0' && ch <= '9') {
            io.Write(ch);
            n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(ch - '0'), 0xFFFFFFFFull);
            inNumber = true;
            continue;
        }
        if (inNumber) out.push_back(static_cast<uint32_t>(n));
        n = 0;
        inNumber = false;
        if (ch == LF || ch == '\r' || ch == ESC) break;
        io.Write(ch == ',' ? ',' : ' ');
    }
    io.WriteLn();
    return out;
}

} // namespace

bool TorvFire::syncConsistent(const std::vector<Step>& sets, const char*& why) const {
    why = nullptr;
    if (sets.empty()) {
        why = "Synchro-list is empty";
        return false;
    }
    std::set<uint32_t> seenTrans, seenPlaces;
    for (const Step& s : sets) {
        if (s.size() < 2) return false;
        for (uint32_t t : s)
            if (t >= tr_.size() || !tr_[t].exists || tr_[t].forced) {
                why = "forced transition found";
                return false;
            }
    }
    for (const Step& s : sets) {
        std::set<uint32_t> places;
        for (uint32_t t : s) {
            if (!seenTrans.insert(t).second) {
                why = "intersecting sets found";
                return false;
            }
            for (const PreArc& a : pre(t)) places.insert(a.place);
        }
        for (uint32_t p : places)
            if (!seenPlaces.insert(p).second) {
                why = "conflict found";
                return false;
            }
    }
    return true;
}

bool TorvFire::readSynchro() {
    ReadWrite& io = e_.io;
    bool fromFile = true;
    for (;;) {
        std::vector<Step> sets;
        io.WriteText("Synchro-list ");
        SyncList list;
        const bool gotFile = fromFile && ReadSyncFile(e_, list);
        if (gotFile) {
            for (const TrListR& s : list) sets.push_back(s.Trs);
        } else {
            io.WriteLn();
            if (io.ACKN("All spontaneous transitions to be synchronized")) {
                sets.push_back(SpontStp);
            } else {
                std::set<uint32_t> used;
                do {
                    io.WriteText("Please, give transitions to be synchronized:");
                    io.WriteLn();
                    Step set;
                    for (uint32_t t : readNumbers(io)) {
                        if (t >= tr_.size() || !tr_[t].exists || tr_[t].forced) {
                            io.WriteCrd(t, 1);
                            io.WriteText(" is not spontaneous");
                            io.WriteLn();
                        } else if (used.count(t)) {
                            io.WriteCrd(t, 1);
                            io.WriteText(" is already included");
                            io.WriteLn();
                        } else {
                            used.insert(t);
                            set.insert(std::lower_bound(set.begin(), set.end(), t), t);
                        }
                    }
                    // Prepended like the sets of a file, so that a written file reads back alike.
                    if (set.size() >= 2) sets.insert(sets.begin(), std::move(set));
                } while (io.ACKN("Next synchro-set"));
                if (!sets.empty() && io.ACKN("Write a file")) {
                    SyncList out;
                    for (const Step& s : sets) out.push_back(TrListR{s});
                    WriteSyncFile(e_, out);
                }
            }
        }
        const char* why = nullptr;
        if (syncConsistent(sets, why)) {
            Sync = std::move(sets);
            return true;
        }
        if (why) io.DISPLAY(why, true);
        io.DISPLAY("Synchro-list is not consistent", true);
        // Asking again can only help when a user types a new list: a wrong file is not read again
        // (its automatic name would find it again), and an empty entry means nobody is there to
        // type one, so the firing rule goes on without synchronisation sets.
        if (gotFile) {
            fromFile = false;
            continue;
        }
        if (sets.empty()) return false;
    }
}

// ---------------------------------------------------------------- in-process additions

void TorvFire::inProcessChecks() {
    ReadWrite& io = e_.io;
    if (e_.opts.UseGreedyness) {
        size_t greedy = 0;
        for (uint32_t t : SpontStp) greedy += tr_[t].GRDY ? 1 : 0;
        if (greedy == 0 || greedy == SpontStp.size()) {
            io.DISPLAY("Greediness of transitions can be ignored.", true);
            INGRDY = false;
        }
    }
    if (e_.opts.PRIORS && !INPRIO) io.DISPLAY("Priorities of transitions can be ignored.", true);

    Insensitive = false;
    if (!timed_ && fmod_ != 'S' && !INPRIO && !e_.opts.UseSync && Sync.empty()) {
        if (!INGRDY && AllConditions.empty() && Forced.empty()) {
            Insensitive = true;
        } else if (fmod_ == 'D') {
            io.DISPLAY("Initializing diamond reduction...", false);
            Insensitive = !INGRDY && influenceGraphAcyclic();
            io.DISPLAY("done.", true);
        }
    }
    if (Insensitive) io.DISPLAY("The net is not sensitive to simultaneous execution of steps.", true);
}

bool TorvFire::influenceGraphAcyclic() const {
    const uint32_t nt = static_cast<uint32_t>(tr_.size());
    // The spontaneous sources of every transition: itself when spontaneous, and every spontaneous
    // transition whose signals reach it.
    std::vector<std::vector<uint32_t>> sources(nt);
    for (uint32_t s : SpontStp) {
        sources[s].push_back(s);
        for (uint32_t x : OutSig[s]) sources[x].push_back(s);
    }
    // Who takes tokens from a place, who puts tokens on it.
    std::vector<std::vector<uint32_t>> takers(MARK.size()), givers(MARK.size());
    for (uint32_t t = 0; t < nt; ++t) {
        if (!tr_[t].exists) continue;
        for (const PreArc& a : pre(t)) takers[a.place].push_back(t);
        for (const PlaceArc& a : post(t)) givers[a.place].push_back(t);
    }
    std::vector<std::set<uint32_t>> succ(nt);
    auto link = [&](uint32_t t, uint32_t u) {
        if (t == u) return;
        for (uint32_t a : sources[t])
            for (uint32_t b : sources[u])
                if (a != b) succ[a].insert(b);
    };
    for (uint32_t t = 0; t < nt; ++t) {
        if (!tr_[t].exists) continue;
        // A condition place of t is an input place of u.
        for (const PlaceArc& c : cond(t))
            for (uint32_t u : takers[c.place]) link(t, u);
        // A receiver v of t's signals reads or takes from a place that u fills.
        for (uint32_t v : OutSig[t]) {
            auto touch = [&](uint32_t place) {
                for (uint32_t u : givers[place])
                    if (v != t && v != u) link(t, u);
            };
            for (const PreArc& a : pre(v)) touch(a.place);
            for (const PlaceArc& c : cond(v)) touch(c.place);
        }
        if (tr_[t].forced) {
            // Two sources of the same forced transition influence each other.
            for (uint32_t a : sources[t])
                for (uint32_t b : sources[t])
                    if (a != b) succ[a].insert(b);
            // A forced transition u = t shares an input place with another transition.
            for (const PreArc& a : pre(t))
                for (uint32_t other : takers[a.place]) link(other, t);
        }
    }
    // Depth-first search for a cycle.
    std::vector<uint8_t> colour(nt, 0);
    for (uint32_t s : SpontStp) {
        if (colour[s]) continue;
        std::vector<std::pair<uint32_t, std::set<uint32_t>::const_iterator>> stack{{s, succ[s].begin()}};
        colour[s] = 1;
        while (!stack.empty()) {
            auto& [v, it] = stack.back();
            if (it == succ[v].end()) {
                colour[v] = 2;
                stack.pop_back();
                continue;
            }
            const uint32_t w = *it++;
            if (colour[w] == 1) return false;
            if (colour[w] == 0) {
                colour[w] = 1;
                stack.push_back({w, succ[w].begin()});
            }
        }
    }
    return true;
}

} // namespace torv
