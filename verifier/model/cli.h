// The windowless use of the desktop program: `quvo build MODEL` (logic here so that tests call it).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quvo::model {

// Exit codes of `quvo`.
enum class CliExit : int { Built = 0, NotBuilt = 1, Usage = 2 };

// Runs Load and Build of `model` with `startFolder` as the start folder (options at the defaults of the
// options dialog), prints every status message in order on `out`, then the lines of the "Errors" page
// (errors, then warnings); messages that end a command go to `err`. Returns 0 when built, else 1.
int RunBuild(const std::string& model, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err);

// The whole command line (arguments after the program name).
int RunQuvo(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err);

extern const char* const kQuvoHelp;

}  // namespace quvo::model
