/*
 * Implements the windowless quvo command line. RunQuvo parses the arguments, answers help
 * requests, and sends "build" to RunBuild and any other name to an added QuvoCommand. RunBuild
 * puts a CliModelView, a ModelContext and a Project on the stack and has CliLoadAndBuild load and
 * build the model. It then prints the Errors page lines and the name warnings, and turns a success
 * into NotBuilt when analyzer files, the .gpn or the PNML output were asked for and not produced.
 * The help is one string; QuvoHelp and BuildParagraph find their insertion and cut points by
 * searching literal lines of it.
 */
#include "model/cli.h"

#include <ostream>

#include "model/project.h"

namespace quvo::model {

// QuvoHelp and BuildParagraph search for the lines "       quvo COMMAND --help", "  build MODEL"
// and "  --help        Shows this text". Editing them must keep that text, or the added commands'
// help and the build paragraph come out wrong.
const char* const kQuvoHelp =
    "Usage: quvo build MODEL [--pnml FILE]\n"
    "       quvo COMMAND --help\n"
    "       quvo --help | --version\n"
    "\n"
    "Windowless use of the NCES desktop program.\n"
    "\n"
    "  build MODEL   Loads the module file MODEL (\".xml\" or \".fbt\") and builds the model with the\n"
    "                current folder as the start folder: modules are searched in the model's folder,\n"
    "                the current folder, ./sysmod and every folder under ./src; system modules come\n"
    "                from ./sysmod (or the sysmod folder installed with quvo). The options are those\n"
    "                of the options dialog at their defaults: \"Make for TORV\" and \"Model Timed\" set,\n"
    "                \"Location\" /torv/torvwinr, minimum capacity on the path, maximum capacity of all\n"
    "                paths. The analyzer files TYPE.pnt, TYPE.tmd, TYPE.syn, the flat net TYPE.xml and\n"
    "                the name map TYPE.names (\"p12 plant.tank.overflow\" per place and transition)\n"
    "                are written into ./torv/, which must exist (TYPE is the top module's type\n"
    "                name); a MODEL.var beside the model selects variables and gives MODEL.gpn.\n"
    "                The files are written to temporary files beside them and renamed into place\n"
    "                together once all are complete: a failed or interrupted build leaves the\n"
    "                previous files as they were. TYPE must be a plain file name.\n"
    "                Standard output: every status message in order, then the lines of the \"Errors\"\n"
    "                page (errors, then warnings). Messages that stop a command go to standard error.\n"
    "                --pnml FILE also writes the built net as a PNML document (P/T part for every\n"
    "                tool; conditions, events, priorities and time intervals in its tool data).\n"
    "  --help        Shows this text; COMMAND --help shows that command's part.\n"
    "  --version     Shows the version and the commit quvo was built from.\n"
    "\n"
    "Exit status: 0 the model was built, 1 it was not (also: ./torv/ missing, a line of\n"
    "MODEL.var that names no place or transition, a file that is not a module), 2 usage error.\n";

// Each message as it happens, also into a pipe (a program reading quvo's output sees the progress).
void CliModelView::Status(std::string_view m) { out_ << m << "\n" << std::flush; }
// Each call replaces the kept lines. One hint line is added for each not-found error with a type
// name, and only once the searched folders are set.
void CliModelView::ShowErrors(const EList& errors, const EList& warnings) {
  lines_ = ErrorPageLines(errors, warnings);
  // A module type that was not found: say where it was looked for, so that the user knows which folder
  // to put it into (or which ./src folder is missing).
  if (searched_.empty()) return;
  for (const auto& e : errors)
    if (e.Cod == CompileError::FileWithModelNotFound && !e.Par1.empty())
      lines_.push_back("  " + e.Par1 + ".xml or " + e.Par1 + ".fbt was searched for in the folder of the module that " +
                       "names it, the current folder and: " + searched_);
}

// The folders of a search path, joined for a message.
static std::string SearchedFolders(const std::string& searchPath) {
  // Splits at ';' and skips empty parts, so "a;;b;" gives "a, b".
  std::string list, rest = searchPath;
  while (!rest.empty()) {
    std::size_t p = rest.find(';');
    std::string folder = rest.substr(0, p);
    rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    if (folder.empty()) continue;
    list += (list.empty() ? "" : ", ") + folder;
  }
  return list;
}

bool CliLoadAndBuild(Project& project, const std::string& model, std::ostream& err) {
  ModelContext& ctx = project.ctx;
  InitSearchPath(ctx, project.Opt);
  // The folder list is handed over only when the context's view really is a CliModelView; with
  // another view the hint lines are not added.
  if (auto* cli = dynamic_cast<CliModelView*>(&ctx.View())) cli->SetSearchedFolders(SearchedFolders(ctx.SearchPath));
  std::string file = model;
  // A name without a leading '/' is taken relative to the context's AppFolder.
  if (!file.empty() && file[0] != '/') file = ctx.AppFolder + "/" + file;
  // Any std::exception from the existence check, Load or Build is written to err as "quvo: …", and
  // the result is false.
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
  // view is declared before ctx and project, so it outlives both of them.
  CliModelView view(out);
  ModelContext ctx(startFolder, &view);
  ctx.InstalledSysmodFolder = installedSysmod;
  Project project(ctx);
  int rc = CliLoadAndBuild(project, model, err) ? static_cast<int>(CliExit::Built) : static_cast<int>(CliExit::NotBuilt);
  // The Errors page lines are printed whether the build succeeded or not.
  for (const auto& l : view.Lines()) out << l << "\n";
  for (const auto& w : project.NameWarnings) out << "Warning (names): " << w << "\n";
  // Each later check runs only while rc is still Built, so only the first failed demand is
  // reported on err.
  if (rc == static_cast<int>(CliExit::Built) && ctx.Options.Make4TORV && project.PntFile.empty()) {
    // The analyzer files were asked for and none was written: the build did not do its job.
    err << "quvo: no analyzer files written: the analyzer folder " << project.AnalyzerFolder()
        << " does not exist (create it, or run quvo in the folder that holds it)\n";
    rc = static_cast<int>(CliExit::NotBuilt);
  }
  if (rc == static_cast<int>(CliExit::Built) && !project.UnmatchedVars.empty()) {
    for (const auto& l : project.UnmatchedVars)
      err << "quvo: " << WithoutExtension(project.ModelFile) << ".var: line \"" << l
          << "\" names no place or transition of the model\n";
    err << "quvo: no .gpn file written\n";
    rc = static_cast<int>(CliExit::NotBuilt);
  }
  if (rc == static_cast<int>(CliExit::Built) && !pnmlFile.empty()) {
    // Reasons are tried in order: no net file, then no exporter. A failing exporter supplies its
    // own reason; a successful one clears it.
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

// All added usage lines go before the "quvo COMMAND --help" line, right after build's usage, and
// all added paragraphs go before the --help option.
std::string QuvoHelp(const std::vector<QuvoCommand>& extra) {
  if (extra.empty()) return kQuvoHelp;
  std::string h = kQuvoHelp;
  // The usage lines go after "quvo build MODEL", the paragraphs before "--help".
  std::string usage, paras;
  for (const auto& c : extra) {
    usage += "       " + c.usage + "\n";
    paras += c.help;
  }
  std::size_t u = h.find("       quvo COMMAND --help\n");
  if (u != std::string::npos) h.insert(u, usage);
  std::size_t p = h.find("  --help        Shows this text");
  if (p != std::string::npos) h.insert(p, paras);
  return h;
}

namespace {
// The help of one command: its usage line and its paragraph.
std::string CommandHelp(const std::string& usage, const std::string& paragraph) {
  return "Usage: " + usage + "\n\n" + paragraph;
}

// Cuts from "  build MODEL" up to, but not including, the --help option line; if either is not
// found, the whole help is returned.
std::string BuildParagraph() {
  std::string h = kQuvoHelp;
  std::size_t b = h.find("  build MODEL");
  std::size_t e = h.find("  --help        Shows this text");
  return b == std::string::npos || e == std::string::npos ? h : h.substr(b, e - b);
}
}  // namespace

// Help requests are answered before any parsing, with "-h" accepted as well. "X --help" for an
// unknown X falls through to an "unknown command" usage error. "build" is matched before the added
// commands, so an added command named "build" is never run.
int RunQuvo(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err, const std::vector<QuvoCommand>& extra,
            const PnmlExport& exportPnml) {
  auto isHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
  if (args.size() == 1 && isHelp(args[0])) {
    out << QuvoHelp(extra);
    return static_cast<int>(CliExit::Built);
  }
  // "quvo COMMAND --help": that command's part of the help.
  if (args.size() == 2 && isHelp(args[1])) {
    if (args[0] == "build") {
      out << CommandHelp("quvo build MODEL [--pnml FILE]", BuildParagraph());
      return static_cast<int>(CliExit::Built);
    }
    for (const auto& c : extra)
      if (args[0] == c.name) {
        out << CommandHelp(c.usage, c.help);
        return static_cast<int>(CliExit::Built);
      }
  }
  std::string problem;
  if (args.empty()) {
    problem = "no command given";
  } else if (args[0] == "build") {
    std::string model, pnml;
    // The loop stops at the first problem. "--pnml" takes the next argument whatever it starts
    // with, so "build m.xml --pnml out.pnml" gives the model "m.xml" and the PNML file "out.pnml".
    for (std::size_t i = 1; i < args.size() && problem.empty(); ++i) {
      if (args[i] == "--pnml") {
        if (i + 1 >= args.size() || args[i + 1].empty()) problem = "--pnml needs a file name";
        else if (!pnml.empty()) problem = "--pnml given twice";
        else pnml = args[++i];
      } else if (!args[i].empty() && args[i][0] == '-') {
        problem = "unknown option " + args[i];
      } else if (args[i].empty()) {
        problem = "an empty MODEL name";
      } else if (!model.empty()) {
        problem = "more than one MODEL (" + model + ", " + args[i] + ")";
      } else {
        model = args[i];
      }
    }
    if (problem.empty() && model.empty()) problem = "MODEL missing";
    if (problem.empty()) {
      // A relative PNML name is relative to the current folder, like the model's.
      if (!pnml.empty() && pnml[0] != '/') pnml = startFolder + "/" + pnml;
      return RunBuild(model, startFolder, installedSysmod, out, err, pnml, exportPnml);
    }
    err << "quvo build: " << problem << "\n" << CommandHelp("quvo build MODEL [--pnml FILE]", BuildParagraph());
    return static_cast<int>(CliExit::Usage);
  } else {
    // An added command gets only the arguments after its name, and its return value is passed back
    // as the exit status.
    for (const auto& c : extra)
      if (args[0] == c.name)
        return c.run(std::vector<std::string>(args.begin() + 1, args.end()), startFolder, installedSysmod, out, err);
    problem = "unknown command " + args[0];
  }
  // A usage error prints the whole help, with the added commands, on err and exits with 2.
  err << "quvo: usage error: " << problem << "\n" << QuvoHelp(extra);
  return static_cast<int>(CliExit::Usage);
}

}  // namespace quvo::model
