#include "engine/Engine.h"

#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/analyses/components/Components.h"
#include "engine/analyses/Symmetry.h"
#include "engine/logic/CtlCheck.h"
#include "engine/logic/CtlTree.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/StubbornModule.h"

namespace torv {

Engine::Engine(Terminal& term, Profile p) : profile(p), io(term, p) {}

Engine::~Engine() = default;

void Engine::ReleaseNet() {
    stateSpace.reset(); // the graph and the firing rule are built on the net
    ctlCheck.reset();
    stubborn.reset();   // so is the stubborn module's net extension; the request stays
    graf.reset();       // and the components on the graph
    symm.reset();       // so are the symmetries
    ArcTim.ClearArcTim();
    NetCarriesTimes = false;
    CPN.INITCPN();
    PN.INITPN();
    TORVSTATE = STATEREC{};
    ResetProperties(*this);
    if (analSets) analSets->Clear();
}

} // namespace torv
