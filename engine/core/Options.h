#pragma once
// The option set of one engine: the options that steer the analyses and the ones that are only kept
// as fields of the option file.
#include <cstdint>
#include <string>

namespace torv {

// Where an engine runs: the standalone analyzer or inside the desktop program. Behaviour that differs
// between the two (messages, extra rules and commands) asks the profile.
enum class Profile { Standalone, InProcess };

struct Options {
    char TOKTYP = 'B';   // 'B' black tokens, 'C' coloured
    char FMOD = 'N';     // 'S' single steps, 'N' maximal steps, 'D' maximal steps reduced w.r.t. diamonds
    char format = 'T';   // invariant matrices: 'Z' writes zeros as blanks
    bool TIMED = false;
    bool PRIORS = false;
    bool UseGreedyness = false;
    bool UseSync = false;
    bool MXF = false;
    uint32_t MXD = 4294901760u; // 65536 * 65535: no depth restriction
    bool TNA = false, TCL = false, PNA = false, PCL = false;
    bool SymRed = false;
    bool StubRed = false;
    bool IgnoreOptsFile = false;
    bool IgnoreCmdFile = false;
    bool AutoPntFile = false;
    // Threads of the state-graph generation: 0 for one per processor core; ThreadsGiven when the
    // user named a number (a generation that cannot use them then says so). Kept by SetDefaults.
    uint32_t Threads = 0;
    bool ThreadsGiven = false;

    // Kept only as defaults and fields of the option file.
    bool AXF = true, TAB = true, EVAL = false;
    uint32_t STAT = 0, TOKS = 1;
    bool PRINT = true, SEPF = false, TOMA = false, BDST = false, PrSt = false, REACH = false, WrSt = false;
    bool WrCs = true, WrTr = false, WrGr = true, Finkel = false;
    bool Tarjan = true, OGR = true, CCFL = true, CLL = false, CANCLL = false;
    bool REVT = true, LIVT = true, SLiv = true, NOTALL = true;
    bool PMICT = false, PMACT = false, PMIV = false, PMAV = false, PBST = false, PLST = false;
    bool NOTONLY = true, PLINV = true, TRINV = false, subinvariants = false, surinvariants = false;
    bool coveredstreichen = false, matrixzeigen = true, interaktiv = true;

    // Sets every option that has a default to it; the three Ignore/Auto switches keep their values.
    void SetDefaults();

    // The 45 flags of the option file, in their field order.
    static constexpr int FlagCount = 45;
    bool* FlagField(int index);

    // The net option summary that the in-process engine writes at the start of every run; lineLength
    // is the channel layer's output line length. With allRules the priorities line is always there
    // (the standalone analyzer's report states every rule in force) and a line names the reductions.
    std::string NetOptionSummary(uint32_t lineLength, bool allRules = false) const;
    // "none", "symmetric", "stubborn" or "symmetric, stubborn".
    std::string ReductionsText() const;
};

} // namespace torv
