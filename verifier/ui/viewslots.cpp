/*
 * Wraps each view widget in a slot widget that fills itself through a margin-free layout and keeps
 * the pointers it needs: the model root, the store, the path or the tree nodes. Those pointers let
 * saving refuse when nothing is shown. Paths arrive as plain vectors of state numbers and are
 * turned into SmallListLong before a view gets them. The model and state slots ask their store
 * callback at the moment a Selection reports a new current state, so they use whichever store is
 * current then. The tree slot keeps its own node list numbered in the same order as the window's.
 */
#include "ui/viewslots.h"

#include <QVBoxLayout>

#include "explorer/evolution.h"
#include "explorer/statelist.h"
#include "model/block.h"
#include "model/timoptions.h"
#include "ui/windowtext.h"

namespace quvo::ui {

namespace {
void Fill(QWidget* slot, QWidget* view) {
  auto* layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
}
// Keeps the numbers in their order, duplicates included.
explorer::SmallListLong PathList(const std::vector<std::uint32_t>& path) {
  explorer::SmallListLong p;
  for (std::uint32_t n : path) p.Add(n);
  return p;
}
}  // namespace

TModelViewSlot::TModelViewSlot(QWidget* parent) : QWidget(parent), view_(new views::ModelCanvas(this)) {
  setObjectName("ModelSheetView");
  // The whole assembled model; the tree window's selection zooms to an instance.
  view_->setAssembled(true);
  Fill(this, view_);
}
void TModelViewSlot::ShowModel(const model::TBlock* root) {
  root_ = root;
  // The store is reset to null; the next selection or MarkPath sets it again from the callback.
  view_->setStore(nullptr);
  view_->setModel(root);
}
// Returns false when no model is shown, without asking the view.
bool TModelViewSlot::SaveWholePicture(const QString& file) { return root_ && view_->savePng(file); }
// Walks the dotted path from the root, one child per name; names that match no child are skipped.
// When several children share a name, the last one wins. For example, "Top.A.B" goes root, then
// child A, then A's child B.
void TModelViewSlot::ShowInstance(const QString& path) {
  const model::TBlock* b = root_;
  for (const QString& name : path.split('.', Qt::SkipEmptyParts)) {
    const model::TBlock* next = nullptr;
    if (b)
      for (const model::TBlock* c : b->Instances())
        if (QString::fromStdString(c->Name) == name) next = c;
    if (next) b = next;  // the root's own name (first in the path) matches no child and is passed over
  }
  if (b) view_->showInstance(b);
}
void TModelViewSlot::SetSelection(views::Selection* selection, std::function<const explorer::TStateList*()> store) {
  store_ = store;
  connect(selection, &views::Selection::currentStateChanged, this, [this, store](std::uint32_t n) {
    // The callback is called at each change, so the store current at that moment is used.
    view_->setStore(store());
    view_->setCurrentState(n);
  });
}
void TModelViewSlot::MarkPath(const std::vector<std::uint32_t>& path) {
  explorer::SmallListLong p = PathList(path);
  // The store is fetched afresh before the path is set; without a callback it is null.
  view_->setStore(store_ ? store_() : nullptr);
  view_->setPath(&p);
}

TRGViewSlot::TRGViewSlot(QWidget* parent) : QWidget(parent), view_(new views::GraphView(this)) {
  setObjectName("RGSheetView");
  Fill(this, view_);
}
void TRGViewSlot::ShowGraph(const explorer::TStateList* store) {
  // Kept so SaveWholePicture can refuse when no graph is shown.
  store_ = store;
  view_->showStore(store);
}
void TRGViewSlot::MarkStates(const std::vector<std::uint32_t>& states) { view_->setMarkedStates(states); }
void TRGViewSlot::MarkPath(const std::vector<std::uint32_t>& path) {
  explorer::SmallListLong p = PathList(path);
  view_->setPath(&p);
}
bool TRGViewSlot::SaveWholePicture(const QString& file) { return store_ && view_->savePng(file); }

namespace {
// The names of the flat net's places and transitions as the options' lists have them ("p3/name").
void NetNames(const explorer::TStateList* store, std::vector<std::string>& places, std::vector<std::string>& trans) {
  places.clear();
  trans.clear();
  // Names are filled only when the store's model is a TEvolutionLite; otherwise both lists stay
  // empty.
  if (const auto* net = store ? dynamic_cast<const explorer::TEvolutionLite*>(store->Model) : nullptr) {
    model::TimOptions names;
    names.FillVariables(*net);
    places = std::move(names.PlList);
    trans = std::move(names.TrList);
  }
}
}  // namespace

TTimeDiagramSlot::TTimeDiagramSlot(QWidget* parent) : QWidget(parent), view_(new views::TimeDiagramView(this)) {
  setObjectName("TDView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}
QString TTimeDiagramSlot::ShowPath(const std::vector<std::uint32_t>& path, const explorer::TEvolution* gen,
                                   const std::vector<Row>& rows) {
  explorer::SmallListLong p;
  for (std::uint32_t n : path) p.Add(n);
  std::vector<views::VarRec> vars;
  for (const Row& r : rows) {
    views::VarRec v;
    v.Name = r.Name;
    // A transition becomes an event row that lists its number; a place becomes a data row that
    // names its place. Tags read "t3" or "p5".
    v.Typ = r.Transition ? views::EventData::Event_ : views::EventData::Data_;
    if (r.Transition) v.L.Add(static_cast<std::uint16_t>(r.Number));
    else v.Pl = r.Number;
    v.Tag = (r.Transition ? "t" : "p") + std::to_string(r.Number);
    vars.push_back(std::move(v));
  }
  QString refusal = view_->showPath(gen ? gen->RG : nullptr, p, std::move(vars));
  // The path is kept only when the view laid something out.
  if (view_->layout().Empty) path_.clear();
  else path_ = path;
  return refusal;
}
void TTimeDiagramSlot::Clear() {
  path_.clear();
  view_->clear();
}

TStateWindowSlot::TStateWindowSlot(QWidget* parent) : QWidget(parent), view_(new views::StateWindow(this)) {
  setObjectName("StateWindow");
  setWindowTitle("Selected State");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(340, 420);
}
void TStateWindowSlot::ShowState(const explorer::TStateList* store, std::uint32_t number) {
  // A null store gives no step lines.
  lines_ = store ? StateStepLines(*store, number) : std::vector<std::string>{};
  // The names are taken afresh each time: a new store may sit where an old one (of another model) was.
  std::vector<std::string> places, trans;
  NetNames(store, places, trans);
  view_->setStore(store, std::move(places), std::move(trans));
  store_ = store;
  view_->showState(number);
}
void TStateWindowSlot::SetSelection(views::Selection* selection, std::function<const explorer::TStateList*()> store) {
  // The slot shows the selection itself, in the store named at the time.
  connect(selection, &views::Selection::currentStateChanged, this,
          [this, store](std::uint32_t n) { ShowState(store ? store() : store_, n); });
  // A step activated in the window selects its target.
  connect(view_, &views::StateWindow::stateActivated, selection, &views::Selection::setCurrentState);
}

TTreeWindowSlot::TTreeWindowSlot(QWidget* parent) : QWidget(parent), view_(new views::ProjectTreeWindow(this)) {
  setObjectName("TreeWindow");
  setWindowTitle("Tree View");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(300, 300);
  connect(view_, &views::ProjectTreeWindow::instanceSelected, this, &TTreeWindowSlot::InstanceSelected);
}
void TTreeWindowSlot::Clear() {
  nodes_.clear();
  view_->treeClear();
}
int TTreeWindowSlot::AddRoot(const std::string& label) {
  // A root has parent -1 and image 0; the return value is its index in nodes_.
  nodes_.push_back({-1, label, 0});
  view_->treeAddRoot(label);
  return static_cast<int>(nodes_.size()) - 1;
}
int TTreeWindowSlot::AddChild(int parent, const std::string& label, int image) {
  nodes_.push_back({parent, label, image});
  // The window numbers its nodes in the same order; a refused parent still takes a number here.
  if (view_->treeAddChild(parent, label, image) < 0) view_->treeAddRoot(label);
  return static_cast<int>(nodes_.size()) - 1;
}
void TTreeWindowSlot::AppendText(int node, const std::string& text) {
  // An out-of-range node skips only the local label; the window still gets the text.
  if (node >= 0 && node < static_cast<int>(nodes_.size())) nodes_[node].Label += text;
  view_->treeAppendText(node, text);
}

}  // namespace quvo::ui
