#include "model/project.h"

#include "model/namemap.h"
#include "model/outfiles.h"
#include "model/xmlread.h"
#include "model/translate.h"

namespace quvo::model {

Project::Project(ModelContext& c) : ctx(c) {}
Project::~Project() { Discard(); }

void Project::Discard() {
  // The flat net shares the instances' elements: it goes first.
  FlatNet.reset();
  Root.reset();
  ctx.SystemModule = nullptr;
  ctx.DefaultCondSource = nullptr;
  ctx.DefaultEventSource = nullptr;
}

void Project::ShowErrorsIfAny() {
  if (!ctx.ModelErrors.empty() || !ctx.ModelWarnings.empty()) ctx.View().ShowErrors(ctx.ModelErrors, ctx.ModelWarnings);
}

std::string Project::AnalyzerFolder() const { return ctx.AppFolder + FolderOf(ctx.Options.Location); }

void Project::LoadSteps(const std::string& file) {
  ctx.ForgetDocuments();
  // Every module file describes a module type in an FBType element; a document without one (another
  // XML file given by mistake) would otherwise build as an empty model.
  {
    XmlDoc doc = ctx.Document(file, false);
    if (!FindDepthFirstNamed(*doc, "FBType")) {
      pugi::xml_node root = doc->document_element();
      throw ModelException(file + " is not a module file: its root element <" + std::string(root ? root.name() : "") +
                           "> holds no FBType element");
    }
  }
  Root = TBlock::Create(ctx, file, 5, nullptr);
  if (!ctx.ModelErrors.empty()) {
    // The network was read only up to the error: building it would silently leave instances out.
    Root.reset();
    return;
  }
  Root->Mode = 5;
  Root->TypeIdentifier = kind::Instance;
  ctx.ModuleFolder = FolderOf(file);
  ctx.View().TreeClear();
  Root->NodeInTree = ctx.View().TreeAddRoot(FileNameOf(file));
  Opt.InitForNewModel();
  if (Root->Composite && !Root->Instances().empty()) {
    for (TBlock* inst : Root->Instances()) {
      inst->Mode = 5;
      if (inst->Composite) continue;
      std::string netFile = WithoutExtension(inst->FileName) + ".xml";
      if (!FileExists(netFile)) {
        ctx.ModelErrors.Append("Error", netFile, 0, "", "", CompileError::FileWithModelNotFound);
        break;
      }
      inst->Modul = TNCES::FromFile(ctx, netFile);
      inst->Modul->OwnerBlock = inst;
      inst->Modul->Process();
    }
  } else {
    Root->Mode = 6;
    Root->Modul = TNCES::FromFile(ctx, WithoutExtension(file) + ".xml");
    Root->Modul->OwnerBlock = Root.get();
    Root->Modul->CheckDuplicateElements();
    Root->Modul->Process();
    Opt.FillVariables(*Root->Modul);
  }
}

void Project::Load(const std::string& file) {
  ctx.ModelErrors.clear();
  ctx.ModelWarnings.clear();
  ctx.View().ClearStatus();
  Discard();
  PntFile = TmdFile = SynFile = XmlFile = GpnFile = NamesFile = "";
  ModelFile = file;
  RequestedVars.clear();
  UnmatchedVars.clear();
  Formulas.clear();
  try {
    LoadSteps(file);
  } catch (...) {
    ShowErrorsIfAny();
    throw;
  }
  ShowErrorsIfAny();
  ctx.View().ShowFile(file);
  std::string base = WithoutExtension(file);
  if (FileExists(base + ".fla")) {
    for (auto& l : ReadLines(base + ".fla"))
      if (!Trim(l).empty()) Formulas.push_back(l);
    ctx.View().SetFormulas(Formulas);
  }
  if (FileExists(base + ".var"))
    for (auto& l : ReadLines(base + ".var"))
      if (!Trim(l).empty()) RequestedVars.push_back(Trim(l));
}

void Project::Build() {
  ctx.ModelErrors.clear();
  ctx.ModelWarnings.clear();
  Opt.InitForNewModel();
  ctx.View().ClearStatus();
  if (!Root) {
    ctx.Status("No model loaded!");
    return;
  }
  if (Root->Built) {
    ctx.Status("This project is already built");
    ShowErrorsIfAny();
    return;
  }
  FlatNet.reset();
  PntFile = TmdFile = SynFile = XmlFile = GpnFile = NamesFile = "";
  UnmatchedVars.clear();
  Names = NameMap();
  NameWarnings.clear();
  ctx.SystemModule = nullptr;
  ctx.DefaultCondSource = nullptr;
  ctx.DefaultEventSource = nullptr;
  Root->TestEnv = false;
  try {
    bool hasInputs = !Root->Elem[kind::InstEventIn].empty() || !Root->Elem[kind::InstCondIn].empty();
    bool safeName = IsSafeFileName(Root->TypeN);
    if (!safeName) {
      // The analyzer files are named after the top module's type: a name that is not a plain file name
      // would write outside the analyzer folder, or over the model file itself.
      std::string shown = Root->TypeN;
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
      ctx.ModelErrors.Append("Error", ModelFile, 0, shown, "not a valid file name", CompileError::WrongModelDescription);
    } else if (!Root->Composite && hasInputs) {
      auto inner = TBlock::Create(ctx, Root->FileName, 5, Root.get());
      inner->Name = "InstanceOf_" + inner->TypeN;
      Root->Composite = true;
      Root->TestEnv = true;
      Root->Name = "TestOf_" + Root->TypeN;
      Root->Net = std::make_unique<TFBNet>(ctx, Root.get());
      Root->Net->AddInstance(std::move(inner));
      ctx.SystemModule = Root->AddSystemBlock(5, Root->SystemModuleType(), "dummy", 0, 0);
    } else if (Root->Composite && Root->HasConnectedInputs()) {
      ctx.SystemModule = Root->AddSystemBlock(5, Root->SystemModuleType(), "dummy", 0, 0);
    }
    int counter = 0;
    if (safeName) Root->Make(Root->NodeInTree, counter);
    if (!Root->Built) {
      Discard();
      ctx.View().TreeClear();
      ctx.View().ShowErrors(ctx.ModelErrors, ctx.ModelWarnings);
      ctx.ModelErrors.clear();
      ctx.ModelWarnings.clear();
      ctx.View().ClearStatus();
      LoadSteps(ModelFile);
      ctx.Status("The build failed due to severe errors");
      ShowErrorsIfAny();
      return;
    }
    Opt.InitForNewModel();
    Opt.AddToListOfModules("-root:" + Root->TypeN);
    ctx.PlaceCounter = ctx.TransCounter = 0;
    ctx.ModuleCounter = 0;
    Root->SetGlobalNumbers("");
    if (Root->Net && ctx.SystemModule && ctx.SystemModule->Modul) {
      auto places = ctx.SystemModule->Modul->Places();
      auto trans = ctx.SystemModule->Modul->Transitions();
      ctx.DefaultCondSource = places.empty() ? nullptr : places[0];
      ctx.DefaultEventSource = trans.empty() ? nullptr : trans[0];
    }
    Root->Connections();
    FlatNet = std::make_unique<TNCES>(ctx);
    Root->CopyPlaces(*FlatNet);
    Root->CopyTransitions(*FlatNet);
    NameWarnings.clear();
    Names = BuildNameMap(*Root, NameWarnings);
  } catch (...) {
    // Whatever the error left half-built is discarded; the model is loaded again, unbuilt.
    Discard();
    ctx.View().TreeClear();
    try {
      std::vector<std::string> vars = RequestedVars;
      LoadSteps(ModelFile);
      RequestedVars = vars;
    } catch (...) {
      Discard();
    }
    throw;
  }
  // Every file of the Build is staged first and renamed into place together at the end, so that a
  // failed or killed Build leaves the files of the previous one as they were.
  OutputFiles out;
  out.Hook = ctx.OutputHook;
  bool analyzerFiles = false;
  if (ctx.Options.Make4TORV) {
    ctx.Status("Writing to" + Root->TypeN + ".pnt file");
    if (!DirExists(AnalyzerFolder())) {
      ShowErrorsIfAny();
      ctx.Status("Directory for TORV does not exists.");
      return;
    }
    StageAnalyzerFiles(out);
    analyzerFiles = true;
  }
  auto commit = [&] {
    try {
      out.Commit();
    } catch (...) {
      PntFile = TmdFile = SynFile = XmlFile = GpnFile = NamesFile = "";
      throw;
    }
    if (analyzerFiles) {
      ctx.View().ShowFile(PntFile);
      ctx.Status("Ready");
    }
  };
  bool varsMissing = false;
  try {
    Opt.FillVariables(*FlatNet);
    if (!RequestedVars.empty()) {
      std::vector<std::string> lines = RequestedVars, gpn;
      RequestedVars.clear();
      FindAndMarkVariables(*Root, lines, Opt, gpn);
      if (lines.empty()) {
        GpnFile = WithoutExtension(ModelFile) + ".gpn";
        out.Stage(GpnFile, LinesText(gpn));
      } else {
        varsMissing = true;
        UnmatchedVars = lines;
      }
    }
  } catch (...) {
    // A file that could not be written discarded the whole set. Any other error (a variable list line
    // that is no number) comes after the analyzer files, which stand as they would have without it.
    if (out.empty()) {
      PntFile = TmdFile = SynFile = XmlFile = GpnFile = NamesFile = "";
    } else {
      GpnFile = "";
      commit();
    }
    throw;
  }
  commit();
  if (varsMissing) ctx.Status("Errors in the list of requested variables");
  RequestedVars.clear();
  for (TBlock* b : Root->Instances()) Opt.AddToListOfModules(b->Name);
  ShowErrorsIfAny();
}

void Project::StageAnalyzerFiles(OutputFiles& out) {
  std::string folder = AnalyzerFolder();
  try {
    PntFile = folder + Root->TypeN + ".pnt";
    out.Stage(PntFile, LinesText(PntLines(*FlatNet)));
    if (ctx.Options.ModelTimed) {
      TmdFile = folder + Root->TypeN + ".tmd";
      out.Stage(TmdFile, LinesText(TmdLines(*Root)));
      SynFile = folder + Root->TypeN + ".syn";
      out.Stage(SynFile, LinesText(SynLines(*FlatNet)));
    }
    XmlFile = folder + Root->TypeN + ".xml";
    out.Stage(XmlFile, FlatXmlText(*FlatNet));
    NamesFile = NameMapFileOf(PntFile);
    out.Stage(NamesFile, Names.Text());
  } catch (...) {
    PntFile = TmdFile = SynFile = XmlFile = NamesFile = "";
    throw;
  }
}

}  // namespace quvo::model
