/*
 * Records and reports exceptions that escape the desktop program's event handlers. AppendErrorLog
 * flattens a message into one time-stamped line. It appends the line to a log beside the program,
 * or under the XDG state folder when that folder is not writable. UnexpectedErrorHandler writes
 * the log first, then shows the message through a replaceable ShowMessage. TApplication routes
 * every event through notify, catches any exception there and hands it to its handler, so the
 * event loop keeps running.
 */
#include "ui/errorhandler.h"

#include <unistd.h>

#include <QMessageBox>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quvo::ui {

namespace fs = std::filesystem;

// "/usr/bin/quvo" gives "quvo.error.log"; an existing extension is replaced, so "quvo.bin" gives
// the same name.
std::string ErrorLogName(const std::string& programPath) {
  return fs::path(programPath).filename().replace_extension(".error.log").string();
}

std::string ErrorLogFallbackFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only absolute values are used; a relative XDG_STATE_HOME falls through to HOME.
  if (state && state[0] == '/') return (fs::path(state) / "quvo").string();
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return (fs::path(home) / ".local" / "state" / "quvo").string();
  // An empty result means there is no fallback folder, and AppendErrorLog then gives up.
  return {};
}

static bool AppendLine(const fs::path& file, const std::string& line) {
  // Binary mode writes "\r\n" as is; app appends, creating the file when it is missing.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << line << "\r\n";
  out.flush();
  // Flushing first means a write error shows up in the returned state.
  return static_cast<bool>(out);
}

std::string AppendErrorLog(const std::string& programPath, const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One message is one line of the log.
  std::string text = message;
  // Carriage returns and line feeds become spaces, so "a\nb" is logged as "a b".
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string line = std::string(stamp) + " : " + text;

  const fs::path beside = fs::path(programPath).parent_path() / ErrorLogName(programPath);
  // A bare program name has an empty parent folder and goes straight to the fallback; otherwise
  // the folder must pass the write-access test and the append must succeed.
  if (!beside.parent_path().empty() && access(beside.parent_path().c_str(), W_OK) == 0 &&
      AppendLine(beside, line))
    return beside.string();
  const std::string folder = ErrorLogFallbackFolder();
  if (folder.empty()) return {};
  std::error_code ec;
  // The error_code from creating the folder is ignored; a failure shows up when the append fails.
  fs::create_directories(folder, ec);
  const fs::path fallback = fs::path(folder) / ErrorLogName(programPath);
  return AppendLine(fallback, line) ? fallback.string() : std::string();
}

UnexpectedErrorHandler::UnexpectedErrorHandler(std::string programPath) : program_(std::move(programPath)) {
  // The default dialog can be replaced, for example by tests, through the public ShowMessage.
  ShowMessage = [](const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
  };
}

void UnexpectedErrorHandler::Handle(const QString& message) {
  // The log is written before the message is shown, so the entry exists even while the box is
  // open.
  lastLog_ = AppendErrorLog(program_, message.toStdString());
  if (ShowMessage) ShowMessage(message);
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), handler_(QCoreApplication::applicationFilePath().toStdString()) {
  setApplicationDisplayName("Quvo!");
}

TApplication::~TApplication() = default;

// An exception escaping delivery is handled here and the event counts as not handled (false).
bool TApplication::notify(QObject* receiver, QEvent* e) {
  try {
    return QApplication::notify(receiver, e);
  } catch (const std::exception& ex) {
    handler_.Handle(QString::fromStdString(ex.what()));
  } catch (...) {
    handler_.Handle("Unknown exception");
  }
  return false;
}

}  // namespace quvo::ui
