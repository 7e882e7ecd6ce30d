/*
 * Checks the environment for a display and runs the main window; the tree and state windows are
 * separate top-level forms, so each is shown besides it.
 */
#include "ui/quvoapp.h"

#include <QString>

#include <cstdlib>

#include "ui/errorhandler.h"
#include "ui/tavrixface.h"

namespace quvo::ui {

bool DisplayAvailable() {
  // A variable that is set but holds an empty string counts as unset.
  for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

int RunQuvoWindow(int& argc, char** argv, const std::string& startFolder, const std::string& installedSysmod,
                  const std::string& model) {
  TApplication app(argc, argv);
  QApplication::setApplicationName("Quvo!");
  TTavrixFace face(startFolder, installedSysmod);
  face.show();
  face.TreeWindow->show();
  face.StateWindow->show();
  face.raise();
  if (!model.empty()) face.OpenModelFile(QString::fromStdString(model));
  return app.exec();
}

}  // namespace quvo::ui
