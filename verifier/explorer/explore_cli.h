// The windowless use of the explorer: `quvo explore MODEL [options]`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "model/cli.h"

namespace quvo::explorer {

// The `explore` command for RunQuvo.
model::QuvoCommand ExploreCommand();

// Builds the model as `quvo build` does, generates its reachability graph with the options and runs the
// requested searches, paths and files. Exit codes as for `quvo build` (2 for a usage error).
int RunExplore(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
               std::ostream& out, std::ostream& err);

}  // namespace quvo::explorer
