// The handler of unexpected exceptions of the desktop program: an exception that escapes an event
// handler ends that command only. Its message is appended, as "date time : message", to the error log
// and shown in a message box; the program goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <string>

namespace quvo::ui {

// The error log of a program: its file name with the extension replaced by ".error.log"
// ("quvo" -> "quvo.error.log"), beside the program. When that folder cannot be written the same name
// under $XDG_STATE_HOME/quvo/ (an absolute $XDG_STATE_HOME; otherwise $HOME/.local/state/quvo/).
std::string ErrorLogName(const std::string& programPath);
std::string ErrorLogFallbackFolder();

// Appends one line "date time : message" (local time "YYYY-MM-DD hh:mm:ss", line end CR LF) to the
// error log of the program, creating the file and the fallback folder when missing. Returns the file
// written; empty when neither place could be written.
std::string AppendErrorLog(const std::string& programPath, const std::string& message);

class UnexpectedErrorHandler {
 public:
  explicit UnexpectedErrorHandler(std::string programPath);
  // Logs the message, then shows it (ShowMessage; by default a critical message box).
  void Handle(const QString& message);
  // The file the last Handle wrote ("" when none).
  const std::string& LastLogFile() const { return lastLog_; }

  std::function<void(const QString&)> ShowMessage;

 private:
  std::string program_;
  std::string lastLog_;
};

// The desktop program's application object: every event is delivered inside a guard that hands an
// escaping exception to Handler(). The program creates this instead of a plain QApplication.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  bool notify(QObject* receiver, QEvent* e) override;
  UnexpectedErrorHandler& Handler() { return handler_; }

 private:
  UnexpectedErrorHandler handler_;
};

}  // namespace quvo::ui
