/*
 * Option defaults, the flag table of the option file and the net option summary text. SetDefaults
 * restores defaults by assigning a fresh Options, FlagField maps an option-file field index to its
 * flag, and NetOptionSummary builds its report from the current fields, using ReductionsText for
 * the reductions line.
 */
#include "engine/core/Options.h"

namespace torv {

void Options::SetDefaults() {
    // The fresh Options would reset these five fields too, so they are saved first and put back
    // after the assignment.
    const bool ignoreOpts = IgnoreOptsFile, ignoreCmd = IgnoreCmdFile, autoPnt = AutoPntFile;
    const uint32_t threads = Threads;
    const bool threadsGiven = ThreadsGiven;
    *this = Options{};
    Threads = threads;
    ThreadsGiven = threadsGiven;
    IgnoreOptsFile = ignoreOpts;
    IgnoreCmdFile = ignoreCmd;
    AutoPntFile = autoPnt;
}

bool* Options::FlagField(int index) {
    // The table's 45 entries must follow the option file's field order and stay equal in number to
    // FlagCount.
    bool* fields[FlagCount] = {&TIMED, &MXF,   &AXF,     &TNA,    &TCL,    &PNA,  &PCL,   &TAB,    &EVAL,
                               &PRINT, &SEPF,  &TOMA,    &BDST,   &PrSt,   &REACH, &WrSt, &WrCs,   &WrTr,
                               &WrGr,  &PRIORS, &Tarjan, &OGR,    &CCFL,   &CLL,  &CANCLL, &REVT,  &LIVT,
                               &SLiv,  &NOTALL, &PMICT,  &PMACT,  &PMIV,   &PMAV, &PBST,  &PLST,   &NOTONLY,
                               &PLINV, &TRINV, &subinvariants, &surinvariants, &coveredstreichen,
                               &matrixzeigen, &interaktiv, &UseGreedyness, &UseSync};
    // An index below 0 or from 45 on yields nullptr.
    return index >= 0 && index < FlagCount ? fields[index] : nullptr;
}

std::string Options::ReductionsText() const {
    if (SymRed && StubRed) return "symmetric, stubborn";
    if (SymRed) return "symmetric";
    if (StubRed) return "stubborn";
    return "none";
}

std::string Options::NetOptionSummary(uint32_t lineLength, bool allRules) const {
    const bool synchros = FMOD == 'N' && UseSync;
    std::string s = "Current net options are:\n";
    s += std::string("    token  type: ") + (TOKTYP == 'B' ? "black" : "coloured") + "\n";
    s += std::string("    time option: ") + (TIMED ? "arc timed" : "no times") + "\n";
    s += "    firing rule: ";
    // A timed net is always described with maximal steps, whatever FMOD says.
    if (TIMED || FMOD == 'N')
        s += "arbitrary maximal steps";
    else if (FMOD == 'D')
        s += "arbitrary maximal steps w.r.t. diamonds";
    else
        s += "maximal single spontaneous transition steps";
    s += "\n";
    auto used = [](bool b) { return b ? "to be used" : "not to be used"; };
    s += std::string("    synchros   : ") + used(synchros) + "\n";
    s += std::string("    greediness : ") + used(UseGreedyness) + "\n";
    if (allRules) // priorities give way to greediness in the firing rule
        s += std::string("    priorities : ") + used(PRIORS && !UseGreedyness) + "\n";
    else if (!synchros && !UseGreedyness)
        s += std::string("    priorities : ") + used(PRIORS) + "\n";
    s += "    reductions : " + ReductionsText() + "\n";
    s += "    line length: " + std::to_string(lineLength) + "\n\n";
    return s;
}

} // namespace torv
