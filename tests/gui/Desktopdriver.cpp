#include "Desktopdriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <cstdio>

#include "Waitfor.h"

namespace quarnel_gui_test {

QString DisplayKind() { return qEnvironmentVariable("QUARNEL_TEST_DISPLAY"); }

bool XdoTool(const QStringList& arguments, QString* error) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral("xdotool"), arguments);
  const bool done = tool.waitForFinished(kGenerousMs);
  if (done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) return true;
  if (error)
    *error =
        QStringLiteral("xdotool %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAll()));
  return false;
}

namespace {

bool ClickWindowId(unsigned long id, QPoint at, int count, int delayMs) {
  QString error;
  const bool ok =
      XdoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(id),
               QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
               QString::number(count), QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("1")},
              &error);
  if (!ok) std::fprintf(stderr, "%s\n", qPrintable(error));
  return ok;
}

}  // namespace

bool ClickAt(QWidget* window, QPoint at, int count, int delayMs) {
  // The X server queues the clicks while this process waits for xdotool; they
  // are handled once the loop runs again, one after the other, as they came.
  return ClickWindowId(static_cast<unsigned long>(window->winId()), at, count, delayMs);
}

OtherProgram::OtherProgram() {
  FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOtherProgramOption)});
  if (!FProcess.waitForStarted(kGenerousMs)) return;
  QDeadlineTimer deadline(kGenerousMs);
  while (!FProcess.canReadLine() && !deadline.hasExpired())
    if (!FProcess.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
  if (FProcess.canReadLine()) FWindowId = FProcess.readLine().trimmed().toULong();
}

OtherProgram::~OtherProgram() {
  FProcess.kill();
  FProcess.waitForFinished(kGenerousMs);
}

bool OtherProgram::Click() { return Started() && ClickWindowId(FWindowId, QPoint(20, 20), 1, 0); }

int RunOtherProgram() {
  QLabel window(QStringLiteral("another program"));
  window.setWindowTitle(QStringLiteral("Other program"));
  window.setGeometry(10, 10, 240, 120);
  window.show();
  std::printf("%lu\n", static_cast<unsigned long>(window.winId()));
  std::fflush(stdout);
  return QApplication::exec();
}

}  // namespace quarnel_gui_test
