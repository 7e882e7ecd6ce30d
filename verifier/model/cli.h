// The windowless use of the desktop program: `quvo build MODEL` (logic here so that tests call it).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/view.h"

namespace quvo::model {

// Exit codes of `quvo`.
enum class CliExit : int { Built = 0, NotBuilt = 1, Usage = 2 };

// Writes the flat net of a built model, from its analyzer files (the net file and the arc-time file),
// as a PNML document; FALSE with the reason. The program supplies it, as it links the analyzer engine.
using PnmlExport = std::function<bool(const std::string& pntFile, const std::string& tmdFile,
                                      const std::string& pnmlFile, std::string& reason)>;

// Runs Load and Build of `model` with `startFolder` as the start folder (options at the defaults of the
// options dialog), prints every status message in order on `out`, then the lines of the "Errors" page
// (errors, then warnings); messages that end a command go to `err`. With a `pnmlFile`, the built net
// is also written there as PNML. Returns 0 when built (and written), else 1.
int RunBuild(const std::string& model, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err, const std::string& pnmlFile = {},
             const PnmlExport& exportPnml = {});

// A command that another library adds to `quvo` (the explorer's `explore`): its name, its usage line,
// its paragraph of the help text, and its body (given the arguments after the name).
struct QuvoCommand {
  std::string name;
  std::string usage;
  std::string help;
  std::function<int(const std::vector<std::string>& args, const std::string& startFolder,
                    const std::string& installedSysmod, std::ostream& out, std::ostream& err)>
      run;
};

// The whole command line (arguments after the program name), with the commands other libraries add.
int RunQuvo(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err, const std::vector<QuvoCommand>& extra = {},
            const PnmlExport& exportPnml = {});

// The help text with the added commands.
std::string QuvoHelp(const std::vector<QuvoCommand>& extra = {});

extern const char* const kQuvoHelp;

class Project;

// The view of a windowless command: status messages as lines on `out`; the "Errors" page kept.
class CliModelView : public ModelView {
 public:
  explicit CliModelView(std::ostream& out) : out_(out) {}
  void Status(std::string_view m) override;
  void ShowErrors(const EList& errors, const EList& warnings) override;
  const std::vector<std::string>& Lines() const { return lines_; }
  // The folders of the search path, named under a "File with model not found" error.
  void SetSearchedFolders(std::string folders) { searched_ = std::move(folders); }

 private:
  std::ostream& out_;
  std::vector<std::string> lines_;
  std::string searched_;
};

// Load and Build of `model` as `quvo build` does them (the project's context must have `view` as its
// view); messages that end a command go to `err`, the "Errors" page is left to the caller. TRUE when built.
bool CliLoadAndBuild(Project& project, const std::string& model, std::ostream& err);

}  // namespace quvo::model
