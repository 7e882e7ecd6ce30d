#pragma once
// Stubborn-set reduction of the state graph. In every state the full step list is replaced by the
// enabled steps of one collection of steps that is closed under "can raise a place that blocks a
// step", "can lower a place that a left-out forced transition needs" and "does not commute with an
// enabled step"; only those are fired. Defined for single steps of untimed nets without priorities,
// greediness or synchronisation sets; the in-process engine also allows the maximal-step modes with a
// coarser construction (StubbornApprox.cpp).
#include <cstdint>

namespace torv {

struct Engine;
struct StateSpace;

// Node numbers the module's tables take (0 .. 12500); larger nets are refused.
constexpr uint32_t MaxStubNodeNr = 12500;

// TRUE when the reduction can be used with the current options and net: firing mode "S" (in-process
// also "N" and "D"), untimed, no priorities, no greediness, no synchronisation sets, and no node
// number above MaxStubNodeNr.
bool StubbornSetsPossible(Engine &e);

// The "Stubborn" / "ReleaseStubborn" switch: sets the stubborn reduction option and UseStubbornSets
// together and makes sure the firing rule asks the module; switching off also frees the module's data.
void SetStubbornRequest(Engine &e, bool on);

// Builds the net extension, the state tables and the step cache; on any failure the reduction stays
// off (StubbornInitialized FALSE).
void InitStubborn(Engine &e);

// Frees all tables, caches and free lists; the next request builds them again.
void ReleaseStubborn(Engine &e);

// Installs the module into a state space: the firing rule's StubbornFireList hook (which also asks
// whether to continue without the reduction when it gives up) and the generator's release hook.
void AttachStubborn(Engine &e, StateSpace &S);

} // namespace torv
