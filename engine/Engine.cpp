#include "engine/Engine.h"

#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/logic/CtlTree.h"
#include "engine/firing/StateSpace.h"

namespace torv {

Engine::Engine(Terminal& term, Profile p) : profile(p), io(term, p) {}

Engine::~Engine() = default;

void Engine::ReleaseNet() {
    stateSpace.reset(); // the graph and the firing rule are built on the net
    ArcTim.ClearArcTim();
    CPN.INITCPN();
    PN.INITPN();
    TORVSTATE = STATEREC{};
    ResetProperties(*this);
    if (analSets) analSets->Clear();
}

} // namespace torv
