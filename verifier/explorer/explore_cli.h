// The windowless use of the explorer: `quvo explore MODEL [options]`.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "explorer/lists.h"
#include "model/cli.h"

namespace quvo::model {
class NameMap;
class Project;
}

namespace quvo::explorer {

class TStateInfo;
class TStateList;

// The marked places of a state by name, numbers in brackets: "plant.tank.full [p5], controller.idle [p7]",
// a count above 1 after "="; "nothing marked" for an empty marking.
std::string MarkingText(const TStateInfo& s, const model::NameMap& names);

// A file of the path that a library above the explorer writes (the views' waveform and pictures):
// `Option FILE` after --path or --load-path. Write raises std::exception with the reason.
struct PathFileExport {
  std::string Option;
  std::string Help;
  std::function<void(const TStateList& store, const SmallListLong& path, const model::Project& project,
                     const std::string& file)>
      Write;
};

// The `explore` command for RunQuvo, with the path files the program adds.
model::QuvoCommand ExploreCommand(std::vector<PathFileExport> exports = {});

// Builds the model as `quvo build` does, generates its reachability graph with the options and runs the
// requested searches, paths and files. Exit codes as for `quvo build` (2 for a usage error).
int RunExplore(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
               std::ostream& out, std::ostream& err, const std::vector<PathFileExport>& exports = {});

}  // namespace quvo::explorer
