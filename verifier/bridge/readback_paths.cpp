// Reading the witness and counterexample paths of a session report into a fresh graph store. A line with
// "Path:" starts a proof block and a fresh store (so only the last path remains); inside a block every
// line with an "s" is a path line "sN ==[d:]{step}==> sM ..." and an empty line ends the block.
#include <algorithm>
#include <new>
#include <unordered_map>

#include "bridge/readback.h"
#include "bridge/readback_detail.h"

namespace quvo::bridge {

using explorer::TStateInfo;

namespace {

using namespace detail;

bool Contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

class PathReader {
public:
    PathReader(explorer::TEvolution& gen, int storeNumber, bool timed)
        : gen_(gen), number_(storeNumber == 2 ? 2 : 1), timed_(timed) {}

    // The active store is replaced by a fresh one that holds only the initial state.
    void Fresh() {
        if (!gen_.HeadS) gen_.SetHeadState();
        builder_.reset();
        explorer::TStateList& store = gen_.NewStore(number_);
        gen_.Init(timed_);
        store.Incomplete = true;  // a path, not the graph
        builder_ = std::make_unique<StoreBuilder>(gen_, store);
        byNumber_.clear();
        entered_.clear();
        byNumber_[1] = store.Head;
        analyzer_.assign(1, 1);
    }

    StoreBuilder& Builder() { return *builder_; }
    const std::vector<std::uint32_t>& AnalyzerNumbers() const { return analyzer_; }

    // The time at which the path entered s (0 for a state that no read step enters).
    std::uint64_t EnteredAt(const TStateInfo* s) const {
        auto it = entered_.find(s);
        return it == entered_.end() ? 0 : it->second;
    }

    // State n of the analyzer: the existing one, or a new one with the delay.
    TStateInfo* StateNamed(std::uint32_t n, std::uint32_t delay, bool& existed) {
        auto it = byNumber_.find(n);
        existed = it != byNumber_.end();
        if (existed) return it->second;
        TStateInfo* s = builder_->NewState(delay);
        byNumber_[n] = s;
        analyzer_.push_back(n);
        return s;
    }

    // AddStateTransWitns: one path line.
    void PathLine(std::string_view line) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() != 's') throw ReadFault{Quote(line) + " is not a path line (no state)"};
        std::size_t eq = line.find("==");
        // "sN" alone, or "sN <==> selfloop ...": a single-state proof or a state whose infinite
        // continuation is its self-loop; the state is added alone (no arc).
        const bool alone = eq == std::string_view::npos || (eq > 0 && line[eq - 1] == '<');
        std::string_view head = line.substr(1, alone && eq != std::string_view::npos ? eq - 2 : eq - 1);
        const std::uint32_t n = ParseNumber(TrimBlanks(head), "state number");
        if (n == 0) throw ReadFault{"state 0 in a path; states are numbered from 1"};
        bool existed = false;
        if (alone) {
            TStateInfo* s = StateNamed(n, 0, existed);
            builder_->Store().Current = s;
            return;
        }
        std::string_view rest = line.substr(eq + 2);
        // The time in front of the step is when it fires, counted from the start of the path. The store's
        // delay of a state is the time spent in its predecessor before the step into it: the difference
        // to the time at which the path entered the source.
        std::uint64_t time = 0;
        if (!rest.empty() && rest.front() != '{') {
            std::size_t colon = rest.find(':');
            if (colon != std::string_view::npos) time = ParseNumber(TrimBlanks(rest.substr(0, colon)), "time");
        }
        TStateInfo* s = StateNamed(n, 0, existed);  // an existing state keeps its delay and its arcs
        builder_->Store().Current = s;
        const std::uint64_t entered = EnteredAt(s);
        if (time < entered)
            throw ReadFault{"the step fires at time " + std::to_string(time) + ", before the path entered s" +
                            std::to_string(n) + " (at " + std::to_string(entered) + ")"};
        std::size_t to = rest.find("==>");
        if (to == std::string_view::npos) return;
        std::string_view after = rest.substr(to + 3);
        if (!after.empty() && after.front() == ' ') after.remove_prefix(1);
        if (after.empty() || after.front() != 's') return;
        // The target's number, then possibly a mark: " <== loop" (the loop re-enters here), " ==> loop"
        // (the step closes the loop) or "sM<==> selfloop" (M's infinite continuation is its self-loop,
        // added as M alone, as above). The step leads to M in every case.
        std::string_view target = after.substr(1);
        const std::size_t digits = target.find_first_not_of("0123456789");
        if (digits == 0) return;  // no number after the "s": no arc
        const std::uint32_t m = ParseNumber(target.substr(0, digits), "target state number");
        if (m == 0) throw ReadFault{"the arc leads to state 0; states are numbered from 1"};
        std::string_view stepRest;
        auto step = builder_->ParseStep(rest.substr(0, to), stepRest);
        bool targetExisted = false;
        TStateInfo* d = StateNamed(m, static_cast<std::uint32_t>(std::min<std::uint64_t>(time - entered, 0xFFFFFFFFu)),
                                   targetExisted);
        if (!targetExisted) entered_[d] = time;
        // A line read twice adds its arc once.
        if (s->Links)
            for (const auto& a : *s->Links)
                if (a->Dest == d && a->TrList.Equiv(step)) return;
        auto* arc = builder_->AddArc(s, std::move(step));
        arc->Dest = d;
        arc->DestNum = static_cast<std::int32_t>(d->ID);
    }

private:
    explorer::TEvolution& gen_;
    int number_;
    bool timed_;
    std::unique_ptr<StoreBuilder> builder_;
    std::unordered_map<std::uint32_t, TStateInfo*> byNumber_;  // the analyzer's state numbers
    std::vector<std::uint32_t> analyzer_;
    std::unordered_map<const TStateInfo*, std::uint64_t> entered_;
};

ReadBackResult ReadPaths(explorer::TEvolution& gen, int storeNumber, bool timed, LineSource& src,
                         const std::string& name, const StatusLine& status) {
    ReadBackResult r;
    PathReader reader(gen, storeNumber, timed);
    std::string line;
    bool tooLong = false, inBlock = false;
    std::uint64_t pathLines = 0;
    try {
        reader.Fresh();
        while (src.Next(line, tooLong)) {
            if (status) status(line);
            if (tooLong) {
                // A long line elsewhere in the report does not matter; in a proof it cannot be a path line.
                if (inBlock || Contains(line, "Path:"))
                    throw ReadFault{"the line is longer than " + std::to_string(kMaxReadBackLine) +
                                    " characters; it is not a path line"};
                continue;
            }
            if (Contains(line, "Path:")) {
                reader.Fresh();
                inBlock = true;
            } else if (inBlock) {
                if (TrimBlanks(line).size() <= 1) {
                    inBlock = false;
                } else if (Contains(line, "s")) {
                    reader.PathLine(line);
                    ++pathLines;
                }
            }
        }
        if (src.Failed()) throw ReadFault{"the file could not be read to its end"};
        r.Complete = true;
    } catch (const ReadFault& f) {
        r.Error = FaultText(name, src.Number(), f.What);
    } catch (const std::bad_alloc&) {
        r.Error = FaultText(name, src.Number(), "memory exhausted; the path read so far is kept");
    }
    explorer::TStateList* store = gen.RG;
    if (pathLines > 0 && store) {
        // ConnectSparse: every arc was connected to its target when it was read; Desc lists them.
        for (auto& s : store->States) s->SetDesc();
        try {
            reader.Builder().AssignMarkings(r);
            r.PathRead = true;
            r.LastState = store->Count();
            r.AnalyzerNumbers = reader.AnalyzerNumbers();
        } catch (const std::bad_alloc&) {
            if (r.Error.empty()) r.Error = name + ": memory exhausted while the markings were assigned";
            r.Complete = false;
        }
    } else if (store) {
        r.States = store->Count();
        r.Arcs = static_cast<std::uint32_t>(store->Arcs.size());
    }
    if (status) status(kPathStoreBuilt);
    return r;
}

}  // namespace

ReadBackResult ReadWitnessPaths(explorer::TEvolution& gen, int storeNumber, bool timed, const std::string& file,
                                const StatusLine& status) {
    return ReadFromFile(file, [&](LineSource& src) { return ReadPaths(gen, storeNumber, timed, src, file, status); });
}

ReadBackResult ReadWitnessText(explorer::TEvolution& gen, int storeNumber, bool timed, std::string_view text,
                               const std::string& name, const StatusLine& status) {
    LineSource src(text);
    return ReadPaths(gen, storeNumber, timed, src, name, status);
}

}  // namespace quvo::bridge
