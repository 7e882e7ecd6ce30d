#pragma once
// One analyzer engine: the net, its channels, options and everything the analyses build on the net.
// The standalone analyzer makes one; the desktop program makes one per in-process run.
#include <memory>

#include "engine/core/Options.h"
#include "engine/files/ReadWrite.h"
#include "engine/net/ArcTimes.h"
#include "engine/net/ColouredNet.h"
#include "engine/net/PetriNet.h"

namespace torv {

struct TorvProp;
struct TorvAnal;
struct CtlState;
struct StateSpace;
struct CtlCheckState;
class StubbornModule;
struct TorvGraf;
struct TorvSymm;

struct Engine {
    Engine(Terminal& term, Profile profile);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const Profile profile;
    Options opts;
    ReadWrite io;
    PETRINET PN;
    COLNET CPN;
    ArcTimes ArcTim;
    bool NetCarriesTimes = false;         // ArcTim came with the net (PNML), not from the ".tmd" file
    STATEREC TORVSTATE;
    std::unique_ptr<TorvProp> propSet;    // the net's properties (analyses/Properties.h)
    std::unique_ptr<TorvAnal> analSets;   // sets of the pre-analysis (analyses/PreAnalysis.h)
    std::unique_ptr<StateSpace> stateSpace; // firing rule, state store and graph (firing/StateSpace.h)
    std::unique_ptr<CtlState> ctl;        // the formula checker's state (logic/CtlTree.h)
    bool UseStubbornSets = false;         // the stubborn reduction is requested ("Stubborn")
    std::unique_ptr<StubbornModule> stubborn; // its net extension and step cache (firing/StubbornModule.h)
    std::unique_ptr<TorvGraf> graf;       // terminal components of the state graph (analyses/components/Components.h)
    std::unique_ptr<TorvSymm> symm;       // the net's symmetries (analyses/Symmetry.h)
    std::unique_ptr<CtlCheckState> ctlCheck; // the checker's graph built on the fly (logic/CtlCheck.h)

    // Releases the net and everything built on it.
    void ReleaseNet();
};

} // namespace torv
