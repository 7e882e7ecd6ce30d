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

}  // namespace quvo::ui::test
