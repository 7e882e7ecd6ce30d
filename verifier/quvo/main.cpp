// quvo: the desktop program's windowless entry (`quvo build MODEL`, `quvo explore MODEL`, `quvo check MODEL`,
// `quvo --help`).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "bridge/check_cli.h"
#include "engine/pnml/Pnml.h"
#include "explorer/explore_cli.h"
#include "model/cli.h"
#include "version/Version.h"
#ifdef QUVO_WITH_WINDOW
#include "ui/quvoapp.h"
#endif
#ifdef QUVO_WITH_VIEWS
#include "views/pathexport.h"
#endif

namespace {
// The system modules shipped with the program, found from where the executable is: an installed quvo
// (PREFIX/bin/quvo) has them in PREFIX/share/quvo/sysmod; one in a build folder finds the source
// tree's sysmod/ the same way, through the marker file the build writes beside it. No folder of the
// machine that built it is compiled in.
std::string InstalledSysmod(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(fs::path(argv0), ec);
  const fs::path bin = exe.parent_path();
  for (const fs::path& p : {bin / "sysmod", bin.parent_path() / "share/quvo/sysmod"})
    if (fs::is_directory(p, ec)) return p.string();
  // A build tree inside the source tree (build-asan/verifier/quvo/quvo): the source tree's sysmod/ a
  // few folders up; a build tree elsewhere: the folder the build wrote into quvo-source-sysmod.
  fs::path up = bin;
  for (int i = 0; i < 4 && up.has_parent_path() && up != up.parent_path(); ++i) {
    up = up.parent_path();
    if (fs::is_regular_file(up / "sysmod" / "serv_ve.xml", ec)) return (up / "sysmod").string();
  }
  std::ifstream marker(bin / "quvo-source-sysmod");
  std::string folder;
  if (marker && std::getline(marker, folder) && fs::is_directory(folder, ec)) return folder;
  return (bin.parent_path() / "share/quvo/sysmod").string();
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
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << torv::VersionLine("quvo") << "\n";
    return 0;
  }
  std::error_code ec;
  std::string start = std::filesystem::current_path(ec).string();
  if (ec) {
    std::cerr << "quvo: cannot determine the current folder\n";
    return 1;
  }
  // No command, or only a model file: the main window.
  std::vector<quvo::model::QuvoCommand> extra{quvo::explorer::ExploreCommand(PathExports()),
                                              quvo::bridge::CheckCommand()};
  bool windowed = args.empty() || (args.size() == 1 && !args[0].empty() && args[0][0] != '-' &&
                                    args[0] != "build" && args[0] != "check");
  for (const auto& c : extra)
    if (!args.empty() && args[0] == c.name) windowed = false;
  if (windowed) {
#ifdef QUVO_WITH_WINDOW
    if (!quvo::ui::DisplayAvailable()) {
      std::cerr << "quvo: no display available for the main window (use quvo build, explore or check)\n";
      return 2;
    }
    std::string model = args.empty() ? std::string() : std::filesystem::absolute(args[0], ec).string();
    return quvo::ui::RunQuvoWindow(argc, argv, start, InstalledSysmod(argv[0]), model);
#else
    std::cerr << "quvo: this build has no main window (use quvo build, explore or check)\n";
    return 2;
#endif
  }
  return quvo::model::RunQuvo(args, start, InstalledSysmod(argv[0]), std::cout, std::cerr,
                               extra, torv::ExportPnml);
}
