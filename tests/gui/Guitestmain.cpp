// Runs the GUI tests inside one QApplication on Qt's offscreen platform, so
// they need no display (also when ctest lists them at build time), or on the
// real display run-on-display.sh gives them. With --other-program it is the
// window of another program that the desktop tests switch to.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "Desktopdriver.h"
#include "Quarnelapplication.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows remember files in the user's settings: the tests' go to a
  // folder of their own, never into the real ~/.config.
  QTemporaryDir settings;
  if (!settings.isValid()) return 2;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  // The application object of the tool itself, with its exception display.
  QuarnelApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], quarnel_gui_test::kOtherProgramOption) == 0)
    return quarnel_gui_test::RunOtherProgram();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
