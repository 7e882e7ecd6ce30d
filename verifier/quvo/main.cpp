// quvo: the desktop program's windowless entry (`quvo build MODEL`, `quvo explore MODEL`, `quvo --help`).
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/pnml/Pnml.h"
#include "explorer/explore_cli.h"
#include "model/cli.h"
#ifdef QUVO_WITH_WINDOW
#include "ui/quvoapp.h"
#endif
#ifdef QUVO_WITH_VIEWS
#include "views/pathexport.h"
#endif

namespace {
// The sysmod folder installed with the program: beside the executable, one level up, or the source tree's.
std::string InstalledSysmod(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // On Linux, /proc/self/exe resolves to the running executable; argv[0] is used only when that
  // fails.
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::path(argv0);
  // Candidates are tried in order: a sysmod folder beside the executable, then share/quvo/sysmod
  // one level up.
  for (const fs::path& p : {exe.parent_path() / "sysmod", exe.parent_path().parent_path() / "share/quvo/sysmod"})
    if (fs::is_directory(p, ec)) return p.string();
  // The compile-time source-tree path is the last resort and is returned without checking that it
  // exists.
  return QUVO_SOURCE_SYSMOD;
}

// Without views, the explore command is given no path-file exports.
std::vector<quvo::explorer::PathFileExport> PathExports() {
#ifdef QUVO_WITH_VIEWS
  return quvo::views::PathFileExports();
#else
  return {};
#endif
}
}  // namespace

int main(int argc, char** argv) {
  // args excludes the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code ec;
  std::string start = std::filesystem::current_path(ec).string();
  if (ec) {
    std::cerr << "quvo: cannot determine the current folder\n";
    return 1;
  }
  // No command, or only a model file: the main window.
  std::vector<quvo::model::QuvoCommand> extra{quvo::explorer::ExploreCommand(PathExports())};
  // "quvo model.xml" opens the window; "quvo build", "quvo check" and anything starting with '-'
  // do not.
  bool windowed = args.empty() || (args.size() == 1 && !args[0].empty() && args[0][0] != '-' &&
                                    args[0] != "build" && args[0] != "check");
  // A single argument that names one of the extra commands, such as explore, also goes to the
  // command-line path.
  for (const auto& c : extra)
    if (!args.empty() && args[0] == c.name) windowed = false;
  if (windowed) {
#ifdef QUVO_WITH_WINDOW
    if (!quvo::ui::DisplayAvailable()) {
      std::cerr << "quvo: no display available for the main window (use quvo build, explore or check)\n";
      return 2;
    }
    // The model path is made absolute against the start folder before the window opens it.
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
