#include "engine/Engine.h"

namespace torv {

Engine::Engine(Terminal& term, Profile p) : profile(p), io(term, p) {}

Engine::~Engine() = default;

void Engine::ReleaseNet() {
    ArcTim.ClearArcTim();
    CPN.INITCPN();
    PN.INITPN();
    TORVSTATE = STATEREC{};
}

} // namespace torv
