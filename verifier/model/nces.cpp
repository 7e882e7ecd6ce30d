/*
 * Builds a net of places, transitions, arcs and interface ports from an XML document and keeps
 * them in per-kind lists. Read creates the elements in bulk mode and then sorts places and
 * transitions by ID. Outside bulk mode, Add keeps those two lists in ID order; it drops duplicate
 * arcs and warns about duplicate objects. Lookups go through a per-kind name index that is rebuilt
 * lazily after any change. Later steps add the arcs written in captions, report duplicates and
 * place nodes on a grid, with warnings and errors going to the shared context.
 */
#include "model/nces.h"

#include <algorithm>
#include <map>

#include "model/xmlread.h"

namespace quvo::model {

TNCES::TNCES(ModelContext& ctx) : ctx_(&ctx) {}
TNCES::~TNCES() = default;

std::unique_ptr<TNCES> TNCES::FromFile(ModelContext& ctx, const std::string& file) {
  XmlDoc doc = ctx.Document(file, true);
  return FromDocument(ctx, *doc, file);
}

std::unique_ptr<TNCES> TNCES::FromDocument(ModelContext& ctx, const pugi::xml_document& doc, const std::string& file) {
  auto net = std::make_unique<TNCES>(ctx);
  net->SrcFileName = file;
  // TypeName also names the file in Error's reports, as TypeName + ".xml".
  net->TypeName = WithoutExtension(file);
  net->Read(doc);
  return net;
}

std::unique_ptr<TNCES> TNCES::SystemModule(ModelContext& ctx, const std::string& typeName) {
  return FromFile(ctx, ctx.SysModuleFile(typeName));
}

static bool IsNetTag(const pugi::xml_node& n) {
  std::string_view t = n.name();
  return t == "place" || t == "trans" || t == "arc" || t == "evarc" || t == "condarc";
}

void TNCES::Read(const pugi::xml_document& doc) {
  DocType = DocumentTypeOf(doc);
  ReadCtx rc{SrcFileName, DocType};
  pugi::xml_node root = doc.document_element();
  // In bulk mode Add only appends; SortNodes puts places and transitions in order once at the end.
  bulk_ = true;
  // Only the first net tag found depth first and its following siblings are read; net tags
  // elsewhere are not, and non-element nodes are skipped.
  pugi::xml_node first = FindDepthFirst(root, IsNetTag);
  for (pugi::xml_node e = first; e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    std::unique_ptr<TVisualObject> obj;
    switch (ElementKindOf(e.name(), false)) {
      case kind::Place: obj = std::make_unique<TPlace>(); break;
      case kind::Trans: obj = std::make_unique<TTransition>(); break;
      case kind::Arc: obj = std::make_unique<TSNSArc>(); break;
      case kind::EvArc: obj = std::make_unique<TEventArc>(); break;
      case kind::CondArc: obj = std::make_unique<TCondArc>(); break;
      default: continue;
    }
    obj->Fill(e, rc);
    Add(std::move(obj));
  }
  // The interface is read only when the root has a direct InterfaceList child. The lists read are
  // the first node whose kind is at least EventIn and its following siblings.
  if (root && root.child("InterfaceList")) {
    pugi::xml_node list = FindDepthFirst(root, [](const pugi::xml_node& n) {
      return ElementKindOf(n.name(), true) >= kind::EventIn;
    });
    for (pugi::xml_node l = list; l; l = l.next_sibling()) {
      std::string_view lt = l.name();
      bool evList = lt == "EventInputs" || lt == "EventOutputs";
      bool condList = lt == "InputVars" || lt == "OutputVars";
      if (!evList && !condList) continue;
      // Whether a port is an input comes from its list's tag, not from the port itself.
      bool input = lt == "EventInputs" || lt == "InputVars";
      for (pugi::xml_node c = l.first_child(); c; c = c.next_sibling()) {
        std::string_view ct = c.name();
        std::unique_ptr<TInputOutput> io;
        // The child's own tag decides its kind; children of other tags are not interface elements.
        if (ct == "Event")
          io = std::make_unique<TEventIO>();
        else if (ct == "VarDeclaration")
          io = std::make_unique<TCondIO>();
        else
          continue;
        io->FillIO(c, input, rc);
        Add(std::move(io));
      }
    }
  }
  SortNodes();
  bulk_ = false;
}

void TNCES::SortNodes() {
  // Equal numbers: the element added later goes first (Add inserts before equal numbers).
  for (int k : {kind::Place, kind::Trans}) {
    auto& v = Elem[k];
    std::vector<std::pair<TVisualObject*, std::size_t>> tmp;
    tmp.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) tmp.emplace_back(v[i], i);
    // IDs ascend, and among equal IDs the later-added element comes first, as Add's insertion
    // does. IDs added as 3, 1, 3' end up 1, 3', 3.
    std::sort(tmp.begin(), tmp.end(), [](const auto& a, const auto& b) {
      return a.first->ID != b.first->ID ? a.first->ID < b.first->ID : a.second > b.second;
    });
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = tmp[i].first;
    indexed_[k] = false;
  }
}

// The 'N' or 'S' prefix keeps name keys apart from symbolic-name keys. Arcs also get both
// endpoints, after a separator character, so arcs of the same name between different nodes are not
// duplicates.
static std::string EquivKey(char which, const TVisualObject& o) {
  std::string key(1, which);
  key += NormalizedName(which == 'N' ? o.Name : o.SymbName);
  if (auto* a = dynamic_cast<const TSNSArc*>(&o)) {
    key += '\x1f';
    key += NormalizedName(a->StartPoint);
    key += '\x1f';
    key += NormalizedName(a->EndPoint);
  }
  return key;
}

TVisualObject* TNCES::Add(std::unique_ptr<TVisualObject> e) {
  int k = e->TypeIdentifier;
  if (k < 1 || k > 9) throw ModelException("Range check error: element kind " + ToStr(k) + " added to a net");
  std::string kn = EquivKey('N', *e), ks = EquivKey('S', *e);
  // An element is a duplicate if its name key or its symbolic-name key was already seen for the
  // same kind.
  bool dup = equiv_[k].count(kn) || equiv_[k].count(ks);
  if (dup) {
    // A duplicate arc is warned about and discarded: nullptr is returned and the arc destroyed. A
    // duplicate non-arc is warned about but still added.
    if (e->IsArc()) {
      auto* a = static_cast<TSNSArc*>(e.get());
      ctx_->ModelWarnings.Append("Warning", SrcFileName, 1, a->StartPoint, a->EndPoint, CompileError::DuplicateArc);
      return nullptr;
    }
    ctx_->ModelWarnings.Append("Warning", SrcFileName, 1, e->Name, e->SymbName, CompileError::DuplicateObject);
  }
  equiv_[k].insert(kn);
  equiv_[k].insert(ks);
  TVisualObject* raw = e.get();
  owned_.push_back(std::move(e));
  auto& list = Elem[k];
  // Outside bulk mode, a place or transition that does not belong at the end is inserted before
  // the first element with an ID not below its own: adding 4 to IDs 1, 4, 7 gives 1, 4(new), 4, 7.
  if ((k == kind::Place || k == kind::Trans) && !bulk_ && !list.empty() && list.back()->ID >= raw->ID) {
    auto pos = std::lower_bound(list.begin(), list.end(), raw->ID,
                                [](const TVisualObject* o, std::uint32_t id) { return o->ID < id; });
    list.insert(pos, raw);
  } else {
    list.push_back(raw);
  }
  indexed_[k] = false;
  return raw;
}

// Adds an element owned elsewhere, with no duplicate check and no ordering; the range check
// matches Add's.
void TNCES::AppendShared(TVisualObject* e) {
  int k = e->TypeIdentifier;
  if (k < 1 || k > 9) throw ModelException("Range check error: element kind " + ToStr(k) + " added to a net");
  Elem[k].push_back(e);
  indexed_[k] = false;
}

void TNCES::InitLoop() {
  row_ = 1;
  col_ = 0;
  Exhausted = false;
}

// Walks kinds 1 to 9 in order, and each list front to back, from the cursor set by InitLoop. After
// the last element it sets Exhausted and returns nullptr.
TVisualObject* TNCES::GetNext() {
  while (row_ <= 9) {
    if (col_ < Elem[row_].size()) return Elem[row_][col_++];
    ++row_;
    col_ = 0;
  }
  Exhausted = true;
  return nullptr;
}

void TNCES::IndexList(int k) {
  auto& idx = index_[k];
  idx.clear();
  // Each element is indexed under its normalized Name and, if different, its normalized SymbName.
  for (TVisualObject* o : Elem[k]) {
    std::string a = NormalizedName(o->Name), b = NormalizedName(o->SymbName);
    idx[a].push_back(o);
    if (b != a) idx[b].push_back(o);
  }
  indexed_[k] = true;
}

const std::vector<TVisualObject*>& TNCES::Matching(int k, std::string_view name) {
  // A static empty list lets a miss still return a reference.
  static const std::vector<TVisualObject*> kNone;
  // The index is rebuilt only after a change has cleared the flag, so consecutive lookups share
  // it.
  if (!indexed_[k]) IndexList(k);
  auto it = index_[k].find(NormalizedName(name));
  return it == index_[k].end() ? kNone : it->second;
}

TVisualObject* TNCES::FirstMatch(int k, std::string_view name, std::string_view except) {
  for (TVisualObject* o : Matching(k, name))
    if (except.data() == nullptr || !o->MatchesName(except)) return o;
  return nullptr;
}

TInputOutput* TNCES::FindInput(std::string_view name) {
  // Event inputs are searched before condition inputs, so an event port wins a name both share.
  if (auto* o = FirstMatch(kind::EventIn, name)) return static_cast<TInputOutput*>(o);
  return static_cast<TInputOutput*>(FirstMatch(kind::CondIn, name));
}

TInputOutput* TNCES::FindOutput(std::string_view name) {
  if (auto* o = FirstMatch(kind::EventOut, name)) return static_cast<TInputOutput*>(o);
  return static_cast<TInputOutput*>(FirstMatch(kind::CondOut, name));
}

TSNSNode* TNCES::FindObj(std::string_view name) {
  for (int k : {1, 2, 6, 7, 8, 9})
    if (auto* o = FirstMatch(k, name)) return static_cast<TSNSNode*>(o);
  return nullptr;
}

TSNSArc* TNCES::ConnectSignal(bool event, TVisualObject* source, TVisualObject* dest) {
  if (!source || !dest) return nullptr;
  std::unique_ptr<TSNSArc> a;
  if (event)
    a = std::make_unique<TEventArc>();
  else
    a = std::make_unique<TCondArc>();
  a->TypeIdentifier = event ? kind::EvArc : kind::CondArc;
  a->StartPoint = source->Name;
  a->EndPoint = dest->Name;
  a->LoTime = 0;
  a->HiTime = kInfinite;
  a->Weight = 1;
  a->DocType = DocType;
  // The route is L-shaped: from the source across to the destination's column at the source's
  // height, then to the destination.
  a->Points = {{source->GrLeft, source->GrTop}, {dest->GrLeft, source->GrTop}, {dest->GrLeft, dest->GrTop}};
  // The result is nullptr when Add discards the arc as a duplicate.
  return static_cast<TSNSArc*>(Add(std::move(a)));
}

static bool IsEventInput(const TVisualObject* o) {
  auto* io = dynamic_cast<const TInputOutput*>(o);
  return io && io->Event && io->Input;
}
static bool IsTransition(const TVisualObject* o) { return o && o->TypeIdentifier == kind::Trans; }

void TNCES::AddHiddenArcs() {
  std::vector<TVisualObject*> targets(Elem[kind::Trans]);
  targets.insert(targets.end(), Elem[kind::EventOut].begin(), Elem[kind::EventOut].end());
  targets.insert(targets.end(), Elem[kind::CondOut].begin(), Elem[kind::CondOut].end());
  for (TVisualObject* el : targets) {
    // A caption starting with '>' lists source names separated by commas or line breaks, each with
    // an optional '>'. For a transition with caption ">p1, >t2", arcs come from p1 and from t2.
    if (el->Caption.empty() || el->Caption[0] != '>') continue;
    std::string text = el->Caption.substr(1);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find_first_of(",\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string piece = Trim(std::string_view(text).substr(start, end - start));
      start = end + 1;
      if (!piece.empty() && piece[0] == '>') piece = Trim(std::string_view(piece).substr(1));
      if (piece.empty()) continue;
      TVisualObject* src = nullptr;
      // For a transition the net's inputs are searched first, then any node through FindObj; other
      // targets use FindObj only.
      if (IsTransition(el)) src = FindInput(piece);
      if (!src) src = FindObj(piece);
      if (!src) continue;
      // The arc is an event arc for event input to transition, transition to transition, and
      // transition to event output; every other pair gets a condition arc, so p1 to a transition
      // is a condition arc.
      bool event = (IsEventInput(src) && IsTransition(el)) || (IsTransition(src) && IsTransition(el)) ||
                   (IsTransition(src) && el->TypeIdentifier == kind::EventOut);
      ConnectSignal(event, src, el);
    }
  }
}

void TNCES::Error(int code, std::string_view par1, std::string_view eTyp) {
  ctx_->ModelErrors.Append(eTyp, TypeName + ".xml", 0, par1, "", static_cast<CompileError>(code));
}

void TNCES::CheckDuplicateElements() {
  for (int k : {1, 2, 6, 7, 8, 9}) {
    std::unordered_map<std::string, std::size_t> names, symbs;
    for (TVisualObject* o : Elem[k]) {
      ++names[NormalizedName(o->Name)];
      ++symbs[NormalizedName(o->SymbName)];
    }
    // Reported once per element however many others it clashes with (linear on hostile input).
    for (TVisualObject* o : Elem[k]) {
      std::string n = NormalizedName(o->Name);
      // Counts other elements of the same Name, plus elements whose SymbName equals this Name,
      // minus itself when its own SymbName equals its Name. With A (Name x, SymbName x) and B
      // (Name y, SymbName x): A has 0 + 2 - 1 = 1 and is reported with code 25 (DuplicateObject);
      // B has 0 and is not.
      std::size_t others = names[n] - 1 + (symbs.count(n) ? symbs[n] : 0) - (NormalizedName(o->SymbName) == n ? 1 : 0);
      if (others > 0) Error(25, o->Name + " or " + o->SymbName, "Error in");
    }
  }
}

void TNCES::CheckDuplicateConditionArcsDestinations() {
  std::unordered_map<const TVisualObject*, std::size_t> seen;
  for (TSNSArc* a : CondArcs()) {
    // Arcs without a destination, or into a transition, are skipped. The second and each later arc
    // into the same destination report code 31 (MultipleCondArcs2SameIO).
    if (!a->Dest || IsTransition(a->Dest)) continue;
    if (seen[a->Dest]++ > 0) Error(31, a->Dest->Name + " or " + a->Dest->SymbName, "Error in");
  }
}

void TNCES::Process() {
  if (!Connected) Connect();
  // Any error in the shared context stops processing, including errors from other nets, and
  // Processed stays false.
  if (!ctx_->ModelErrors.empty()) return;
  CoordinatesToCell();
  Processed = true;
}

// Grid rule: the centres of places and transitions are sorted per axis; a coordinate starts a new column
// (row) when it lies at least one standard element size (40 drawing units) beyond the first coordinate
// of the current column (row). Columns and rows are numbered from 1.
void TNCES::CoordinatesToCell() {
  constexpr double kStandardSize = 40;
  std::vector<TVisualObject*> nodes(Elem[kind::Place]);
  nodes.insert(nodes.end(), Elem[kind::Trans].begin(), Elem[kind::Trans].end());
  auto assign = [&](auto coord, auto set) {
    std::vector<TVisualObject*> sorted(nodes);
    // The stable sort keeps list order, places before transitions, for equal coordinates.
    std::stable_sort(sorted.begin(), sorted.end(), [&](auto* a, auto* b) { return coord(a) < coord(b); });
    int cell = 0;
    double first = 0;
    for (TVisualObject* o : sorted) {
      // Distances are measured from the column's first coordinate, not the previous one. X values
      // 0, 30, 45, 90 give columns 1, 1, 2, 3: 30 is below 40 from 0, 45 is at least 40 from 0,
      // and 90 is at least 40 from 45.
      if (cell == 0 || coord(o) - first >= kStandardSize) {
        ++cell;
        first = coord(o);
      }
      set(o, cell);
    }
  };
  assign([](TVisualObject* o) { return o->X; }, [](TVisualObject* o, int c) { o->ColN = c; });
  assign([](TVisualObject* o) { return o->Y; }, [](TVisualObject* o, int r) { o->RowN = r; });
}

}  // namespace quvo::model
