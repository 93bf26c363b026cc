#pragma once
// The application object. An error that escapes an event handler must not end
// the event loop or the process: it is shown as a modal error box and the
// application goes on, as on the desktop the tool comes from.

#include <QApplication>
#include <exception>

class QuarnelApplication : public QApplication {
 public:
  QuarnelApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The application's exception display.
  static void ShowEscapedError(std::exception_ptr error);
};
