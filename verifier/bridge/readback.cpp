// Reading the arcs file of a state graph into the graph store: a state line starts a state (in number
// order, 1 first), each arc line adds an arc of the current state with its step and target number;
// then the arcs are connected and the markings assigned from the initial state.
#include <new>

#include "bridge/readback.h"
#include "bridge/readback_detail.h"

namespace quvo::bridge {

using explorer::SmallListLong;
using explorer::TStateInfo;

namespace {

using namespace detail;

bool Contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

class ArcsReader {
public:
    ArcsReader(explorer::TEvolution& gen, explorer::TStateList& store) : b_(gen, store), store_(store) {}

    // AddNewState: "State nr." and the number; in timed mode "Delay =" and the delay further on. The
    // whole line is read: with numbers of six digits and more a timed state line passes 80 characters,
    // and a delay cut there would be a different delay.
    void AddNewState(std::string_view line) {
        std::size_t dot = line.find('.');
        if (dot == std::string_view::npos) throw ReadFault{"the state line has no state number"};
        std::string_view rest = line.substr(dot + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::size_t blank = rest.find(' ');
        const std::uint32_t n = ParseNumber(rest.substr(0, blank), "state number");
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
        std::uint32_t delay = 0;
        if (std::size_t eq = rest.find('='); eq != std::string_view::npos) {
            std::string_view d = TrimBlanks(rest.substr(eq + 1));
            delay = ParseNumber(d.substr(0, d.find(' ')), "delay");
        }
        const std::uint32_t expected = current_ ? current_->ID + 1 : 1;
        if (n != expected)
            throw ReadFault{"state " + std::to_string(n) + " where state " + std::to_string(expected) +
                            " was expected (states come in number order, 1 first)"};
        // The engine's delay is the time spent in this state before its steps fire; the store's TimeInc
        // is the time spent in the predecessor before the step into a state. The delay is kept here and
        // goes to the states this one's arcs reach (SetArrivalDelays).
        TStateInfo* s = n == 1 ? store_.Head : b_.NewState(0);
        s->TimeInc = 0;
        delays_.push_back(delay);
        store_.MarkExpanded(s);
        current_ = s;
        store_.Current = s;
    }

    // AddAnArcToState: the step between "{" and "}", then "s" and the target number or "not computed".
    void AddAnArcToState(std::string_view line) {
        if (!current_) throw ReadFault{"an arc before the first state line"};
        std::string_view rest;
        auto step = b_.ParseStep(line, rest);
        std::uint32_t target = 0;  // none
        if (!Contains(rest, "not computed")) {
            std::size_t s = rest.find('s');
            if (s == std::string_view::npos) throw ReadFault{"the arc has no target state"};
            target = ParseNumber(TrimBlanks(rest.substr(s + 1)), "target state number");
            if (target == 0) throw ReadFault{"the arc leads to state 0; states are numbered from 1"};
        } else {
            incomplete_ = true;
        }
        // The pending entry first: an arc that is not in the list would never be connected.
        pending_.push_back(target);
        try {
            b_.AddArc(current_, std::move(step));
        } catch (...) {
            pending_.pop_back();
            throw;
        }
    }

    // The pending targets become the current state's Desc (at the next state line and at the end).
    void TakePending() {
        if (current_ && !pending_.empty()) {
            SmallListLong d(static_cast<std::uint32_t>(pending_.size()));
            for (std::uint32_t t : pending_) d.Add(t);
            current_->Desc = std::move(d);
        }
        pending_.clear();
    }

    void Line(std::string_view line) {
        if (Contains(line, "State")) {
            TakePending();
            AddNewState(line);
        } else if (!line.empty() && !Contains(line, "dead state") && Contains(line, "=>")) {
            AddAnArcToState(line);
        } else if (Contains(line, "no outgoing arcs found") || Contains(line, "bad state")) {
            // A state the analyzer did not expand (the graph was cut): the store is not the whole graph.
            incomplete_ = true;
        }
    }

    // Connect: the i-th arc of every state leads to the state numbered by the i-th entry of its Desc, or
    // nowhere when the entry is none or beyond the states read. Desc then lists the targets that exist.
    void Connect() {
        const std::uint32_t count = store_.Count();
        for (auto& s : store_.States) {
            if (!s->Links) {
                s->Desc.Init();
                continue;
            }
            for (std::size_t i = 0; i < s->Links->size(); ++i) {
                auto& arc = (*s->Links)[i];
                std::uint32_t t = i < s->Desc.Count ? s->Desc[i] : 0;
                arc->Dest = t >= 1 && t <= count ? store_.State(t) : nullptr;
                arc->DestNum = arc->Dest ? static_cast<std::int32_t>(t) : 0;
                if (!arc->Dest) incomplete_ = true;
            }
            s->SetDesc();
        }
    }

    // TimeInc of every state := the delay of the state whose step first reaches it, in the order in which
    // the markings are assigned (from the initial state, arcs in order, depth first), so that the clocks
    // computed along that arc and the delay shown with the state belong together. The initial state's is 0.
    void SetArrivalDelays() {
        const std::uint32_t count = store_.Count();
        if (count == 0) return;
        std::vector<bool> reached(count + 1, false);
        store_.Head->TimeInc = 0;
        reached[store_.Head->ID] = true;
        explorer::DepthFirst(*store_.Head, [&](TStateInfo& v, auto& arc) {
            TStateInfo* d = arc.Dest;
            if (d->ID == 0 || d->ID > count || reached[d->ID]) return false;
            reached[d->ID] = true;
            d->TimeInc = v.ID >= 1 && v.ID <= delays_.size() ? delays_[v.ID - 1] : 0;
            return true;
        });
    }

    StoreBuilder& Builder() { return b_; }
    bool Incomplete() const { return incomplete_; }

private:
    StoreBuilder b_;
    explorer::TStateList& store_;
    TStateInfo* current_ = nullptr;
    std::vector<std::uint32_t> pending_;
    std::vector<std::uint32_t> delays_;  // the engine's delay of state n at [n - 1]
    bool incomplete_ = false;
};

ReadBackResult ReadArcs(explorer::TEvolution& gen, explorer::TStateList& store, LineSource& src,
                        const std::string& name, const StatusLine& status) {
    ReadBackResult r;
    if (store.Count() != 1 || !store.Arcs.empty() || !store.Head || gen.RG != &store) {
        r.Error = name + ": the graph store to read into is not a fresh store of the model";
        return r;
    }
    ArcsReader reader(gen, store);
    std::string line;
    bool tooLong = false;
    try {
        while (src.Next(line, tooLong)) {
            if (status) status(line);
            if (tooLong)
                throw ReadFault{"the line is longer than " + std::to_string(kMaxReadBackLine) +
                                " characters; this is not an arcs file"};
            reader.Line(line);
        }
        if (src.Failed()) throw ReadFault{"the file could not be read to its end"};
        r.Complete = true;
    } catch (const ReadFault& f) {
        r.Error = FaultText(name, src.Number(), f.What);
    } catch (const std::bad_alloc&) {
        r.Error = FaultText(name, src.Number(), "memory exhausted; the graph read so far is kept");
    }
    reader.TakePending();
    reader.Connect();
    try {
        reader.SetArrivalDelays();
    } catch (const std::bad_alloc&) {
        if (r.Error.empty()) r.Error = name + ": memory exhausted while the delays were assigned";
        r.Complete = false;
    }
    try {
        reader.Builder().AssignMarkings(r);
    } catch (const std::bad_alloc&) {
        if (r.Error.empty()) r.Error = name + ": memory exhausted while the markings were assigned";
        r.Complete = false;
    }
    store.Incomplete = !r.Complete || reader.Incomplete();
    if (status) status(kMarkingAssigned);
    return r;
}

}  // namespace

ReadBackResult ReadArcsFile(explorer::TEvolution& gen, explorer::TStateList& store, const std::string& file,
                            const StatusLine& status) {
    return ReadFromFile(file, [&](LineSource& src) { return ReadArcs(gen, store, src, file, status); });
}

ReadBackResult ReadArcsText(explorer::TEvolution& gen, explorer::TStateList& store, std::string_view text,
                            const std::string& name, const StatusLine& status) {
    LineSource src(text);
    return ReadArcs(gen, store, src, name, status);
}

}  // namespace quvo::bridge
