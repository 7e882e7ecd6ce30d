// A main window on a scratch start folder (torv/ and sysmod/ in place) with its file dialogs answered
// by the test, and the helpers that drive its controls.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../explorer/helpers.h"
#include "ui/checkpage.h"
#include "ui/formoptions.h"
#include "ui/tavrixface.h"

namespace quvo::ui::test {

class WindowTest : public ::testing::Test {
 protected:
  explorer::test::ScratchDir dir;
  std::unique_ptr<TTavrixFace> face;
  std::vector<FileRequest> asked;  // every file dialog the window opened
  QString answer;                  // what the dialogs answer ("" = cancelled)

  void SetUp() override {
    dir.MakeStartFolder(UI_SOURCE_ROOT);
    face = std::make_unique<TTavrixFace>(dir.path(), std::string(UI_SOURCE_ROOT) + "/sysmod");
    face->ChooseFile = [this](const FileRequest& r) {
      asked.push_back(r);
      return answer;
    };
    face->ShowMessage = [](const QString& title, const QString& text) {
      ADD_FAILURE() << "message box " << title.toStdString() << ": " << text.toStdString();
    };
    face->show();
  }
  void TearDown() override {
    face->close();
    face.reset();
  }

  // Writes a module file into the start folder, opens it with "Open model" and builds it with "Build ".
  void OpenAndBuild(const std::string& name, const std::string& xml) {
    answer = QString::fromStdString(dir.Write(name, xml));
    Click("btModel");
    answer.clear();
    asked.clear();
    Click("btBuild");
    ASSERT_TRUE(face->Project().IsBuilt()) << face->StatusText->text().toStdString();
  }

  QAction* Action(const char* name) { return face->findChild<QAction*>(name); }
  void Click(const char* name) {
    auto* b = face->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    // The page that holds the control is brought to the front first, as a user would.
    for (QWidget* w = b; w && w->parentWidget(); w = w->parentWidget())
      if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) stack->setCurrentWidget(w);
    // Near the left edge: on a radio button or a check box that is its indicator.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(std::min(8, b->width() / 2), b->height() / 2));
  }
  // A button by a mouse click, or a menu item.
  void Trigger(const char* name) {
    if (QAction* a = Action(name))
      a->trigger();
    else
      Click(name);
  }
  // Waits until no run is in progress and its end has reached the window.
  bool WaitIdle(int ms = 60000) {
    return QTest::qWaitFor([this] { return !face->RunInProgress() && !face->CheckPage->btStop->isEnabled(); }, ms);
  }
  void TypeAndEnter(QComboBox* box, const char* text) {
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  }

  static std::string Plain(QString text) { return text.remove('&').toStdString(); }
  static std::vector<std::string> Tabs(const QTabWidget* t) {
    std::vector<std::string> out;
    for (int i = 0; i < t->count(); ++i) out.push_back(t->tabText(i).toStdString());
    return out;
  }
  static std::vector<std::string> Header(const QTreeWidget* t) {
    std::vector<std::string> out;
    for (int i = 0; i < t->columnCount(); ++i) out.push_back(t->headerItem()->text(i).toStdString());
    return out;
  }
  static std::vector<std::string> Row(const QTreeWidgetItem* item) {
    std::vector<std::string> out;
    for (int i = 0; i < item->columnCount(); ++i) out.push_back(item->text(i).toStdString());
    return out;
  }
  static std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
  }
};

// p1 -> t1 -> p2 -> t2 -> p3, one token: states 1 {p1}, 2 {p2}, 3 {p3}, arcs 1->2 by t1 and 2->3 by
// t2; state 3 is the only deadlock; every state's largest count is 1, first in state 1 at place 1.
inline std::string Chain() {
  return explorer::test::Net().P("p1", 1).P("p2").P("p3").T("t1").T("t2")
      .Arc("p1", "t1").Arc("t1", "p2").Arc("p2", "t2").Arc("t2", "p3").Xml("chain");
}

// The window on a copy of the pick-and-place example. The example goes into the start folder before
// the window is made: the module search path is composed from the folders under src/ at the
// program's start.
class PickPlaceWindow : public WindowTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(UI_SOURCE_ROOT) / "examples" / "pickplace", dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WindowTest::SetUp();
  }
  void OpenAndBuildPickPlace() {
    answer = QString::fromStdString(dir.path() + "/pickplace.xml");
    Click("btModel");
    answer.clear();
    Click("btBuild");
    ASSERT_TRUE(face->Project().IsBuilt()) << face->StatusText->text().toStdString();
  }
};

}  // namespace quvo::ui::test
