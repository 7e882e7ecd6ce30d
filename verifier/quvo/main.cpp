// quvo: the desktop program's windowless entry (`quvo build MODEL`, `quvo explore MODEL`, `quvo --help`).
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/pnml/Pnml.h"
#include "explorer/explore_cli.h"
#include "model/cli.h"
#ifdef QUVO_WITH_VIEWS
#include "views/pathexport.h"
#endif

namespace {
// The sysmod folder installed with the program: beside the executable, one level up, or the source tree's.
std::string InstalledSysmod(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::path(argv0);
  for (const fs::path& p : {exe.parent_path() / "sysmod", exe.parent_path().parent_path() / "share/quvo/sysmod"})
    if (fs::is_directory(p, ec)) return p.string();
  return QUVO_SOURCE_SYSMOD;
}

std::vector<quvo::explorer::PathFileExport> PathExports() {
#ifdef QUVO_WITH_VIEWS
  return quvo::views::PathFileExports();
#else
  return {};
#endif
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code ec;
  std::string start = std::filesystem::current_path(ec).string();
  if (ec) {
    std::cerr << "quvo: cannot determine the current folder\n";
    return 1;
  }
  return quvo::model::RunQuvo(args, start, InstalledSysmod(argv[0]), std::cout, std::cerr,
                               {quvo::explorer::ExploreCommand(PathExports())}, torv::ExportPnml);
}
