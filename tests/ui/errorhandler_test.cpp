// The handler of unexpected exceptions: one "date time : message" line appended to the error log
// beside the program, or in the state folder when the program's folder cannot be written; the
// message is shown and the program goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>

#include "scratch.h"
#include "ui/errorhandler.h"

namespace quvo::ui {
namespace {

using model::test::ScratchDir;

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : (.*)\r\n)");

std::string MessageOf(const std::string& line) {
  std::smatch m;
  return std::regex_match(line, m, kLine) ? m[1].str() : "(bad line: " + line + ")";
}

// The message of the last line of a log.
std::string LastMessage(const std::string& text) {
  const auto start = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  return MessageOf(text.substr(start == std::string::npos ? 0 : start + 1));
}

TEST(ErrorLog, NamedLikeTheProgram) {
  EXPECT_EQ(ErrorLogName("/opt/x/quvo"), "quvo.error.log");
  EXPECT_EQ(ErrorLogName("/opt/x/quvo.bin"), "quvo.error.log");
}

TEST(ErrorLog, AppendsOneLinePerMessageBesideTheProgram) {
  ScratchDir d("quvo_ui_");
  const std::string program = d.path() + "/quvo";
  EXPECT_FALSE(d.Exists("quvo.error.log"));
  EXPECT_EQ(AppendErrorLog(program, "List index out of bounds (5)"), d.path() + "/quvo.error.log");
  const std::string once = d.Read("quvo.error.log");
  EXPECT_EQ(MessageOf(once), "List index out of bounds (5)");
  // A second message goes below the first; a message of several lines stays one line.
  AppendErrorLog(program, "two\nlines");
  const std::string twice = d.Read("quvo.error.log");
  ASSERT_TRUE(twice.starts_with(once));
  EXPECT_EQ(MessageOf(twice.substr(once.size())), "two lines");
}

TEST(ErrorLog, FallsBackToTheStateFolder) {
  ScratchDir d("quvo_ui_");
  // A program folder that cannot be written (here: one that does not exist).
  const std::string program = d.path() + "/missing/quvo";
  struct Case {
    const char* state;  // XDG_STATE_HOME, relative to the scratch folder; nullptr: unset
    const char* where;  // folder of the log, relative to the scratch folder (HOME)
  } cases[] = {{"st", "st/quvo"}, {nullptr, ".local/state/quvo"}, {"", ".local/state/quvo"}};
  for (const Case& c : cases) {
    const std::string state = c.state && *c.state ? d.path() + "/" + c.state : "";
    EnvVar home("HOME", d.path().c_str());
    EnvVar xdg("XDG_STATE_HOME", c.state ? state.c_str() : nullptr);
    const std::string file = AppendErrorLog(program, "boom");
    EXPECT_EQ(file, d.path() + "/" + c.where + "/quvo.error.log") << c.where;
    EXPECT_EQ(LastMessage(d.Read(std::string(c.where) + "/quvo.error.log")), "boom");
  }
  // A relative XDG_STATE_HOME is not a state folder: the default one is used.
  EnvVar home("HOME", d.path().c_str());
  EnvVar xdg("XDG_STATE_HOME", "relative/state");
  EXPECT_EQ(AppendErrorLog(program, "again"), d.path() + "/.local/state/quvo/quvo.error.log");
}

// An exception out of an event handler reaches the handler; the next event is delivered as usual.
class Thrower : public QObject {
 public:
  int delivered = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (++delivered == 1) throw std::runtime_error("Access violation at address 0");
    return true;
  }
};

TEST(ErrorLog, ApplicationHandlerLogsShowsAndGoesOn) {
  auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  ScratchDir d("quvo_ui_");
  EnvVar home("HOME", d.path().c_str());
  EnvVar xdg("XDG_STATE_HOME", (d.path() + "/state").c_str());
  QStringList shown;
  auto keep = app->Handler().ShowMessage;
  app->Handler().ShowMessage = [&](const QString& m) { shown << m; };
  Thrower t;
  QEvent first(QEvent::User), second(QEvent::User);
  QCoreApplication::sendEvent(&t, &first);
  QCoreApplication::sendEvent(&t, &second);
  app->Handler().ShowMessage = keep;
  EXPECT_EQ(t.delivered, 2);
  EXPECT_EQ(shown, QStringList({"Access violation at address 0"}));
  const std::string log = app->Handler().LastLogFile();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.ends_with("/ui_dialogs_tests.error.log")) << log;
  std::FILE* f = std::fopen(log.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  // The log beside the test program may hold lines of earlier runs: the last line is this one.
  EXPECT_EQ(LastMessage(text), "Access violation at address 0");
  std::remove(log.c_str());
}

}  // namespace
}  // namespace quvo::ui
