// quarnel-cli station: every adapter at once, board after board with --loop,
// with a log of every unit.

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "Commands.h"
#include "Exitstatus.h"
#include "Hexcheck.h"
#include "Profilebridge.h"
#include "Station.h"
#include "Stationdisplay.h"

namespace {

// The report (the log) could not be written.
constexpr int kLogUnwritable = ToInt(ExitStatus::ReportUnwritable);

// SIGINT and SIGTERM reach the event loop through a pipe: the handler only
// writes the signal's number.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int sig) {
  const unsigned char n = static_cast<unsigned char>(sig);
  const ssize_t written = ::write(gSignalPipe[1], &n, 1);
  (void)written;
}

class StopSignals {
 public:
  StopSignals() {
    if (::pipe(gSignalPipe) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &FOldInt);
    sigaction(SIGTERM, &sa, &FOldTerm);
    FNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
  }
  ~StopSignals() {
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
    FNotifier.reset();
    for (int& fd : gSignalPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  QSocketNotifier* Notifier() const { return FNotifier.get(); }
  // The signal that arrived, 0 when none.
  int Take() {
    unsigned char n = 0;
    if (::read(gSignalPipe[0], &n, 1) == 1) FSignal = n;
    return FSignal;
  }
  int Signal() const { return FSignal; }

 private:
  struct sigaction FOldInt {};
  struct sigaction FOldTerm {};
  std::unique_ptr<QSocketNotifier> FNotifier;
  int FSignal = 0;
};

QByteArray StationJson(const TStation& station, int exitStatus, const QString& message, int signal) {
  QJsonArray boards;
  for (const TUnitRecord& r : station.Records()) boards.append(UnitRecordJson(r));
  QJsonObject totals;
  totals.insert(QStringLiteral("boards"), static_cast<int>(station.Records().size()));
  totals.insert(QStringLiteral("passed"), station.Passed());
  totals.insert(QStringLiteral("failed"), station.Failed());
  QJsonObject o;
  o.insert(QStringLiteral("boards"), boards);
  o.insert(QStringLiteral("totals"), totals);
  o.insert(QStringLiteral("exit_status"), exitStatus);
  o.insert(QStringLiteral("message"), message.isEmpty() ? QJsonValue::Null : QJsonValue(message));
  o.insert(QStringLiteral("signal"), signal ? QJsonValue(QString::fromLatin1(signal == SIGINT ? "SIGINT" : "SIGTERM"))
                                            : QJsonValue::Null);
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

int RunStationCommand(const CommonOptions& common, const FlashOptions& flash, const StationOptions& options,
                      CliOutput& out) {
  const QString hexFile = QFileInfo(QString::fromStdString(options.HexFile)).absoluteFilePath();
  const ReaderChoice choice = ChooseReader(hexFile, options.Format);
  if (!choice.Readable) {
    out.Error(QStringLiteral("cannot read %1: %2").arg(hexFile, choice.Problem));
    return ToInt(ExitStatus::Usage);
  }
  if (!choice.Chosen) {
    out.Error(NoFormatMessage(hexFile, choice));
    return ToInt(ExitStatus::Usage);
  }
  const HexCheck check = CheckHexFile(hexFile, choice.Reader);
  if (!check.Readable) {
    out.Error(QStringLiteral("cannot read %1: %2").arg(hexFile, check.Problem));
    return ToInt(ExitStatus::Usage);
  }
  if (check.Error != 0) {
    out.Error(RefusalMessage(check, hexFile));
    return ToInt(ExitStatus::Usage);
  }
  ReadProfile(QString::fromStdString(common.Config));
  // The file named on the command line is the one written, whatever the profile names.
  SetProfileFirmwareFile(hexFile);

  TStationSettings settings;
  settings.HexFile = hexFile;
  settings.Reader = choice.Reader;
  settings.Firmware = DescribeFirmwareFile(hexFile);
  settings.Loop = options.Loop;
  settings.SettleSeconds = options.SettleSeconds;
  settings.RunApplication = flash.RunApplication;
  settings.ConnectTimeoutSeconds = common.ConnectTimeoutSeconds;
  settings.FastReplyEnd = flash.FastReplyEnd;
  UseExitStatusTable(&settings);

  StationDisplay::Mode mode = StationDisplay::Mode::Lines;
  if (common.Json) mode = StationDisplay::Mode::Silent;
  else if (!common.Quiet && ::isatty(fileno(stderr))) mode = StationDisplay::Mode::InPlace;
  StationDisplay display(mode, common.Quiet, stderr, stdout);

  TStation station(settings, &display);
  if (!options.LogFile.empty()) {
    QString error;
    if (!station.OpenLog(QString::fromStdString(options.LogFile), &error)) {
      out.Error(error);
      if (common.Json) std::fputs(StationJson(station, kLogUnwritable, error, 0).constData(), stdout);
      return kLogUnwritable;
    }
  }

  StopSignals stopSignals;
  if (stopSignals.Notifier())
    QObject::connect(stopSignals.Notifier(), &QSocketNotifier::activated, &station, [&] {
      if (stopSignals.Signal() == 0 && stopSignals.Take() != 0) station.Stop();
    });
  QObject::connect(&station, &TStation::Ended, QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                   Qt::QueuedConnection);
  QTimer deadline;
  if (!options.Loop) {
    // A safety net: a station without --loop ends when its boards are done.
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &station, [&] {
      out.Error(QStringLiteral("the station did not end within %1 s (--timeout)").arg(common.TimeoutSeconds));
      station.Stop();
    });
    deadline.start(static_cast<int>(std::min(common.TimeoutSeconds * 1000.0, 2.0e9)));
  }
  QTimer::singleShot(0, &station, [&] { station.Start(); });
  QCoreApplication::exec();
  deadline.stop();
  display.Finish();

  int status = ToInt(ExitStatus::Ok);
  QString message;
  if (!station.LogError().isEmpty()) {
    status = kLogUnwritable;
    message = station.LogError();
    out.Error(message);
  } else if (station.Records().empty() && !stopSignals.Signal()) {
    status = ToInt(ExitStatus::Refused);
    message = QStringLiteral("no board answered on any adapter");
    out.Error(message + QStringLiteral(" (name the ports with --port or QUARNEL_PORTS)"));
  } else {
    for (const TUnitRecord& r : station.Records())
      if (!r.Passed()) {
        status = r.ExitStatus;
        message = QStringLiteral("%1: %2").arg(r.Port, r.Message.isEmpty() ? r.Outcome : r.Message);
        break;
      }
  }
  if (common.Json) {
    std::fputs(StationJson(station, status, message, stopSignals.Signal()).constData(), stdout);
    std::fflush(stdout);
  } else {
    display.Result(QStringLiteral("boards: %1, passed: %2, failed: %3")
                       .arg(station.Records().size())
                       .arg(station.Passed())
                       .arg(station.Failed()));
  }
  const int sig = stopSignals.Signal();
  if (sig != 0 && station.LogError().isEmpty()) {
    // Ended by the signal, as its sender expects: the default action, now
    // that the account is given.
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    ::raise(sig);
  }
  return status;
}
