// Selection: the state the user has selected, shared by the views of one explored graph. Every view
// that shows states follows it and sets it when the user picks a state, so selecting a state in one
// view selects it in all of them (the main window owns one and hands it to its views).
#pragma once

#include <QObject>

#include <cstdint>

namespace quvo::views {

class Selection : public QObject {
  Q_OBJECT

 public:
  explicit Selection(QObject* parent = nullptr) : QObject(parent) {}

  // The selected state's number (states are numbered from 1); 0 when none is selected.
  std::uint32_t currentState() const { return current_; }

 public slots:
  // Selects state n (0 clears the selection). currentStateChanged is emitted only on a change, so
  // views that set the selection from their own signal handlers cannot loop.
  void setCurrentState(std::uint32_t n) {
    if (n == current_) return;
    current_ = n;
    emit currentStateChanged(n);
  }

 signals:
  void currentStateChanged(std::uint32_t n);

 private:
  std::uint32_t current_ = 0;
};

}  // namespace quvo::views
