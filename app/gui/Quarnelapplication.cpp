#include "Quarnelapplication.h"

#include <QMessageBox>

#include "Errorboundary.h"
#include "Layoutfonts.h"

QuarnelApplication::QuarnelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quarnel"));
  // The desktop entry of the installed program: the window manager shows
  // its name and icon for these windows.
  setDesktopFileName(QStringLiteral(QUARNEL_APP_ID));
  // Before any window is made, so the windows' Tahoma resolves to it.
  LoadLayoutFonts();
}

bool QuarnelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowEscapedError(std::current_exception());
  }
  return false;
}

void QuarnelApplication::ShowEscapedError(std::exception_ptr error) {
  QString text;
  try {
    text = DescribeError(error);
  } catch (...) {
    // Describing must not raise again from inside the display.
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarnel"), text, QMessageBox::Ok, activeWindow());
  box.exec();
}
