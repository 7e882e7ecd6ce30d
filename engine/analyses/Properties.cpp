#include "engine/analyses/Properties.h"

#include <memory>

#include "engine/Engine.h"

namespace torv {

namespace {

struct Sentence {
    bool has;         // "The net has " instead of "The net is "
    const char* text;
};

// Indexed by property number; entries without text are never stated.
constexpr Sentence Sentences[LastProperty + 1] = {
    {false, nullptr},
    {false, "subconservative."},
    {false, "statically conflict-free."},
    {true, "spontaneous transitions without pre-place and pre-condition."},
    {true, "spontaneous transitions without post-place and signal arc."},
    {true, "places without pre-transition but with post-transition."},
    {true, "places without post-transition but with pre-transition."},
    {false, "covered by semipositive P-invariants."},
    {false, "covered by semipositive T-invariants."},
    {false, "bounded."},
    {false, "structurally bounded."},
    {false, "reversible (resetable)."},
    {true, "dead reachable states."},
    {true, "bad reachable states."},
    {true, nullptr}, // dead transitions: the text depends on the colouring
    {false, "dynamically conflict-free."},
    {false, "live."},
    {false, "live, if dead transitions are ignored."},
    {false, "live and bounded at the same state."},
    {false, "weakly live."},
    {false, "collectively live."},
    {false, nullptr},
    {false, "conservative."},
    {false, "marked."},
    {false, "marked with exactly one token."},
    {true, "nonempty clean trap."},
    {false, "covered by one minimal T-invariant."},
    {false, "safe."},
};

// Contradicting settlements are reported and settled anew, so in principle the rules could keep
// flipping each other; the rules are consistent and never do, but a bound keeps a bad caller from
// exhausting the stack.
constexpr uint32_t MaxDerivationDepth = 256;

bool Coloured(const Engine& e) { return e.opts.TOKTYP == 'C'; }

void Announce(Engine& e, uint32_t I, char X) {
    e.io.NotifyInfo.card = I;
    e.io.NotifyInfo.bool_ = X == 'Y';
    e.io.Notify(NotifyInfoType::setProp);
}

// Writes the sentence to the session report, then shows it on the console.
void WRITING(Engine& e, uint32_t I, char X) {
    const std::string s = PropSentence(e, I, X);
    if (s.empty()) return;
    e.io.WRITESTRING(s);
    e.io.WRITELN();
    e.io.WriteText(s);
    e.io.WriteLn();
}

void Conclusions(Engine& e, uint32_t I, char X);

} // namespace

TorvProp& Props(Engine& e) {
    if (!e.propSet) e.propSet = std::make_unique<TorvProp>();
    return *e.propSet;
}

char GetProp(const Engine& e, uint32_t i) {
    if (!e.propSet || i >= PropSize) return '?';
    return e.propSet->PROP[i];
}

void ResetProperties(Engine& e) {
    if (e.propSet) e.propSet->Reset();
}

std::string PropSentence(const Engine& e, uint32_t i, char x) {
    if (i == 0 || i > LastProperty || i == prop::PlainNet) return {};
    const Sentence& s = Sentences[i];
    std::string r = s.has ? "The net has " : "The net is ";
    if (i == prop::CleanTrap) r += x == 'Y' ? "no " : "a ";
    else if (x == 'N') r += s.has ? "no " : "not ";
    if (i == prop::DeadTransitions)
        r += Coloured(e) ? "dead transition colours at the initial marking." : "dead transitions at the initial marking.";
    else
        r += s.text;
    return r;
}

void SetProp(Engine& e, uint32_t I, char X) {
    if (I >= PropSize || (X != 'Y' && X != 'N')) return;
    TorvProp& p = Props(e);
    if (p.PROP[I] == X) return;
    Announce(e, I, X);
    if (p.PROP[I] == '?') {
        p.PROP[I] = X;
        WRITING(e, I, X);
        if (p.depth < MaxDerivationDepth) {
            ++p.depth;
            Conclusions(e, I, X);
            --p.depth;
        }
        return;
    }
    // A known value changes: in a timed net a new time assignment explains it, otherwise the
    // analyses contradict each other. Either way the new value wins.
    const char old = p.PROP[I];
    const bool timed = e.opts.TIMED;
    const std::string head = timed ? "Reset of property" : "Inconsistency: Reset of property";
    const std::string change = std::string(" ") + old + "->" + X;
    const std::string tail = timed ? " (maybe because time assignment has changed)." : ".";
    e.io.WRITESTRING(head);
    e.io.WRITECARD(I, 1);
    e.io.WRITESTRING(change + tail);
    e.io.WRITELN();
    e.io.WriteText(head + ReadWrite::CardText(I, 3) + change + tail);
    e.io.WriteLn();
    p.PROP[I] = '?';
    SetProp(e, I, X);
    if (p.depth < MaxDerivationDepth) {
        ++p.depth;
        Conclusions(e, I, X);
        --p.depth;
    }
}

namespace {

void Conclusions(Engine& e, uint32_t I, char X) {
    using namespace prop;
    auto P = [&](uint32_t i) { return GetProp(e, i); };
    const bool yes = X == 'Y';
    switch (I) {
    case Subconservative:
        if (yes) {
            SetProp(e, StructurallyBounded, 'Y');
            if (P(Conservative) == 'N') SetProp(e, Live, 'N');
            if (P(OneToken) == 'Y') SetProp(e, Safe, 'Y');
        }
        break;
    case StaticallyConflictFree:
        if (yes) SetProp(e, DynamicallyConflictFree, 'Y');
        break;
    case PInvariantCovered:
        if (yes) SetProp(e, StructurallyBounded, 'Y');
        break;
    case Bounded:
        if (yes) {
            if (P(Live) == 'Y') {
                SetProp(e, TInvariantCovered, 'Y');
                SetProp(e, LiveAndBounded, 'Y');
            }
        } else {
            SetProp(e, StructurallyBounded, 'N');
            SetProp(e, LiveAndBounded, 'N');
            SetProp(e, PInvariantCovered, 'N');
            SetProp(e, Safe, 'N');
        }
        break;
    case StructurallyBounded:
        if (yes) SetProp(e, Bounded, 'Y');
        break;
    case Reversible:
        if (yes) {
            SetProp(e, DeadStates, 'N');
            if (P(DeadTransitions) == 'N') {
                SetProp(e, Live, 'Y');
                SetProp(e, TInvariantCovered, 'Y');
            }
        }
        break;
    case DeadStates:
        if (yes) {
            SetProp(e, Live, 'N');
            SetProp(e, LiveAndBounded, 'N');
            SetProp(e, Reversible, 'N');
        }
        break;
    case DeadTransitions:
        if (yes) {
            SetProp(e, Live, 'N');
        } else {
            if (P(Reversible) == 'Y') SetProp(e, Live, 'Y');
            if (P(Live) == 'N') SetProp(e, LiveIgnoringDead, 'N');
        }
        break;
    case DynamicallyConflictFree:
        if (!yes) SetProp(e, StaticallyConflictFree, 'N');
        break;
    case Live:
        if (yes) {
            SetProp(e, DeadTransitions, 'N');
            SetProp(e, DeadStates, 'N');
            SetProp(e, LiveIgnoringDead, 'Y');
            if (Coloured(e)) {
                SetProp(e, WeaklyLive, 'Y');
                SetProp(e, CollectivelyLive, 'Y');
            }
            if (P(Bounded) == 'Y') {
                SetProp(e, LiveAndBounded, 'Y');
                SetProp(e, TInvariantCovered, 'Y');
            }
        } else {
            SetProp(e, LiveAndBounded, 'N');
            // The converses of "reversible without dead transitions is live": a net that is not
            // live is not reversible when no transition is dead at the start, and has a dead
            // transition when it is reversible.
            if (P(DeadTransitions) == 'N') SetProp(e, Reversible, 'N');
            if (P(Reversible) == 'Y') SetProp(e, DeadTransitions, 'Y');
        }
        break;
    case LiveIgnoringDead:
        if (yes) {
            if (P(DeadTransitions) == 'N') SetProp(e, Live, 'Y');
        } else {
            SetProp(e, Live, 'N');
        }
        break;
    case LiveAndBounded:
        if (yes) {
            SetProp(e, Live, 'Y');
            SetProp(e, Bounded, 'Y');
        }
        break;
    case Conservative:
        if (yes) {
            SetProp(e, Subconservative, 'Y');
            SetProp(e, Bounded, 'Y');
            if (P(OneToken) == 'Y') SetProp(e, Safe, 'Y');
        }
        break;
    case Safe:
        if (yes) SetProp(e, Bounded, 'Y');
        break;
    default:
        break;
    }

    // The in-process engine knows that liveness and boundedness together give "live and bounded at
    // the same state", and uses the converse.
    if (e.profile != Profile::InProcess) return;
    if (I == Bounded && yes && P(LiveAndBounded) == 'N') SetProp(e, Live, 'N');
    if (I == Live && yes && P(LiveAndBounded) == 'N') SetProp(e, Bounded, 'N');
    if (I == LiveAndBounded && !yes) {
        if (P(Bounded) == 'Y') SetProp(e, Live, 'N');
        if (P(Live) == 'Y') SetProp(e, Bounded, 'N');
    }
}

} // namespace

} // namespace torv
