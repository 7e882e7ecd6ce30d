#include "model/cli.h"

#include <ostream>

#include "model/project.h"

namespace quvo::model {

const char* const kQuvoHelp =
    "Usage: quvo build MODEL\n"
    "       quvo --help\n"
    "\n"
    "Windowless use of the NCES desktop program.\n"
    "\n"
    "  build MODEL   Loads the module file MODEL (\".xml\" or \".fbt\") and builds the model with the\n"
    "                current folder as the start folder: modules are searched in the model's folder,\n"
    "                the current folder, ./sysmod and every folder under ./src; system modules come\n"
    "                from ./sysmod (or the sysmod folder installed with quvo). The options are those\n"
    "                of the options dialog at their defaults: \"Make for TORV\" and \"Model Timed\" set,\n"
    "                \"Location\" /torv/torvwinr, minimum capacity on the path, maximum capacity of all\n"
    "                paths. The analyzer files TYPE.pnt, TYPE.tmd, TYPE.syn and the flat net TYPE.xml\n"
    "                are written into ./torv/ when that folder exists (TYPE is the top module's type\n"
    "                name); a MODEL.var beside the model selects variables and gives MODEL.gpn.\n"
    "                Standard output: every status message in order, then the lines of the \"Errors\"\n"
    "                page (errors, then warnings). Messages that stop a command go to standard error.\n"
    "  --help        Shows this text.\n"
    "\n"
    "Exit status: 0 the model was built, 1 it was not, 2 usage error.\n";

namespace {
class CliView : public ModelView {
 public:
  explicit CliView(std::ostream& out) : out_(out) {}
  void Status(std::string_view m) override { out_ << m << "\n"; }
  void ShowErrors(const EList& errors, const EList& warnings) override { lines_ = ErrorPageLines(errors, warnings); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::ostream& out_;
  std::vector<std::string> lines_;
};
}  // namespace

int RunBuild(const std::string& model, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err) {
  CliView view(out);
  ModelContext ctx(startFolder, &view);
  ctx.InstalledSysmodFolder = installedSysmod;
  Project project(ctx);
  InitSearchPath(ctx, project.Opt);
  std::string file = model;
  if (!file.empty() && file[0] != '/') file = ctx.AppFolder + "/" + file;
  int rc = static_cast<int>(CliExit::NotBuilt);
  try {
    if (!FileExists(file)) throw ModelException("Cannot open file " + model);
    project.Load(file);
    project.Build();
    if (project.IsBuilt()) rc = static_cast<int>(CliExit::Built);
  } catch (const ModelException& e) {
    err << "quvo: " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << "quvo: " << e.what() << "\n";
  }
  for (const auto& l : view.Lines()) out << l << "\n";
  out.flush();
  return rc;
}

int RunQuvo(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kQuvoHelp;
    return static_cast<int>(CliExit::Built);
  }
  if (args.size() == 2 && args[0] == "build" && !args[1].empty())
    return RunBuild(args[1], startFolder, installedSysmod, out, err);
  err << "quvo: usage error\n" << kQuvoHelp;
  return static_cast<int>(CliExit::Usage);
}

}  // namespace quvo::model
