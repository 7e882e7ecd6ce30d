/*
 * Implements the firing rule over a flat copy of the net. INITFIRE builds that copy with freeze,
 * splits transitions into spontaneous and forced, settles priorities and conflict classes, reads
 * arc intervals and clock stop times when timed, and loads and saves the initial state. The
 * current state is held in MARK, Clock and CondBag by place number. LoadFromNodes and
 * LoadIntoNodes copy it to and from the net's nodes, and SetIniState and ResetIniState save and
 * restore the initial state. Concession tests, waits and FireStep all read only the flat arrays.
 * FireStep refuses any count beyond 32 bits before it changes the marking, and RELEASEFIRE undoes
 * INITFIRE and puts the initial state back.
 */
#include "engine/firing/Firing.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/Engine.h"
#include "engine/core/FatalError.h"
#include "engine/files/SetWriters.h"
#include "engine/firing/StepTree.h"
#include "engine/firing/Tables.h"
#include "engine/files/SideFiles.h"

namespace torv {

TorvFire::TorvFire(Engine& e, StepTree& tree) : e_(e), tree_(tree) {}

// ---------------------------------------------------------------- the flat net

void TorvFire::freeze() {
    const PETRINET& pn = e_.PN;
    places_.clear();
    pn.forEachPlace([&](const NDREC* p) { places_.push_back(p->NR); });
    // Arrays get MaxPlaceNr + 1 entries so a place number indexes them directly; numbers that
    // belong to no place simply keep 0.
    const size_t np = static_cast<size_t>(pn.MaxPlaceNr()) + 1;
    MARK.assign(np, 0);
    Clock.assign(np, 0);
    CondBag.assign(np, 0);
    stamp_.assign(np, 0);
    stampNow_ = 0;
    after_.assign(np, 0);
    tr_.assign(static_cast<size_t>(pn.MaxTransNr()) + 1, TrInfo{});
    pre_.clear();
    post_.clear();
    cond_.clear();
    sig_.clear();
    pn.forEachTrans([&](const NDREC* t) {
        TrInfo& ti = tr_[t->NR];
        ti.exists = true;
        ti.PRIO = t->PRIO;
        ti.KONJ = t->KONJ;
        ti.GRDY = t->GRDY;
        ti.forced = !t->SIG.empty();
        // Each transition's arcs occupy the half-open range [pre0, pre1) of pre_, and pre(t)
        // returns it as a span; eft and lft stay NotSet until readArcTimes fills them.
        ti.pre0 = static_cast<uint32_t>(pre_.size());
        for (const BagEntry& a : t->PRED) pre_.push_back(PreArc{a.PL, a.MLT, NotSet, NotSet});
        ti.pre1 = static_cast<uint32_t>(pre_.size());
        ti.post0 = static_cast<uint32_t>(post_.size());
        for (const BagEntry& a : t->SUCC) post_.push_back(PlaceArc{a.PL, a.MLT});
        ti.post1 = static_cast<uint32_t>(post_.size());
        ti.cond0 = static_cast<uint32_t>(cond_.size());
        for (const BagEntry& a : t->COND) cond_.push_back(PlaceArc{a.PL, a.MLT});
        ti.cond1 = static_cast<uint32_t>(cond_.size());
        ti.sig0 = static_cast<uint32_t>(sig_.size());
        for (uint32_t s : t->SIG) sig_.push_back(s);
        ti.sig1 = static_cast<uint32_t>(sig_.size());
    });
    readers_.clear(); // built on first use, once the spontaneous transitions are known
    effect_.assign(tr_.size(), Effect{});
    // A scratch array of net changes per place; each entry is put back to 0 after use, so it
    // serves every transition without being reassigned.
    std::vector<int64_t> delta(np, 0);
    for (uint32_t t = 0; t < tr_.size(); ++t) {
        if (!tr_[t].exists) continue;
        for (const PreArc& a : pre(t)) delta[a.place] -= a.mult;
        for (const PlaceArc& a : post(t)) delta[a.place] += a.mult;
        Effect& eff = effect_[t];
        // Example: inputs (3, mult 2), outputs (3, 1) and (5, 1) give delta[3] = -1 and delta[5] =
        // +1; the list (3,0),(3,0),(5,0) sorts and dedupes to (3,-1),(5,+1). A place whose inputs
        // and outputs cancel ends with 0 and is erased.
        for (const PreArc& a : pre(t)) eff.emplace_back(a.place, 0);
        for (const PlaceArc& a : post(t)) eff.emplace_back(a.place, 0);
        std::sort(eff.begin(), eff.end());
        eff.erase(std::unique(eff.begin(), eff.end()), eff.end());
        for (auto& [p, d] : eff) {
            d = delta[p];
            delta[p] = 0;
        }
        std::erase_if(eff, [](const auto& x) { return x.second == 0; });
    }
}

void TorvFire::readArcTimes() {
    for (uint32_t t = 0; t < tr_.size(); ++t) {
        if (!tr_[t].exists) continue;
        // Copies each input arc's interval, looked up by place and transition, into the flat net.
        for (uint32_t k = tr_[t].pre0; k < tr_[t].pre1; ++k) e_.ArcTim.GetTime(pre_[k].place, t, pre_[k].eft, pre_[k].lft);
    }
}

void TorvFire::LoadFromNodes() {
    std::fill(MARK.begin(), MARK.end(), 0);
    std::fill(Clock.begin(), Clock.end(), 0);
    e_.PN.forEachPlace([&](const NDREC* p) {
        MARK[p->NR] = p->MARK;
        // A clock is kept only in timed mode and only on a marked place; every other clock starts
        // at 0.
        Clock[p->NR] = timed_ && p->MARK > 0 ? p->Clock : 0;
    });
    SetConditions();
}

void TorvFire::LoadIntoNodes() const {
    e_.PN.forEachPlace([&](NDREC* p) {
        // Places whose number lies outside the arrays are left as they are.
        if (p->NR < MARK.size()) {
            p->MARK = MARK[p->NR];
            if (timed_) p->Clock = Clock[p->NR];
        }
    });
}

void TorvFire::SetConditions() {
    // Without condition places CondBag is never read, because NDCONC skips its condition test too.
    if (!hasConditions_) return;
    AllConditions.forEach([&](uint32_t p) {
        // Conditions are tested against this copy and not against MARK. STEPCONC lowers MARK while
        // it tests a step, so a condition still sees the state's own marking and not tokens that
        // earlier transitions of the step took.
        if (p < CondBag.size()) CondBag[p] = MARK[p];
    });
}

void TorvFire::SetIniState() {
    // Running out of memory is reported, the output is closed, and it ends as a FatalError.
    try {
        const size_t np = static_cast<size_t>(e_.PN.MaxPlaceNr()) + 1;
        MA1.assign(np, 0);
        if (e_.opts.TIMED) INITIM.assign(np, 0);
        e_.PN.forEachPlace([&](NDREC* p) {
            p->MA1 = p->MARK;
            MA1[p->NR] = p->MARK;
            // Initial clocks are saved only in timed mode, and 0 is saved for unmarked places.
            if (e_.opts.TIMED) INITIM[p->NR] = p->MARK > 0 ? p->Clock : 0;
        });
    } catch (const std::bad_alloc&) {
        e_.io.WriteText("No space");
        e_.io.WriteLn();
        e_.io.CloseAll();
        throw FatalError("No space");
    }
}

void TorvFire::ResetIniState() {
    if (MA1.empty()) return;
    e_.PN.forEachPlace([&](NDREC* p) {
        if (p->NR >= MA1.size()) return;
        p->MARK = MA1[p->NR];
        if (!INITIM.empty()) p->Clock = INITIM[p->NR];
    });
    // Once firing is set up, the arrays are reloaded as well, so the current state becomes the
    // initial one.
    if (Initialized) LoadFromNodes();
}

// ---------------------------------------------------------------- initialisation

bool TorvFire::INITFIRE() {
    // Calling it again while initialised keeps the mode and options captured the first time.
    if (Initialized) return true;
    ReadWrite& io = e_.io;
    NotDone = false;
    timed_ = e_.opts.TIMED;
    fmod_ = e_.opts.FMOD;
    INPRIO = INGRDY = SyncMax = Insensitive = false;
    SpontStp.clear();
    CLEARSET(Forced);
    CLEARSET(AllConditions);
    Sync.clear();
    PRPART.clear();
    IniDel = 0;

    // An empty result means the signal closure could not be built for lack of memory.
    auto closure = SigTransitiv(e_.PN);
    if (!closure) {
        io.DISPLAY("No space for firing.", true);
        NotDone = true;
        return false;
    }
    OutSig = std::move(*closure);
    // Everything below reads tr_, so the flat net must exist first.
    freeze();

    bool circuitWarned = false;
    e_.PN.forEachTrans([&](const NDREC* t) {
        for (const BagEntry& c : t->COND) INEXCL(AllConditions, c.PL, true);
        if (t->SIG.empty()) {
            SpontStp.push_back(t->NR);
            if (e_.opts.UseGreedyness && t->GRDY) INGRDY = true;
        } else {
            INEXCL(Forced, t->NR, true);
            // A transition inside its own signal closure lies on a signal circuit; the warning is
            // shown only once.
            if (!circuitWarned && StepEl(t->NR, OutSig[t->NR])) {
                io.DISPLAY("Warning: There is a signal circuit!", true);
                circuitWarned = true;
            }
        }
    });
    // Without a spontaneous transition no step can ever fire, so setup is undone.
    if (SpontStp.empty()) {
        io.DISPLAY(" No spontaneous transition found!", true);
        NotDone = true;
        RELEASEFIRE();
        return false;
    }
    hasConditions_ = !AllConditions.empty();

    // Priorities count only when the spontaneous transitions differ in them; forced transitions
    // always fire with their senders, so their priorities are dropped.
    if (e_.opts.PRIORS && !e_.opts.UseGreedyness) {
        // Example: spontaneous priorities 1, 1, 2 set INPRIO; with all of them equal it stays
        // false.
        for (uint32_t t : SpontStp)
            if (tr_[t].PRIO != tr_[SpontStp.front()].PRIO) INPRIO = true;
        if (INPRIO) {
            PTREC reset;
            e_.PN.forEachTrans([&](NDREC* t) {
                // Both the node and the flat copy are set to 0 so they agree.
                if (!t->SIG.empty() && t->PRIO != 0) {
                    t->PRIO = 0;
                    tr_[t->NR].PRIO = 0;
                    INEXCL(reset, t->NR, true);
                }
            });
            if (!reset.empty()) {
                io.DISPLAY("Priorities of forced transitions will be ignored (set to 0):", false);
                WRCOLSET(e_, false, e_.opts.TNA, e_.opts.TCL, 0, 3, reset);
                io.WRITELN();
                if (!io.OUTONTTY) {
                    // The list goes to the terminal as well when the output is a file.
                    std::string list;
                    // Each number is followed by a comma.
                    reset.forEach([&](uint32_t t) { list += ReadWrite::CardText(t, 3) + ","; });
                    io.WriteLn();
                    io.WriteText("     " + list);
                    io.WriteLn();
                }
            }
        }
    }

    conflictClasses();

    if (timed_) {
        // A net read with its intervals keeps them; otherwise they come from the net's ".tmd" file.
        if (!e_.NetCarriesTimes) {
            // Intervals are first initialised from the net and then read; a failed read undoes
            // setup.
            e_.ArcTim.InitArcTim(e_.PN);
            if (!ReadTimes(e_)) {
                NotDone = true;
                RELEASEFIRE();
                return false;
            }
        }
        // ClockStopTime needs the interval records, and StateDelay below needs the arc intervals.
        readArcTimes();
        ClockStopTime();
    }
    // Loading the state needs timed_ and the flat arrays, and saving the initial state needs the
    // loaded marking, so the order matters.
    LoadFromNodes();
    SetIniState();
    if (timed_) IniDel = StateDelay();
    Initialized = true;

    if (e_.opts.UseSync) {
        readSynchro();
        // SyncMax holds when the first synchronisation set is exactly the list of spontaneous
        // transitions.
        SyncMax = !Sync.empty() && Sync.front() == SpontStp;
    }
    if (e_.profile == Profile::InProcess) inProcessChecks();
    return true;
}

void TorvFire::RELEASEFIRE() {
    // This runs while Initialized is still true, so the arrays are reloaded together with the
    // nodes.
    ResetIniState();
    Initialized = false;
    INPRIO = INGRDY = SyncMax = Insensitive = false;
    SpontStp.clear();
    CLEARSET(Forced);
    CLEARSET(AllConditions);
    OutSig.clear();
    PRPART.clear();
    Sync.clear();
    CST.clear();
    hasConditions_ = false;
}

void TorvFire::conflictClasses() {
    // Transitions that share an input place fall into one class; classes are ordered by their
    // smallest transition, as merging every class with every later one that meets it leaves them.
    const uint32_t nt = static_cast<uint32_t>(tr_.size());
    // Union-find over transition numbers, where each class is represented by its root.
    std::vector<uint32_t> parent(nt);
    for (uint32_t t = 0; t < nt; ++t) parent[t] = t;
    auto find = [&](uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    // Records the first transition that takes from each place; every later taker is merged with
    // it.
    std::vector<uint32_t> firstUser(MARK.size(), NotSet);
    for (uint32_t t = 0; t < nt; ++t) {
        if (!tr_[t].exists) continue;
        for (const PreArc& a : pre(t)) {
            if (firstUser[a.place] == NotSet) {
                firstUser[a.place] = t;
            } else {
                const uint32_t x = find(firstUser[a.place]), y = find(t);
                // The smaller root always wins, so each root is the smallest transition of its
                // class. Example: t1 takes p1, t2 takes p2 and t3 takes both, so t3 joins t1 and
                // then t2, all under root 1.
                if (x != y) parent[std::max(x, y)] = std::min(x, y);
            }
        }
    }
    std::vector<uint32_t> classOf(nt, NotSet);
    // Scanning in ascending order numbers the classes by their smallest transition and keeps each
    // TRA ascending. A transition without inputs forms a class of its own.
    for (uint32_t t = 0; t < nt; ++t) {
        if (!tr_[t].exists) continue;
        const uint32_t r = find(t);
        if (classOf[r] == NotSet) {
            classOf[r] = static_cast<uint32_t>(PRPART.size());
            PRPART.emplace_back();
        }
        CLREC& c = PRPART[classOf[r]];
        c.TRA.push_back(t);
        for (const PreArc& a : pre(t)) c.PLA.push_back(a.place);
    }
    // PLA collects the input places of the class, sorted and without repeats.
    for (CLREC& c : PRPART) {
        std::sort(c.PLA.begin(), c.PLA.end());
        c.PLA.erase(std::unique(c.PLA.begin(), c.PLA.end()), c.PLA.end());
    }
}

void TorvFire::ClockStopTime() {
    CST.assign(MARK.size(), 0);
    std::vector<std::pair<uint32_t, uint32_t>> cols;
    for (uint32_t p : places_) {
        uint32_t cst = 0;
        if (const auto* recs = e_.ArcTim.records(p))
            for (const IntRec& r : *recs) cst = std::max(cst, r.lft != NotSet ? r.lft + 1 : r.eft);
        CST[p] = cst;
        cols.emplace_back(p, cst);
    }
    e_.io.WRITESTRING("Clock stop times");
    e_.io.WRITELN();
    WriteTwoRowTable(e_.io, " PL:", "CST", cols);
}

// ---------------------------------------------------------------- concession, time, firing

bool TorvFire::NDCONC(uint32_t t, bool withTime, uint32_t d) const {
    for (const PreArc& a : pre(t))
        if (MARK[a.place] < a.mult) return false;
    // The clock is widened to 64 bits before adding d so the sum cannot wrap. Example: clock 3, d
    // 2 and interval [4,6] pass; d 4 gives 7 > 6 and is refused.
    if (withTime && timed_) {
        for (const PreArc& a : pre(t)) {
            // An arc without an interval never lets its transition fire.
            if (a.eft == NotSet) return false;
            const uint64_t c = static_cast<uint64_t>(Clock[a.place]) + d;
            if (c < a.eft || (a.lft != NotSet && c > a.lft)) return false;
        }
    }
    if (hasConditions_)
        for (const PlaceArc& c : cond(t))
            if (CondBag[c.place] < c.mult) return false;
    return true;
}

bool TorvFire::STEPCONC(std::span<const uint32_t> step) {
    // Take the tokens of each transition in turn and put them all back afterwards.
    size_t done = 0;
    bool ok = true;
    // Tokens are taken transition by transition, so transitions sharing a place need the sum.
    // Example: 3 tokens and two takers of 2 each: the first passes and leaves 1, and the second
    // fails.
    for (; done < step.size(); ++done) {
        const uint32_t t = step[done];
        if (!NDCONC(t, false, 0)) {
            ok = false;
            break;
        }
        for (const PreArc& a : pre(t)) MARK[a.place] -= a.mult;
    }
    // Only the tokens of the transitions that passed were taken, so exactly those are returned and
    // MARK ends unchanged.
    for (size_t k = 0; k < done; ++k)
        for (const PreArc& a : pre(step[k])) MARK[a.place] += a.mult;
    return ok;
}

void TorvFire::PreFire(std::span<const uint32_t> step) {
    // No concession test is made here; the caller must know that the step has concession.
    for (uint32_t t : step)
        for (const PreArc& a : pre(t)) MARK[a.place] -= a.mult;
}

uint32_t TorvFire::Wait(uint32_t t) const {
    uint64_t w = 0;
    for (const PreArc& a : pre(t)) {
        if (a.eft == NotSet) return NotSet;
        // Raises w to the largest eft minus clock over the inputs. Example: clocks 1 and 4 with
        // efts 3 and 2 give w = 2; lfts 5 and 6 then hold because 3 ≤ 5 and 6 ≤ 6.
        if (Clock[a.place] + w <= a.eft) w = a.eft - Clock[a.place];
    }
    for (const PreArc& a : pre(t))
        if (a.lft != NotSet && Clock[a.place] + w > a.lft) return NotSet;
    return static_cast<uint32_t>(w);
}

uint32_t TorvFire::StateDelay() const {
    uint32_t d = NotSet;
    // The least wait among spontaneous transitions whose tokens suffice; it stays NotSet when none
    // qualifies.
    for (uint32_t t : SpontStp)
        if (NDCONC(t, false, 0)) d = std::min(d, Wait(t));
    return d;
}

void TorvFire::checkCountRange(std::span<const uint32_t> step) {
    // Counts are taken and added modulo 2^32 below; only a count after the whole step beyond the
    // range would be wrong (the step has concession, so none goes below 0).
    for (uint32_t t : step)
        for (const auto& [p, d] : effect_[t]) after_[p] = MARK[p];
    for (uint32_t t : step)
        for (const auto& [p, d] : effect_[t]) after_[p] += d;
    for (uint32_t t : step)
        for (const auto& [p, d] : effect_[t])
            if (after_[p] > static_cast<int64_t>(UINT32_MAX)) overflowAt(p);
}

void TorvFire::UndoStep(uint32_t stepNr) {
    for (uint32_t t : tree_.Step(stepNr))
        for (const auto& [p, d] : effect_[t]) MARK[p] -= static_cast<uint32_t>(d);
    SetConditions();
}

void TorvFire::overflowAt(uint32_t p) {
    // A quiet copy throws without writing anything.
    if (!quiet_)
        e_.io.DISPLAY("Token overflow: place " + std::to_string(p) + " would hold more than 4294967295 tokens.", true);
    throw TokenOverflow();
}

void TorvFire::FireStep(std::span<const uint32_t> step, uint32_t delay) {
    if (!timed_) {
        // Without clocks only the effect counts: each changed place once, counts modulo 2^32 (a
        // step with concession takes no count below 0; one beyond the range is refused first).
        if (step.size() == 1) {
            const Effect& eff = effect_[step[0]];
            for (const auto& [p, d] : eff)
                if (d > 0 && MARK[p] > UINT32_MAX - static_cast<uint64_t>(d)) overflowAt(p);
            for (const auto& [p, d] : eff) MARK[p] += static_cast<uint32_t>(d);
        } else {
            checkCountRange(step);
            for (uint32_t t : step)
                for (const auto& [p, d] : effect_[t]) MARK[p] += static_cast<uint32_t>(d);
        }
        SetConditions();
        return;
    }
    checkCountRange(step);
    // Raising the stamp marks a new step without clearing stamp_; when it wraps to 0, the array is
    // cleared, because 0 would match places never touched.
    if (++stampNow_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        stampNow_ = 1;
    }
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
        const uint32_t t = *it;
        // Every input and output place is stamped even where the effect cancels, as on a
        // self-loop, so its clock is reset.
        for (const PreArc& a : pre(t)) {
            MARK[a.place] -= a.mult;
            stamp_[a.place] = stampNow_;
        }
        for (const PlaceArc& a : post(t)) {
            MARK[a.place] += a.mult;
            stamp_[a.place] = stampNow_;
        }
    }
    SetConditions();
    if (timed_) {
        // A place that is empty or touched by the step restarts at 0; any other place advances by
        // the delay up to its stop time. Example: clock 5, delay 4 and CST 7 give 7.
        for (uint32_t p : places_) {
            if (MARK[p] == 0 || stamp_[p] == stampNow_) Clock[p] = 0;
            else Clock[p] = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(Clock[p]) + delay, CST[p]));
        }
    }
}

void TorvFire::StepFire(uint32_t stepNr, uint32_t delay) { FireStep(tree_.Step(stepNr), delay); }

uint32_t TorvFire::GetSyncSetNrForTrs(uint32_t t) const {
    for (size_t i = 0; i < Sync.size(); ++i)
        if (std::binary_search(Sync[i].begin(), Sync[i].end(), t)) return static_cast<uint32_t>(i + 1);
    return 0;
}

} // namespace torv
