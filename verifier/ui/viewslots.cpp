#include "ui/viewslots.h"

#include "explorer/statelist.h"
#include "ui/windowtext.h"

namespace quvo::ui {

TModelViewSlot::TModelViewSlot(QWidget* parent) : QWidget(parent) { setObjectName("ModelSheetView"); }
void TModelViewSlot::ShowModel(const model::TBlock* root) { root_ = root; }
bool TModelViewSlot::SaveWholePicture(const QString&) { return false; }

TRGViewSlot::TRGViewSlot(QWidget* parent) : QWidget(parent) { setObjectName("RGSheetView"); }
void TRGViewSlot::ShowGraph(const explorer::TStateList* store) { store_ = store; }
void TRGViewSlot::MarkStates(const std::vector<std::uint32_t>&) {}
void TRGViewSlot::MarkPath(const std::vector<std::uint32_t>&) {}
bool TRGViewSlot::SaveWholePicture(const QString&) { return false; }

TTimeDiagramSlot::TTimeDiagramSlot(QWidget* parent) : QWidget(parent) { setObjectName("TDView"); }
void TTimeDiagramSlot::ShowPath(const std::vector<std::uint32_t>& path, const explorer::TEvolution*,
                                const std::vector<Row>&) {
  path_ = path;
}
void TTimeDiagramSlot::Clear() { path_.clear(); }

TStateWindowSlot::TStateWindowSlot(QWidget* parent) : QWidget(parent) {
  setObjectName("StateWindow");
  setWindowTitle("Selected State");
}
void TStateWindowSlot::ShowState(const explorer::TStateList* store, std::uint32_t number) {
  lines_ = store ? StateStepLines(*store, number) : std::vector<std::string>{};
}

TTreeWindowSlot::TTreeWindowSlot(QWidget* parent) : QWidget(parent) {
  setObjectName("TreeWindow");
  setWindowTitle("Tree View");
}
void TTreeWindowSlot::Clear() { nodes_.clear(); }
int TTreeWindowSlot::AddRoot(const std::string& label) {
  nodes_.push_back({-1, label, 0});
  return static_cast<int>(nodes_.size()) - 1;
}
int TTreeWindowSlot::AddChild(int parent, const std::string& label, int image) {
  nodes_.push_back({parent, label, image});
  return static_cast<int>(nodes_.size()) - 1;
}
void TTreeWindowSlot::AppendText(int node, const std::string& text) {
  if (node >= 0 && node < static_cast<int>(nodes_.size())) nodes_[node].Label += text;
}

}  // namespace quvo::ui
