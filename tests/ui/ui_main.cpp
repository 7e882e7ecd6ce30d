// The window tests run inside the desktop program's application object (offscreen unless a display is
// chosen), with Qt's settings in test mode so that no user's settings are read or written.
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "ui/errorhandler.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  // Offscreen unless a platform is chosen (the Xvfb run chooses xcb); listing the tests needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  quvo::ui::TApplication app(argc, argv);
  // An unexpected error must fail the test that caused it, never wait for a click.
  app.Handler().ShowMessage = [](const QString& m) { ADD_FAILURE() << "unexpected error: " << m.toStdString(); };
  return RUN_ALL_TESTS();
}
