// The views' tests run in one QApplication (the widgets need it; the layout tests do not mind it). They
// never need a real display: the offscreen platform unless the caller chose one (ctest's test listing
// runs the binary without the tests' environment).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
