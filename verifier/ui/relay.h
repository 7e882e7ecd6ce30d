// The explorer's and the engine's reports, carried to the main window's thread. The explorer calls
// this object from its worker thread; each call only emits a signal, and the window's slots (connected
// with the default connection, so queued when the caller is another thread) update the controls.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "explorer/view.h"

namespace quvo::ui {

class TExplorerRelay : public QObject, public explorer::ExplorerView {
  Q_OBJECT
 public:
  using QObject::QObject;

  void SetStateNumber(int store, std::uint32_t states, std::uint32_t arcs) override {
    emit stateNumber(store, states, arcs);
  }
  void Status(std::string_view m) override { emit status(QString::fromUtf8(m.data(), static_cast<int>(m.size()))); }
  void Progress(std::string_view m) override { emit progress(QString::fromUtf8(m.data(), static_cast<int>(m.size()))); }
  void CheckLabel(std::string_view m) override {
    emit checkLabel(QString::fromUtf8(m.data(), static_cast<int>(m.size())));
  }
  void StateBoxText(std::string_view t) override {
    emit stateBoxText(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
  }
  void StateBoxList(const std::vector<std::uint32_t>& e) override {
    emit stateBoxList(QList<quint32>(e.begin(), e.end()));
  }
  void RunEnded(explorer::RunKind kind, int result) override {
    emit runEnded(kind == explorer::RunKind::Search ? 1 : 0, result);
  }

 signals:
  void stateNumber(int store, quint32 states, quint32 arcs);
  void status(const QString& message);
  void progress(const QString& message);
  void checkLabel(const QString& message);
  void stateBoxText(const QString& text);
  void stateBoxList(const QList<quint32>& entries);
  // kind: 0 generation, 1 search
  void runEnded(int kind, int result);
};

}  // namespace quvo::ui
