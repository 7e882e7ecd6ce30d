#pragma once
// The property set of the loaded net: 27 yes/no facts, each unknown ('?') until an analysis settles
// it. Every analysis reports its findings through SetProp, which states the fact as a sentence,
// announces it to the front end and derives the facts that follow from it.
#include <cstdint>
#include <string>

namespace torv {

struct Engine;

// Numbers of the properties, for the analyses that settle them: SetProp(e, prop::Bounded, 'Y').
namespace prop {
constexpr uint32_t PreAnalysisState = 0;    // '?' not run, 'C' static conflicts found, '+' statically conflict-free
constexpr uint32_t Subconservative = 1;
constexpr uint32_t StaticallyConflictFree = 2;
constexpr uint32_t SourceTransitions = 3;   // spontaneous transitions without pre-place and pre-condition
constexpr uint32_t SinkTransitions = 4;     // spontaneous transitions without post-place and signal arc
constexpr uint32_t SourcePlaces = 5;        // places without pre-transition but with post-transition
constexpr uint32_t SinkPlaces = 6;          // places without post-transition but with pre-transition
constexpr uint32_t PInvariantCovered = 7;
constexpr uint32_t TInvariantCovered = 8;
constexpr uint32_t Bounded = 9;
constexpr uint32_t StructurallyBounded = 10;
constexpr uint32_t Reversible = 11;
constexpr uint32_t DeadStates = 12;
constexpr uint32_t BadStates = 13;
constexpr uint32_t DeadTransitions = 14;
constexpr uint32_t DynamicallyConflictFree = 15;
constexpr uint32_t Live = 16;
constexpr uint32_t LiveIgnoringDead = 17;
constexpr uint32_t LiveAndBounded = 18;
constexpr uint32_t WeaklyLive = 19;
constexpr uint32_t CollectivelyLive = 20;
constexpr uint32_t PlainNet = 21;           // internal: not timed, no signal arcs, no priorities; never stated
constexpr uint32_t Conservative = 22;
constexpr uint32_t Marked = 23;
constexpr uint32_t OneToken = 24;
constexpr uint32_t CleanTrap = 25;
constexpr uint32_t OneTInvariant = 26;
constexpr uint32_t Safe = 27;
} // namespace prop

constexpr uint32_t PropSize = 48;    // indices 0..47; 28..47 hold no property
constexpr uint32_t LastProperty = 27;

struct TorvProp {
    char PROP[PropSize];
    uint32_t depth = 0; // nesting of derivations under way
    TorvProp() { Reset(); }
    void Reset() { for (char& c : PROP) c = '?'; }
};

// The engine's property set, created on first use.
TorvProp& Props(Engine& e);
// The value of property i: '?', 'Y' or 'N' ('?' before anything was settled).
char GetProp(const Engine& e, uint32_t i);

// Settles property I to X ('Y' or 'N'): nothing when it already has that value; otherwise announces
// it (setProp notification), states its sentence in the session report and on the console and
// applies the derivation rules. A known value that changes is reported as a reset and then settled
// anew; a contradicting settlement is never refused.
void SetProp(Engine& e, uint32_t I, char X);

// The sentence of property i with value x, without line end; empty for the numbers without one
// (0, 21 and 28..47).
std::string PropSentence(const Engine& e, uint32_t i, char x);

// Forgets everything known about the net: all properties and the pre-analysis state become '?'.
// Called when the net is released, so that every net read gets a fresh pre-analysis.
void ResetProperties(Engine& e);

} // namespace torv
