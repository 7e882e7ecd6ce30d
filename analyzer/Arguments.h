#pragma once
// The program arguments of the analyzer.
#include <string>
#include <vector>

namespace torv {

struct Engine;

struct ArgumentEffects {
    bool noWindow = false; // "-nowindow": run without the status window
};

// Takes args[1..] in order; each is matched against the keyword table in its order.
ArgumentEffects GetOptionsFromArguments(Engine& e, const std::vector<std::string>& args);

// Start-up of the option module: defaults or the option file, then the program arguments.
ArgumentEffects InitOptions(Engine& e, const std::vector<std::string>& args);

extern const char* const OptionSummary[13];

} // namespace torv
