// The windowed start of `quvo`: whether a display is there, and the program's run with its main window.
#pragma once

#include <string>

namespace quvo::ui {

// A window can be shown: an X or Wayland display is named, or a Qt platform is chosen explicitly.
bool DisplayAvailable();

// Creates the application (with the handler of unexpected errors), the forms and the main window,
// opens `model` when given, and runs until the main window is closed. Returns the exit status.
int RunQuvoWindow(int& argc, char** argv, const std::string& startFolder, const std::string& installedSysmod,
                  const std::string& model);

}  // namespace quvo::ui
