// The options dialog "Options": six pages (TORV settings, Firing Rules, View, Reachability, NCES,
// System) and "OK". It lives for the whole run; the menu item "Options" shows it, "OK" hides it.
// Showing it refills the place, transition, module and folder lists from the per-model options of the
// project; hiding it stores the search path and the check marks back. Every control carries its
// setting's name as object name (TORVFileName, Make4TORVbox, GreedyMode, SpontMode, ModelTimed,
// MaxRGSize, cbRecursiveMC, VList, TrList, ListOfModules, optVarCombList, cbRGShowTrans, ...,
// SearchPath, FolderList), so the main window and tests find them with findChild.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "ui/optionsettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quvo::model {
class Project;
}

namespace quvo::ui {

class TFormOptions : public QDialog {
  Q_OBJECT

 public:
  // `project` holds the per-model options (Project::Opt), the folders (Project::ctx) and the built
  // model that "+IOs" and "Save" use; it must outlive the dialog. The dialog keeps
  // project.ctx.Options equal to its model settings at every change.
  explicit TFormOptions(model::Project& project, QWidget* parent = nullptr);
  ~TFormOptions() override;

  // The current values of the controls.
  OptionSettings Settings() const;

  // The Check page's duplicates: each sets the control here (emitting nothing when the value is
  // already there). SpontMode 0 "Single", 1 "Combinations", 2 "Maximal"; GreedyMode 0 "All greedy",
  // 1 "Combinations".
  void SetModelTimed(bool on);
  void SetRecursiveMC(bool on);
  void SetSpontMode(int index);
  void SetGreedyMode(int index);

  // What showing the dialog does: the lists and their marks refilled from the per-model options and
  // the search path recomposed. For a main window that changed the model while the dialog is open.
  void Refill();

  // Seams for the two modal windows the dialog opens ("Save" and its messages); tests replace them.
  // AskSaveFile(parent, folder, proposed file name, filter) -> chosen file, empty when cancelled.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> AskSaveFile;
  std::function<void(QWidget*, const QString&)> ShowMessage;

 signals:
  // "Model Timed" changed (by a click or by SetModelTimed).
  void modelTimedChanged(bool on);
  // "Recursive Model Checking" changed.
  void recursiveMCChanged(bool on);
  // The text of "Max.Size" changed: the main window passes it to Explorer::SetSizeLimit, which takes a
  // positive whole number and ignores any other text.
  void maxSizeEdited(const QString& text);
  // Any setting changed (for the views' display switches).
  void settingsChanged();
  // "OK", hiding or closing stored the search path and the marks: the main window redraws.
  void stored();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Controls;
  void BuildPages();
  void FillLists();
  void TakeMarks();
  void StoreMarks();
  void StoreModelOptions();
  void ComposeSearchPath();
  void StoreSearchPath();
  void PageChanged(int index);
  void PlusIOs(bool events);
  void SaveVariables();
  void AddCombination();
  void ChooseCombination(int index);
  void DeleteCombination();

  model::Project& project_;
  Controls* c_;
  bool filling_ = false;
};

}  // namespace quvo::ui
