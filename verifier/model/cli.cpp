#include "model/cli.h"

#include <ostream>

#include "model/project.h"

namespace quvo::model {

const char* const kQuvoHelp =
    "Usage: quvo build MODEL [--pnml FILE]\n"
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
    "                The files are written to temporary files beside them and renamed into place\n"
    "                together once all are complete: a failed or interrupted build leaves the\n"
    "                previous files as they were. TYPE must be a plain file name.\n"
    "                Standard output: every status message in order, then the lines of the \"Errors\"\n"
    "                page (errors, then warnings). Messages that stop a command go to standard error.\n"
    "                --pnml FILE also writes the built net as a PNML document (P/T part for every\n"
    "                tool; conditions, events, priorities and time intervals in its tool data).\n"
    "  --help        Shows this text.\n"
    "\n"
    "Exit status: 0 the model was built, 1 it was not, 2 usage error.\n";

void CliModelView::Status(std::string_view m) { out_ << m << "\n"; }
void CliModelView::ShowErrors(const EList& errors, const EList& warnings) { lines_ = ErrorPageLines(errors, warnings); }

bool CliLoadAndBuild(Project& project, const std::string& model, std::ostream& err) {
  ModelContext& ctx = project.ctx;
  InitSearchPath(ctx, project.Opt);
  std::string file = model;
  if (!file.empty() && file[0] != '/') file = ctx.AppFolder + "/" + file;
  try {
    if (!FileExists(file)) throw ModelException("Cannot open file " + model);
    project.Load(file);
    project.Build();
    return project.IsBuilt();
  } catch (const std::exception& e) {
    err << "quvo: " << e.what() << "\n";
  }
  return false;
}

int RunBuild(const std::string& model, const std::string& startFolder, const std::string& installedSysmod,
             std::ostream& out, std::ostream& err, const std::string& pnmlFile, const PnmlExport& exportPnml) {
  CliModelView view(out);
  ModelContext ctx(startFolder, &view);
  ctx.InstalledSysmodFolder = installedSysmod;
  Project project(ctx);
  int rc = CliLoadAndBuild(project, model, err) ? static_cast<int>(CliExit::Built) : static_cast<int>(CliExit::NotBuilt);
  for (const auto& l : view.Lines()) out << l << "\n";
  if (rc == static_cast<int>(CliExit::Built) && !pnmlFile.empty()) {
    std::string reason;
    if (project.PntFile.empty())
      reason = "no net file was written (the analyzer folder " + project.AnalyzerFolder() + " does not exist)";
    else if (!exportPnml)
      reason = "this program cannot write PNML";
    else if (exportPnml(project.PntFile, project.TmdFile, pnmlFile, reason))
      reason.clear();
    if (!reason.empty()) {
      err << "quvo: PNML not written: " << reason << "\n";
      rc = static_cast<int>(CliExit::NotBuilt);
    }
  }
  out.flush();
  return rc;
}

std::string QuvoHelp(const std::vector<QuvoCommand>& extra) {
  if (extra.empty()) return kQuvoHelp;
  std::string h = kQuvoHelp;
  // The usage lines go after "quvo build MODEL", the paragraphs before "--help".
  std::string usage, paras;
  for (const auto& c : extra) {
    usage += "       " + c.usage + "\n";
    paras += c.help;
  }
  std::size_t u = h.find("       quvo --help\n");
  if (u != std::string::npos) h.insert(u, usage);
  std::size_t p = h.find("  --help        Shows this text.");
  if (p != std::string::npos) h.insert(p, paras);
  return h;
}

int RunQuvo(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err, const std::vector<QuvoCommand>& extra,
            const PnmlExport& exportPnml) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << QuvoHelp(extra);
    return static_cast<int>(CliExit::Built);
  }
  if (!args.empty() && args[0] == "build") {
    std::string model, pnml;
    bool ok = true;
    for (std::size_t i = 1; i < args.size() && ok; ++i) {
      if (args[i] == "--pnml" && i + 1 < args.size() && pnml.empty() && !args[i + 1].empty()) pnml = args[++i];
      else if (model.empty() && !args[i].empty() && args[i][0] != '-') model = args[i];
      else ok = false;
    }
    if (ok && !model.empty()) {
      // A relative PNML name is relative to the current folder, like the model's.
      if (!pnml.empty() && pnml[0] != '/') pnml = startFolder + "/" + pnml;
      return RunBuild(model, startFolder, installedSysmod, out, err, pnml, exportPnml);
    }
  }
  for (const auto& c : extra)
    if (!args.empty() && args[0] == c.name)
      return c.run(std::vector<std::string>(args.begin() + 1, args.end()), startFolder, installedSysmod, out, err);
  err << "quvo: usage error\n" << QuvoHelp(extra);
  return static_cast<int>(CliExit::Usage);
}

}  // namespace quvo::model
