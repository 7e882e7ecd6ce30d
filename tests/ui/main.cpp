// The window tests run inside the desktop program's application object, on the offscreen platform
// unless another one is chosen (screenshots under a real X server).
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/errorhandler.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  quvo::ui::TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
