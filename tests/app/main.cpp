// The tests run inside a QCoreApplication, with the links' completions
// delivered through Qt's event loop as in the application.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "Qtmessagewindow.h"

int main(int argc, char** argv) {
  // What the windows keep between starts goes to a folder of this run,
  // never into the real ~/.config.
  QTemporaryDir settings;
  if (!settings.isValid()) return 2;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  QCoreApplication app(argc, argv);
  InstallQtMessageWindows();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
