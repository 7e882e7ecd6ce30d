#include "engine/Engine.h"

#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"

namespace torv {

Engine::Engine(Terminal& term, Profile p) : profile(p), io(term, p) {}

Engine::~Engine() = default;

void Engine::ReleaseNet() {
    ArcTim.ClearArcTim();
    CPN.INITCPN();
    PN.INITPN();
    TORVSTATE = STATEREC{};
    ResetProperties(*this);
    if (analSets) analSets->Clear();
}

} // namespace torv
