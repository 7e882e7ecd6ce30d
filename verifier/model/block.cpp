/*
 * Builds a model's tree of module instances from their XML files and turns it into connected nets.
 * Create reads a file's interface (event and condition ports) and, for a composite, its network
 * body. The body declares child instances through AddBlock, which reads only their interfaces, and
 * hands its connections to TFBNet.Connect. Make then walks the tree depth first: a basic instance
 * gets its net from BuildModuleNet, and a composite reads any body it lacks and makes each child
 * in turn. Errors collect in the shared context's ModelErrors; a non-empty list stops body reading
 * and making, and leaves Built false.
 */
#include "model/block.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace quvo::model {

namespace {
// Guard against models that expand without bound (hostile nesting); far above any real model.
constexpr int kMaxModuleInstances = 200000;

// Falls back to the given name when the path cannot be resolved or resolves to empty. The result
// is the key of CompositesInMake, so two spellings of one file meet on the same key.
std::string Canonical(const std::string& file) {
  std::error_code ec;
  std::string c = std::filesystem::weakly_canonical(file, ec).string();
  return ec || c.empty() ? file : c;
}
}  // namespace

TBlock::TBlock(ModelContext& ctx) : ctx_(&ctx) { TypeIdentifier = kind::Instance; }
TBlock::~TBlock() = default;

// Built is reset after reading, so even a composite whose body is already read still needs Make.
// CreateBody runs only when CreateInterface found a network tag.
std::unique_ptr<TBlock> TBlock::Create(ModelContext& ctx, const std::string& file, int mode, TBlock* parent) {
  auto b = std::make_unique<TBlock>(ctx);
  b->ParentBlock = parent;
  b->Mode = mode;
  b->CreateInterface(file);
  if (b->Composite) b->CreateBody();
  b->Built = false;
  return b;
}

// With no network this returns a function-local static empty vector, so callers can loop over the
// result without testing Net, and the reference stays valid.
const std::vector<TBlock*>& TBlock::Instances() const {
  static const std::vector<TBlock*> kNone;
  return Net ? Net->Instances : kNone;
}

void TBlock::ReadTypeElement(const pugi::xml_document& doc) {
  pugi::xml_node t = FindDepthFirstNamed(doc, "FBType");
  TypeN = ShortStr(Attr(t, "Name"));
  // A module type without a name would give the analyzer files an empty name: take the file's name.
  if (Trim(TypeN).empty()) TypeN = ShortStr(WithoutExtension(FileNameOf(FileName)));
  // Width and Height are capped at 1e9 before rounding, so a huge value cannot overflow the int32
  // cast; an unparsable or missing attribute gives 0. For example, "12.6" gives 13.
  double v = 0;
  Width = ParseDecimal(Attr(t, "Width"), v) ? static_cast<std::int32_t>(std::lround(std::fmin(v, 1e9))) : 0;
  Height = ParseDecimal(Attr(t, "Height"), v) ? static_cast<std::int32_t>(std::lround(std::fmin(v, 1e9))) : 0;
}

// Overwrites the shared context's ModuleFolder with this file's folder, which is why
// AddSystemBlock saves and restores it.
void TBlock::CreateInterface(const std::string& file) {
  FileName = file;
  XmlDoc doc = ctx_->Document(file, false);
  ctx_->ModuleFolder = FolderOf(file);
  CreateInterface(doc);
}

// The port lists are found as the first element, depth first, whose tag code lies in
// EventInputs..OutputVars; it and its later siblings are scanned. Ports are read only when that
// first list's first element child is "Event" or "VarDeclaration". The instance is composite when
// the network tag is the root or appears anywhere below it.
void TBlock::CreateInterface(const XmlDoc& doc) {
  doc1 = doc;
  DocType = DocumentTypeOf(*doc);
  ReadTypeElement(*doc);
  ReadCtx rc{FileName, DocType};
  auto isList = [](const pugi::xml_node& n) {
    int c = ModuleTagCodeOf(n.name());
    return c >= tag::EventInputs && c <= tag::OutputVars;
  };
  pugi::xml_node list = FindDepthFirst(*doc, isList);
  pugi::xml_node first = list ? list.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })
                              : pugi::xml_node();
  std::string_view ft = first ? first.name() : "";
  if (ft == "VarDeclaration" || ft == "Event") {
    for (pugi::xml_node l = list; l; l = l.next_sibling()) {
      if (!isList(l)) continue;
      int code = ModuleTagCodeOf(l.name());
      bool event = code == tag::EventInputs || code == tag::EventOutputs;
      bool input = code == tag::EventInputs || code == tag::InputVars;
      for (pugi::xml_node c = l.first_child(); c; c = c.next_sibling()) {
        std::string_view ct = c.name();
        if (ct != "Event" && ct != "VarDeclaration") continue;
        std::unique_ptr<TInputOutput> io;
        if (event)
          io = std::make_unique<TEventIO>();
        else
          io = std::make_unique<TCondIO>();
        io->FillIO(c, input, rc);
        int netKind = event ? (input ? kind::EventIn : kind::EventOut) : (input ? kind::CondIn : kind::CondOut);
        // Each port is named by its kind's default prefix followed by its number, and is filed
        // under Elem slot netKind - EventIn + 1, the slots 1..4 used by IOs.
        io->Name = std::string(DefaultPrefix(netKind)) + ToStr(io->Num);
        io->TypeIdentifier = netKind - kind::EventIn + 1;
        io->Parent = this;
        Elem[io->TypeIdentifier].push_back(io.get());
        // Elem and Net hold only raw pointers; owned_ keeps the port alive for the block's
        // lifetime.
        owned_.push_back(std::move(io));
      }
    }
  }
  pugi::xml_node root = doc->document_element();
  std::string tagName(NetworkTag(DocType));
  Composite = root && (tagName == root.name() || FindDepthFirstNamed(root, tagName.c_str()));
}

// Without a network element this is a basic type: its BasicFB Algorithm children go to AlgL, and
// no Net is created. Otherwise Net receives the owner's four port lists, each port marked
// Composite, then the network's children.
void TBlock::CreateBody() {
  if (!doc1) doc1 = ctx_->Document(FileName, false);
  pugi::xml_node root = doc1->document_element();
  std::string tagName(NetworkTag(DocType));
  pugi::xml_node netEl = tagName == root.name() ? root : FindDepthFirstNamed(root, tagName.c_str());
  ReadCtx rc{FileName, DocType};
  if (!netEl) {
    if (pugi::xml_node basic = FindDepthFirstNamed(root, "BasicFB"))
      for (pugi::xml_node a = basic.child("Algorithm"); a; a = a.next_sibling("Algorithm")) {
        TAlg alg;
        alg.Fill(a);
        AlgL.push_back(std::move(alg));
      }
    return;
  }
  Net = std::make_unique<TFBNet>(*ctx_, this);
  Net->SrcFileName = FileName;
  for (int k = 1; k <= 4; ++k)
    for (TInputOutput* io : IOs(k)) {
      io->Composite = true;
      Net->Add(io);
    }
  for (pugi::xml_node c = netEl.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    int code = ModuleTagCodeOf(c.name());
    if (code == tag::EventConnections || code == tag::DataConnections) {
      for (pugi::xml_node cc = c.first_child(); cc; cc = cc.next_sibling()) {
        if (cc.type() != pugi::node_element) continue;
        auto conn = std::make_unique<TConnection>();
        conn->Fill(cc, rc);
        Net->Connect(std::move(conn), code == tag::EventConnections);
      }
    } else if (code == tag::FB) {
      auto decl = std::make_unique<TFB>();
      decl->Fill(c, rc);
      // Coordinates from these two editors are used as they are; the others are scaled by 20/100,
      // so an XR of 500 gives 100. Both are clamped to ±1e9 before rounding.
      if (DocType == Documents::TNCES_EDITOR || DocType == Documents::VIS_ED) {
        decl->FX = static_cast<std::int32_t>(std::lround(std::fmax(std::fmin(decl->XR, 1e9), -1e9)));
        decl->FY = static_cast<std::int32_t>(std::lround(std::fmax(std::fmin(decl->YR, 1e9), -1e9)));
      } else {
        decl->FX = static_cast<std::int32_t>(std::lround(std::fmax(std::fmin(20 * decl->XR / 100, 1e9), -1e9)));
        decl->FY = static_cast<std::int32_t>(std::lround(std::fmax(std::fmin(20 * decl->YR / 100, 1e9), -1e9)));
      }
      // Duplicates are judged by NormalizedName. The break leaves the rest of the network unread
      // once an error is recorded.
      if (!NoSameInstance(decl->Name)) {
        ctx_->ModelErrors.Append("Error", TypeN, 1, decl->Name, decl->Name, CompileError::DuplicateInstance);
        break;
      }
      TFB* d = decl.get();
      Elem[kind::Instance].push_back(d);
      declared_.insert(NormalizedName(d->Name));
      owned_.push_back(std::move(decl));
      // For these document types the coordinates passed on are multiplied by 11.81. AddBlock takes
      // y before x, hence YR first.
      double mm = (DocType == Documents::VISIO || DocType == Documents::TNCES_EDITOR) ? 11.81 : 1.0;
      AddBlock(Mode, d->TypeId, d->YR * mm, d->XR * mm, d->Name);
      // AddBlock records an error when the type's file is missing (or any other error is present),
      // and reading stops at that instance.
      if (!ctx_->ModelErrors.empty()) break;
    } else if (code == tag::EvArc || code == tag::CondArc) {
      auto conn = std::make_unique<TConnection>();
      conn->Fill(c, rc);
      Net->Connect(std::move(conn), code == tag::EvArc);
    }
  }
}

// Reads only the child's interface; its body is read later by Make, which finds Net unset. A
// parent in mode 5 forces mode 5 on its children. The network is created on first use. A missing
// type file gives nullptr and an error entry.
TBlock* TBlock::AddBlock(int mode, const std::string& typeName, double y, double x, const std::string& instName) {
  std::string file = ctx_->FindModuleFile(typeName);
  if (file.empty()) {
    ctx_->ModelErrors.Append("Error", "", 1, typeName, typeName, CompileError::FileWithModelNotFound);
    return nullptr;
  }
  auto b = std::make_unique<TBlock>(*ctx_);
  b->ParentBlock = this;
  b->CreateInterface(file);
  b->Name = ShortStr(instName);
  b->Mode = Mode == 5 ? 5 : mode;
  b->X = x;
  b->Y = y;
  b->NetType = DocType;
  if (!Net) Net = std::make_unique<TFBNet>(*ctx_, this);
  return Net->AddInstance(std::move(b));
}

TBlock* TBlock::AddSystemBlock(int mode, const std::string& typeName, const std::string& instName, double x,
                               double y) {
  // CreateInterface overwrites ModuleFolder with the system module's folder. Restoring it on both
  // paths keeps later module searches relative to the model.
  std::string saved = ctx_->ModuleFolder;
  std::string file = ctx_->SysModuleFile(typeName);
  if (!FileExists(file)) {
    ctx_->ModelErrors.Append("Error", "", 0, "", typeName + ".xml", CompileError::SysFileNotFound);
    ctx_->ModuleFolder = saved;
    return nullptr;
  }
  auto b = std::make_unique<TBlock>(*ctx_);
  b->ParentBlock = this;
  b->CreateInterface(file);
  ctx_->ModuleFolder = saved;
  b->Name = ShortStr(instName);
  b->Mode = Mode == 5 ? 5 : mode;
  b->X = x;
  b->Y = y + Height;  // below the network drawing
  b->NetType = DocType;
  if (!Net) Net = std::make_unique<TFBNet>(*ctx_, this);
  return Net->AddInstance(std::move(b));
}

// Names that normalize to the same text count as the same instance.
bool TBlock::NoSameInstance(const std::string& instName) const {
  return !declared_.count(NormalizedName(instName));
}

std::string TBlock::SystemModuleType() const { return DocType == Documents::VIS_ED ? "serv_ve" : "service"; }

// Unnamed blocks are skipped. For example, an unnamed root above "plant" above "tank" gives
// "plant.tank".
std::string TBlock::Path() const {
  std::string p;
  for (const TBlock* b = this; b; b = b->ParentBlock)
    if (!b->Name.empty()) p = p.empty() ? b->Name : b->Name + "." + p;
  return p;
}

// counter is shared by the whole walk and counts every instance made, so the 200001st instance
// anywhere in the tree throws ModelException.
void TBlock::Make(ModelView::NodeId node, int& counter) {
  ++counter;
  if (counter > kMaxModuleInstances)
    throw ModelException("The model has more than " + ToStr(kMaxModuleInstances) + " module instances");
  ctx_->Status("Built modules: " + ToStr(counter) + " building " + TypeN);
  if (!Composite) {
    BuildModuleNet();
    Built = true;
    return;
  }
  // The composites being made are this one's ancestors: their files are kept in a set while they are
  // made, so that the check below costs one look-up, not a walk up the whole chain.
  std::string me = Canonical(FileName);
  // The cycle check runs only for a composite whose body is not read yet. A file already in
  // CompositesInMake belongs to an ancestor currently being made.
  if (!Net) {
    // A composite that contains itself, directly or further down, would be expanded without end.
    if (ctx_->CompositesInMake.count(me)) {
      ctx_->ModelErrors.Append("Error", FileName, 0, Path(), TypeN, CompileError::CircularDataReference);
      return;
    }
    CreateBody();
    if (!Net) Net = std::make_unique<TFBNet>(*ctx_, this);
  }
  // The destructor removes the key on every exit, including an exception from a child's Make. It
  // removes it only if this call inserted it, so an ancestor's entry is never dropped early. key
  // refers to me, declared before and outliving leave.
  struct Leave {
    std::unordered_set<std::string>& set;
    const std::string& key;
    bool added;
    ~Leave() {
      if (added) set.erase(key);
    }
  } leave{ctx_->CompositesInMake, me, ctx_->CompositesInMake.insert(me).second};
  if (ctx_->ModelErrors.empty()) {
    // At most one system module exists per context. It is added, in mode 5 as "dummy", to the
    // first network found with an unconnected instance input, and is then made in the loop below
    // like any instance.
    if (!Net->InputsOfAllAreConnected() && !ctx_->SystemModule)
      ctx_->SystemModule = AddSystemBlock(5, SystemModuleType(), "dummy", 0, 0);
    bool all = true;
    for (TBlock* inst : Net->Instances) {
      ModelView::NodeId child = -1;
      // No tree node is made in a test environment or for the system module; child stays -1 for
      // them.
      if (!TestEnv && inst != ctx_->SystemModule) {
        child = ctx_->View().TreeAddChild(node, inst->Name + "::" + inst->TypeN, inst->Composite ? 0 : 1);
        inst->NodeInTree = child;
      }
      inst->Make(child, counter);
      // Making stops at the first child left unbuilt; its later siblings are not made.
      if (!inst->Built) {
        all = false;
        break;
      }
    }
    if (all) Built = true;
  }
  // Any error recorded anywhere, even before this call, leaves this block unbuilt.
  if (!ctx_->ModelErrors.empty()) Built = false;
}

// The net file is FileName with its extension replaced by ".xml". A net read for viewing and
// already connected only has its arcs linked again. Otherwise a full Connect runs.
void TBlock::BuildModuleNet() {
  std::string netFile = WithoutExtension(FileName) + ".xml";
  if (!Modul) {
    if (!FileExists(netFile)) {
      ctx_->ModelErrors.Append("Error", netFile, 0, "", "", CompileError::FileWithModelNotFound);
      return;
    }
    Modul = TNCES::FromFile(*ctx_, netFile);
    Modul->OwnerBlock = this;
    Modul->AddHiddenArcs();
    Modul->Connect();
  } else if (!Modul->Connected) {
    // Read for viewing but its flow arcs could not be connected: connect afresh so that the errors are
    // reported again instead of building a net with unlinked arcs.
    Modul->AddHiddenArcs();
    Modul->Connect();
  } else {
    Modul->AddHiddenArcs();
    Modul->ConnectCondArcs();
    Modul->ConnectEventArcs();
    Modul->SetPointersOfTransitionsAndIOs();
  }
  ConnectIOsWithModul();
  Modul->CheckDuplicateConditionArcsDestinations();
}

// Links each interface port with the module net's port of the same SymbName, in both directions; a
// port without a partner gets a null ShellLink.
void TBlock::ConnectIOsWithModul() {
  if (!Modul) return;
  for (int k = 1; k <= 4; ++k)
    for (TInputOutput* io : IOs(k)) {
      TInputOutput* partner = io->Input ? Modul->FindInput(io->SymbName) : Modul->FindOutput(io->SymbName);
      io->ShellLink = partner;
      if (partner) partner->ShellLink = io;
    }
}

// Event inputs are searched before condition inputs, and the first match wins; FindOutput follows
// the same order for outputs.
TInputOutput* TBlock::FindInput(std::string_view port) const {
  for (int k : {kind::InstEventIn, kind::InstCondIn})
    for (TInputOutput* io : IOs(k))
      if (io->MatchesName(port)) return io;
  return nullptr;
}

TInputOutput* TBlock::FindOutput(std::string_view port) const {
  for (int k : {kind::InstEventOut, kind::InstCondOut})
    for (TInputOutput* io : IOs(k))
      if (io->MatchesName(port)) return io;
  return nullptr;
}

// False when the block has no instance inputs or no network. Otherwise only the port part of each
// connection's SourceS is compared with the block's instance input names.
bool TBlock::HasConnectedInputs() const {
  if ((Elem[kind::InstEventIn].empty() && Elem[kind::InstCondIn].empty()) || !Net) return false;
  for (int k : {kind::EventConnection, kind::DataConnection})
    for (TConnection* c : Net->Connections(k)) {
      std::string inst, port;
      SplitPort(c->SourceS, inst, port);
      for (int ik : {kind::InstEventIn, kind::InstCondIn})
        for (TInputOutput* io : IOs(ik))
          if (io->MatchesName(port)) return true;
    }
  return false;
}

}  // namespace quvo::model
