// The engine's reports to the main window (private to the window's files).
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <atomic>
#include <mutex>

#include "bridge/zorik.h"
#include "ui/checkpage.h"
#include "ui/tavrixface.h"

namespace quvo::ui {

// The engine's reports, carried to the window's thread as queued signals.
class TTavrixFace::EngineRelay : public QObject, public bridge::ZorikCallbacks {
 public:
  explicit EngineRelay(TTavrixFace& w) : w_(w) {}
  void CounterLabel(const std::string& text) override {
    Post([this, t = QString::fromStdString(text)] { w_.labRG1Caption->setText(t); });
  }
  // "Wait" sends an empty status over and over, and the counter goes up once per state: only the
  // latest status and count travel, one post at a time.
  void Status(const std::string& text) override {
    {
      std::lock_guard<std::mutex> g(mu_);
      status_ = QString::fromStdString(text);
    }
    if (!statusPending_.exchange(true))
      Post([this] {
        statusPending_.store(false);
        std::lock_guard<std::mutex> g(mu_);
        w_.StatusMsg(status_);
      });
  }
  void AddLog(const std::string& line) override {
    Post([this, t = QString::fromStdString(line)] {
      w_.CheckPage->Terminal->addItem(t);
      w_.CheckPage->Terminal->scrollToBottom();
    });
  }
  void StatesNum(std::uint32_t n) override {
    count_.store(n);
    if (!countPending_.exchange(true))
      Post([this] {
        countPending_.store(false);
        w_.SetStateNumber(w_.explorer_->ActiveRGNumber, count_.load(), 0);
      });
  }
  void SetOKButton() override { Post([this] { w_.CheckPage->btNext->setEnabled(true); }); }
  void UnSetOKButton() override { Post([this] { w_.CheckPage->btNext->setEnabled(false); }); }
  void SetStopButton() override { Post([this] { w_.CheckPage->btStop->setEnabled(true); }); }
  void UnSetStopButton() override { Post([this] { w_.CheckPage->btStop->setEnabled(false); }); }

 private:
  template <class F>
  void Post(F&& f) {
    // Queued to the window's thread whatever thread calls; the slot checks where it runs.
    QMetaObject::invokeMethod(
        &w_,
        [this, f = std::forward<F>(f)] {
          RequireGuiThread(&w_, "engine report");
          f();
        },
        Qt::QueuedConnection);
  }
  TTavrixFace& w_;
  std::mutex mu_;
  QString status_;
  std::atomic<bool> statusPending_{false};
  std::atomic<std::uint32_t> count_{0};
  std::atomic<bool> countPending_{false};
};

}  // namespace quvo::ui
