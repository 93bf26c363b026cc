// The tests run inside a QCoreApplication, with the links' completions
// delivered through Qt's event loop as in the application.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Qtmessagewindow.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InstallQtMessageWindows();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
