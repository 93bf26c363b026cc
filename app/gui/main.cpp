// quarnel: writes an Intel HEX image into a Modbus RTU bootloader device.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Builtinsimulator.h"
#include "Ftd2xx.h"
#include "Logo.h"
#include "Porturl.h"
#include "Profilebridge.h"
#include "Qtmessagewindow.h"
#include "Qtwindows.h"
#include "Quarnelapplication.h"
#include "Stationmemory.h"
#include "Stationsettings.h"
#include "Stationwindow.h"
#include "Translations.h"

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

// The command line, described once for both parsers: the one that answers
// without a display and the window run's.
struct TOptions {
  QCommandLineOption Simulator{QStringLiteral("simulator"),
                               QStringLiteral("Adds a simulated device to the adapter list, to try the tool "
                                              "without hardware.")};
  QCommandLineOption Port{QStringLiteral("port"),
                          QStringLiteral("Serial port of an adapter (repeatable), or a serial device server's port "
                                         "rfc2217://HOST:PORT or tcp://HOST:PORT; the adapter list is exactly these "
                                         "ports, the network ones after the local ones, as with QUARNEL_PORTS."),
                          QStringLiteral("PATH")};
  QCommandLineOption Grab{QStringLiteral("grab"), QStringLiteral("Saves the screen MS ms after start."),
                          QStringLiteral("MS:FILE")};
  QCommandLineOption Station{QStringLiteral("station"),
                             QStringLiteral("Opens the station window: every adapter at once, one tile each.")};
  QCommandLineOption Loop{QStringLiteral("loop"), QStringLiteral("Station: board after board.")};
  QCommandLineOption Settle{QStringLiteral("settle"),
                            QStringLiteral("Station: seconds without an answer before a board counts as new (2)."),
                            QStringLiteral("S"), QStringLiteral("2")};
  QCommandLineOption Log{QStringLiteral("log"),
                         QStringLiteral("Station: appends one JSON line per board to FILE; a FILE ending in .sqlite "
                                        "or .db gets a row of its units table, postgresql://user@host:port/dbname "
                                        "a row in that database."),
                         QStringLiteral("FILE")};
  QCommandLineOption Run{QStringLiteral("run"),
                         QStringLiteral("Station: starts each board's application after a successful write.")};
  QCommandLineOption AnyDevice{QStringLiteral("any-device"),
                               QStringLiteral("Station: checks \"Any device\", so that Start opens although the "
                                              "device profile has problems, compares no identification word or "
                                              "there is none.")};
  QCommandLineOption StartAtOnce{QStringLiteral("start"), QStringLiteral("Station: presses Start at once.")};
  QCommandLineOption Erase{QStringLiteral("erase"),
                           QStringLiteral("Station: erases the whole flash before writing (\"Erase all first\").")};
  QCommandLineOption VerifyAll{QStringLiteral("verify-all"),
                               QStringLiteral("Station: verifies every page, blank ones too (\"Verify every page\").")};
  QCommandLineOption StationName{QStringLiteral("station-name"),
                                 QStringLiteral("Station: the station's name in the log's records (\"Station "
                                                "name\"; default: the host name)."),
                                 QStringLiteral("NAME")};
  QCommandLineOption SkipPassed{QStringLiteral("skip-passed"),
                                QStringLiteral("Station: leaves a board that passed with this firmware, by the log, "
                                               "as it is (\"Skip boards already written\").")};

  TOptions() { Grab.setFlags(QCommandLineOption::HiddenFromHelp); }

  void AddTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(QStringLiteral("Writes an Intel HEX image into a Modbus RTU bootloader device."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(Simulator);
    parser.addOption(Port);
    parser.addOption(Grab);
    for (const QCommandLineOption* o :
         {&Station, &Loop, &Settle, &Log, &Run, &AnyDevice, &StartAtOnce, &Erase, &VerifyAll, &SkipPassed,
          &StationName})
      parser.addOption(*o);
    parser.addPositionalArgument(QStringLiteral("FILE.hex"),
                                 QStringLiteral("The firmware file or signed release package (.qpkg), chosen at "
                                                "start in place of the profile's (station: the file every board "
                                                "gets)."),
                                 QStringLiteral("[FILE.hex]"));
  }
};

// Help and version are answered before the window system is opened, so that
// they work without a display (over ssh, or for the manual page's
// generator). Returns true when one of them was answered.
bool AnswerHelpOrVersion(int argc, char** argv, const TOptions& options) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quarnel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));
  QCommandLineParser parser;
  options.AddTo(parser);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  // Errors are left to the window run, which reports them as before.
  if (!parser.parse(QCoreApplication::arguments())) return false;
  if (parser.isSet(help) && !parser.isSet(QStringLiteral("help-all"))) {
    // The usage line names the program, not the path it was started by.
    QString text = parser.helpText();
    const QString started = QCoreApplication::arguments().constFirst();
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage + started)) text.replace(usage.size(), started.size(), QFileInfo(started).fileName());
    std::fputs(qPrintable(text), stdout);
    return true;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), QUARNEL_VERSION);
    return true;
  }
  return false;
}

// --port names the adapter list over QUARNEL_PORTS; a name written as a URL
// that is none is refused before a window opens. Returns false after saying why.
bool NameThePorts(const QStringList& given) {
  std::vector<std::string> ports;
  for (const QString& port : given) ports.push_back(port.toStdString());
  const char* variable = std::getenv("QUARNEL_PORTS");
  const std::string bad = !ports.empty() ? ftd2xx_posix::DescribeMalformedPortName(ports)
                          : variable ? ftd2xx_posix::DescribeMalformedPortName(ftd2xx_posix::SplitPortNames(variable))
                                     : std::string();
  if (!bad.empty()) {
    std::fprintf(stderr, "quarnel: %s %s\n", ports.empty() ? "QUARNEL_PORTS:" : "--port", bad.c_str());
    return false;
  }
  if (!ports.empty()) FT_SetPortPaths(ports);
  return true;
}

// The station's choices: the last start's, then what the command line says;
// nothing after saying why a value is refused.
std::optional<TStationChoices> StationChoicesOf(const QCommandLineParser& parser, const TOptions& options) {
  TStationChoices choices = RecallStationChoices(TStationChoices());
  if (!parser.positionalArguments().isEmpty()) choices.HexFile = parser.positionalArguments().constFirst();
  if (parser.isSet(options.Loop)) choices.Loop = true;
  if (parser.isSet(options.Settle)) {
    const std::string problem = CheckSettleSeconds(parser.value(options.Settle).toStdString(), &choices.SettleSeconds);
    if (!problem.empty()) {
      std::fprintf(stderr, "quarnel: --settle: %s\n", problem.c_str());
      return std::nullopt;
    }
  }
  if (parser.isSet(options.Log)) {
    choices.LogFile = parser.value(options.Log);
    choices.LogKind = LogKindOf(choices.LogFile);
  }
  choices.AnyDevice = parser.isSet(options.AnyDevice);
  if (parser.isSet(options.Erase)) choices.EraseFirst = true;
  if (parser.isSet(options.VerifyAll)) choices.VerifyAll = true;
  if (parser.isSet(options.SkipPassed)) choices.SkipPassed = true;
  if (parser.isSet(options.StationName)) choices.StationName = parser.value(options.StationName);
  return choices;
}

// quarnel --station: the station window until it is closed.
int RunStationWindow(QuarnelApplication& app, const QCommandLineParser& parser, const TOptions& options) {
  ReadProfile(QString());
  TStationSettings base;
  base.RunApplication = parser.isSet(options.Run);
  const std::optional<TStationChoices> choices = StationChoicesOf(parser, options);
  if (!choices) return 2;
  StationWindow window(base, *choices);
  window.show();
  if (parser.isSet(options.StartAtOnce))
    QTimer::singleShot(0, &window, [&window] { window.Logic().ButtonStartClick(window.Choices()); });
  ScheduleScreenGrabs(parser.values(options.Grab));
  const int result = app.exec();
  UninstallQtMessageWindows();
  return result;
}

// The main window, with the file given, until it is closed.
int RunMainWindow(QuarnelApplication& app, const QCommandLineParser& parser, const TOptions& options) {
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "quarnel: one firmware file at most, not %lld\n", static_cast<long long>(files.size()));
    return 2;
  }
  int result = 0;
  {
    QtWindows windows;
    ScheduleScreenGrabs(parser.values(options.Grab));
    QString unusable;
    // Started from a file manager nobody reads stderr: the window says it too.
    if (!files.isEmpty() && !windows.StartWithFile(files.constFirst(), &unusable))
      std::fprintf(stderr, "quarnel: %s\n", qPrintable(unusable));
    windows.Show();
    result = app.exec();
  }
  UninstallQtMessageWindows();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options;
  if (AnswerHelpOrVersion(argc, argv, options)) return 0;

  QuarnelApplication app(argc, argv);
  QuarnelApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));
  app.setWindowIcon(DrawWindowIcon());
  // The windows speak the locale's language; --help and the messages on
  // stderr stay English, as the manual page does.
  InstallTranslations(&app, QLocale::system());

  QCommandLineParser parser;
  options.AddTo(parser);
  parser.process(app);
  if (!NameThePorts(parser.values(options.Port))) return 2;

  // Completions of the links are dispatched by Qt's event loop.
  InstallQtMessageWindows(&QuarnelApplication::ShowEscapedError);

  std::unique_ptr<TBuiltInSimulator> device;
  if (parser.isSet(options.Simulator)) {
    device = StartBuiltInSimulator();
    if (!device) {
      std::fprintf(stderr, "quarnel: the simulated device could not be started\n");
      return 1;
    }
  }
  return parser.isSet(options.Station) ? RunStationWindow(app, parser, options) : RunMainWindow(app, parser, options);
}
