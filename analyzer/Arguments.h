#pragma once
// The program arguments of the analyzer.
#include <string>
#include <vector>

namespace torv {

struct Engine;

struct ArgumentEffects {
    bool noWindow = false; // "-nowindow": run without the status window
    bool help = false;     // "-help" was given: the program ends after the summary
    bool version = false;  // "--version" or "-version": the program shows its version and ends
    std::vector<std::string> ignored; // arguments that matched no keyword (and are not the net name)
};

// The lines that "-help" shows after the option summary: every option with its meaning, the commands.
extern const char* const HelpDetails[];

// Takes args[1..] in order; each is matched against the keyword table in its order.
ArgumentEffects GetOptionsFromArguments(Engine& e, const std::vector<std::string>& args);

// Start-up of the option module: defaults or the option file, then the program arguments.
ArgumentEffects InitOptions(Engine& e, const std::vector<std::string>& args);

extern const char* const OptionSummary[13];

} // namespace torv
