// Runs the GUI tests inside one QApplication on Qt's offscreen platform, so
// they need no display (also when ctest lists them at build time).

#include <gtest/gtest.h>

#include "Quarnelapplication.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application object of the tool itself, with its exception display.
  QuarnelApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
