// The windowless use of the engine bridge: `quvo check MODEL [options]`.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "bridge/zorik.h"
#include "model/cli.h"

namespace quvo::bridge {

// One run of `quvo check` and what it left.
struct CheckRun {
  enum class Kind { CheckWithZorik, CheckAll, GenerateGraph, ReadGraph, CallTorv };
  Kind What = Kind::CheckWithZorik;
  std::string Formula;                  // "Check with Zorik" and "Call TORV": the formula as given
  RunOutcome Outcome;                   // in-process runs: lines, per-formula results, files
  bool PathRead = false;                // a witness or counterexample path was read back
  std::vector<std::uint32_t> PathStates;  // its states (the analyzer's numbers), in path order
  std::vector<std::string> PathSteps;     // PathSteps[i]: the step from PathStates[i] to PathStates[i + 1]
  int ChildExit = -1;                   // "Call TORV": the analyzer's exit code
  bool Failed = false;                  // the run could not be made or did not end normally
};

struct CheckReport {
  std::vector<CheckRun> Runs;
};

// The `check` command for RunQuvo.
model::QuvoCommand CheckCommand();

// Builds MODEL as `quvo build` does and runs the requested engine runs one after the other. With a
// report, every run is recorded there. Exit codes as for `quvo build` (2 for a usage error).
int RunCheck(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err, CheckReport* report = nullptr);

}  // namespace quvo::bridge
