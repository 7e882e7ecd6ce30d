#pragma once
// The analyzer's status window: header lines, the status text, a counter with its label, the result
// list, Stop and Exit. It lives on the window thread; the command loop reaches it only through queued
// calls (Windowed). Stop and Exit are reported as signals.
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace torv {

class StatusDialog : public QDialog {
    Q_OBJECT
public:
    explicit StatusDialog(QWidget* parent = nullptr);

    void SetStatus(const QString& text);
    void SetCounterLabel(const QString& text);
    void SetCounter(uint32_t n);             // empty for 0
    void AddResult(const QString& text);
    void SetWindowCaption(const QString& text); // "TORV", or "TORV - text"
    void SetStopEnabled(bool on);

    QLabel* status() const { return status_; }
    QLabel* counterLabel() const { return counterLabel_; }
    QLabel* counter() const { return counter_; }
    QListWidget* results() const { return results_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* exitButton() const { return exit_; }

signals:
    void stopCommand();
    void exitCommand();

public slots:
    void Stop(); // the Stop button, Ctrl+C, Ctrl+S, Enter
    void Exit(); // the Exit button, Ctrl+Q, Ctrl+E, the close box

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override {} // Escape does not close the window

private:
    QLabel* status_;
    QLabel* counterLabel_;
    QLabel* counter_;
    QListWidget* results_;
    QPushButton* stop_;
    QPushButton* exit_;
    bool exited_ = false;
};

} // namespace torv
