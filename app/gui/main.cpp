// quarnel: writes an Intel HEX image into a Modbus RTU bootloader device.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "Builtinsimulator.h"
#include "Logo.h"
#include "Qtmessagewindow.h"
#include "Qtwindows.h"
#include "Quarnelapplication.h"

namespace {

// "--grab MS:FILE" saves the screen MS milliseconds after start, for looking
// at the windows on a display nobody watches.
void ScheduleScreenGrabs(const QStringList& requests) {
  for (const QString& request : requests) {
    const qsizetype colon = request.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int delay = request.left(colon).toInt(&ok);
    const QString file = request.mid(colon + 1);
    if (colon <= 0 || !ok || delay < 0 || file.isEmpty()) {
      std::fprintf(stderr, "quarnel: --grab wants MS:FILE, not %s\n", qPrintable(request));
      continue;
    }
    QTimer::singleShot(delay, qApp, [file] {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (!screen || !screen->grabWindow(0).save(file))
        std::fprintf(stderr, "quarnel: could not save the screen to %s\n", qPrintable(file));
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  QuarnelApplication app(argc, argv);
  QuarnelApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));
  app.setWindowIcon(DrawWindowIcon());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Writes an Intel HEX image into a Modbus RTU bootloader device."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption simulator(QStringLiteral("simulator"),
                                     QStringLiteral("Adds a simulated device to the adapter list, to try the tool "
                                                    "without hardware."));
  QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Saves the screen MS ms after start."),
                          QStringLiteral("MS:FILE"));
  grab.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(simulator);
  parser.addOption(grab);
  parser.process(app);

  // Completions of the links are dispatched by Qt's event loop.
  InstallQtMessageWindows(&QuarnelApplication::ShowEscapedError);

  std::unique_ptr<TBuiltInSimulator> device;
  if (parser.isSet(simulator)) {
    device = StartBuiltInSimulator();
    if (!device) {
      std::fprintf(stderr, "quarnel: the simulated device could not be started\n");
      return 1;
    }
  }

  int result = 0;
  {
    QtWindows windows;
    windows.Show();
    ScheduleScreenGrabs(parser.values(grab));
    result = app.exec();
  }
  UninstallQtMessageWindows();
  return result;
}
