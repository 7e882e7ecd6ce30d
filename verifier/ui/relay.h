// The explorer's and the engine's reports, carried to the main window's thread. The explorer calls
// this object from its worker thread; each call only emits a signal, and the window's slots (connected
// with the default connection, so queued when the caller is another thread) update the controls.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

#include "explorer/view.h"

namespace quvo::ui {

class TExplorerRelay : public QObject, public explorer::ExplorerView {
  Q_OBJECT
 public:
  using QObject::QObject;

  // A generation shows its count once per level, which can be once per state: only the latest count
  // travels, and a new signal is sent only when the window has taken the previous one (TakeStateNumber).
  void SetStateNumber(int store, std::uint32_t states, std::uint32_t arcs) override {
    Counter& c = counters_[store == 2 ? 1 : 0];
    c.value.store((std::uint64_t{states} << 32) | arcs);
    if (!c.pending.exchange(true)) emit stateNumber(store);
  }
  void TakeStateNumber(int store, quint32& states, quint32& arcs) {
    Counter& c = counters_[store == 2 ? 1 : 0];
    c.pending.store(false);
    std::uint64_t v = c.value.load();
    states = static_cast<quint32>(v >> 32);
    arcs = static_cast<quint32>(v);
  }
  void Status(std::string_view m) override { emit status(QString::fromUtf8(m.data(), static_cast<int>(m.size()))); }
  // Progress texts come per wave or per path: as with the counts, only the latest one travels.
  void Progress(std::string_view m) override {
    {
      std::lock_guard<std::mutex> g(progressMu_);
      progress_ = QString::fromUtf8(m.data(), static_cast<int>(m.size()));
    }
    if (!progressPending_.exchange(true)) emit progress();
  }
  QString TakeProgress() {
    std::lock_guard<std::mutex> g(progressMu_);
    progressPending_.store(false);
    return progress_;
  }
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
  void stateNumber(int store);
  void status(const QString& message);
  void progress();
  void checkLabel(const QString& message);
  void stateBoxText(const QString& text);
  void stateBoxList(const QList<quint32>& entries);
  // kind: 0 generation, 1 search
  void runEnded(int kind, int result);

 private:
  struct Counter {
    std::atomic<std::uint64_t> value{0};
    std::atomic<bool> pending{false};
  };
  Counter counters_[2];
  std::mutex progressMu_;
  QString progress_;
  std::atomic<bool> progressPending_{false};
};

}  // namespace quvo::ui
