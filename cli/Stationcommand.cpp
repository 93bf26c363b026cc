// quarnel-cli station: every adapter at once, board after board with --loop,
// with a log of every unit.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "Commands.h"
#include "Controlport.h"
#include "Exitstatus.h"
#include "Firmwarecheck.h"
#include "Helpformat.h"
#include "Interruption.h"
#include "Linkdrain.h"
#include "Packagefirmware.h"
#include "Pathtext.h"
#include "Profilebridge.h"
#include "Quotedtext.h"
#include "Serialoptions.h"
#include "Station.h"
#include "Stationcontrol.h"
#include "Stationdisplay.h"
#include "Timelimit.h"
#include "Unitdatabase.h"

namespace {

// A safety net for the transactions on the lines to end after a signal;
// each link's own time-outs bound them.
constexpr int kDrainLimitMs = 10000;

// The report (the log) could not be written.
constexpr int kLogUnwritable = ToInt(ExitStatus::ReportUnwritable);

// The station's keys of the --json report; the common ones are added when
// the tool ends (Commandreport.h).
QJsonObject StationFields(const TStation& station) {
  QJsonArray boards;
  for (const TUnitRecord& r : station.Records()) boards.append(UnitRecordJson(r));
  QJsonObject totals;
  // Boards left alone are counted apart, as the summary of the log counts them.
  totals.insert(QStringLiteral("boards"), static_cast<int>(station.Records().size()) - station.AlreadyWritten());
  totals.insert(QStringLiteral("passed"), station.Passed());
  totals.insert(QStringLiteral("failed"), station.Failed());
  totals.insert(QStringLiteral("already_written"), station.AlreadyWritten());
  QJsonArray missing;
  for (const QString& port : station.MissingPorts()) missing.append(port);
  QJsonObject o;
  o.insert(QStringLiteral("boards"), boards);
  o.insert(QStringLiteral("totals"), totals);
  o.insert(QStringLiteral("missing_ports"), missing);
  return o;
}

// A package refused, or a plain file where only packages may go.
int RefusePackage(CliOutput& out, const QString& error) {
  out.Error(error);
  if (out.Report()) {
    out.Report()->SetMessage(error);
    out.Report()->SetReason(error);
  }
  return ToInt(ExitStatus::PackageRefused);
}

// The firmware a station writes, once checked: a plain file, or a release
// package's own firmware.
struct StationFirmware {
  QString GivenFile;  // as named on the command line, absolute
  QString HexFile;    // the file each board's steps read
  bool IsPackage = false;
  PackageFirmware Package;
  FirmwareFileCheck File;
};

// The firmware phase, before any port: a release package is checked whole,
// its firmware is then checked as a plain file is, and every board must
// match its product. The exit status when the station must not start.
std::optional<int> CheckStationFirmware(const CommonOptions& common, const FlashOptions& flash,
                                        const StationOptions& options, CliOutput& out, StationFirmware* fw) {
  fw->GivenFile = PathText(AbsolutePathBytes(options.HexFile));
  const QString& givenFile = fw->GivenFile;
  fw->IsPackage = IsPackageFile(givenFile, options.Format);
  const bool isPackage = fw->IsPackage;
  if (options.RequireSigned && !isPackage)
    return RefusePackage(out, QStringLiteral("--require-signed: %1 is a plain firmware file, not a signed release "
                                             "package (.qpkg): nothing is written")
                                  .arg(QuotedText(givenFile)));
  PackageFirmware& package = fw->Package;
  FirmwareFormat format = options.Format;
  fw->HexFile = givenFile;
  if (isPackage) {
    package = OpenPackageFirmware(givenFile, common, true);
    if (!package.Warning.isEmpty()) out.Warning(package.Warning);
    if (out.Report()) out.Report()->Merge({{QStringLiteral("package"), package.Json(givenFile)}});
    if (package.Failed) return RefusePackage(out, package.Error);
    fw->HexFile = package.FirmwarePath;
    format = package.Format;
  }
  const QString& hexFile = fw->HexFile;
  SetReleaseProduct(isPackage ? std::optional<TProduct>(package.Opened.Manifest.Product) : std::nullopt);
  TFileContents contents;
  contents.Load(PathBytes(hexFile));
  fw->File = CheckFirmwareFile(contents, hexFile, format);
  const FirmwareFileCheck& file = fw->File;
  if (file.Failed != FirmwareFileCheck::Failure::None) {
    out.Error(file.Error);
    if (out.Report()) {
      // As flash reports it: the window's words, and what stderr said.
      out.Report()->SetMessage(WindowText(file));
      out.Report()->SetReason(file.Error);
    }
    return ToInt(ExitStatus::Usage);
  }
  if (const QString overData = SerialOverDataError(flash, contents, file.Choice.Reader, hexFile); !overData.isEmpty()) {
    out.Error(overData);
    if (out.Report()) out.Report()->SetMessage(overData);
    return ToInt(ExitStatus::Usage);
  }
  return std::nullopt;
}

// The settings phase: the command line's options as the station's settings.
TStationSettings StationSettingsOf(const CommonOptions& common, const FlashOptions& flash,
                                   const StationOptions& options, const StationFirmware& fw) {
  TStationSettings settings;
  settings.Controlled = !options.Control.empty();
  settings.RunApplication = flash.RunApplication;
  settings.ConnectTimeoutSeconds = common.ConnectTimeoutSeconds;
  settings.FastReplyEnd = flash.FastReplyEnd;
  TStationBoardChoices choices;
  choices.FirmwarePath = fw.HexFile;
  choices.Reader = fw.File.Choice.Reader;
  if (fw.IsPackage) {
    choices.PackagePath = fw.GivenFile;
    choices.Release =
        TReleaseRecord{QString::fromStdString(fw.Package.Opened.Manifest.Version), fw.Package.Signer()};
  }
  choices.Loop = options.Loop;
  choices.SettleSeconds = options.SettleSeconds;
  choices.EraseFirst = options.EraseFirst;
  choices.VerifyAll = options.VerifyAll;
  choices.AllowUnwritten = options.AllowUnwritten;
  choices.SkipPassed = options.SkipPassed;
  choices.Serial = flash.Serial;
  choices.TakeSerial = flash.TakeSerial;
  choices.StationName = QString::fromStdString(options.StationName);
  ApplyStationChoices(choices, &settings);
  return settings;
}

// How a station ended, for its exit status and report.
struct StationVerdict {
  int Status = ToInt(ExitStatus::Ok);
  QString Message;
  QString Reason;  // as stderr says it, where it says more than the message
};

// The verdict phase, once the loop has ended: the first cause in this order
// decides, and stderr says it where the display did not.
StationVerdict StationVerdictOf(const TStation& station, const StationOptions& options, bool deadlinePassed,
                                const QString& timedOut, CliOutput& out) {
  StationVerdict v;
  int& status = v.Status;
  QString& message = v.Message;
  QString& reason = v.Reason;
  const auto failed = std::find_if(station.Records().begin(), station.Records().end(),
                                   [](const TUnitRecord& r) { return !r.Passed(); });
  const std::vector<QString> missing = station.MissingPorts();
  if (!station.LogError().isEmpty()) {
    status = kLogUnwritable;
    message = station.LogError();
    out.Error(message);
  } else if (!station.SerialError().isEmpty()) {
    // The numbers ran out (or their state could not be written): no board goes without one.
    status = ToInt(ExitStatus::Refused);
    message = station.SerialError();
    out.Error(message);
  } else if (failed != station.Records().end()) {
    status = failed->ExitStatus;
    message = QStringLiteral("%1: %2").arg(QuotedText(failed->Port), failed->Message.isEmpty() ? failed->Outcome : failed->Message);
  } else if (!options.Loop && !missing.empty()) {
    // Counted as an adapter where no board was found: the station did not
    // flash every board it was given.
    status = ToInt(ExitStatus::Refused);
    message = QStringLiteral("%1: no such port").arg(QuotedText(missing.front()));
  } else if (deadlinePassed) {
    // No board failed (or none had started), but the station did not end.
    status = ToInt(ExitStatus::NoAnswer);
    message = timedOut;
  } else if (station.Records().empty() && !InterruptionSignal()) {
    status = ToInt(ExitStatus::Refused);
    message = QStringLiteral("no board answered on any adapter");
    reason = message + QStringLiteral(" (name the ports with --port or QUARNEL_PORTS)");
    out.Error(reason);
  }
  if (message.isEmpty() && InterruptionSignal()) message = InterruptionText(InterruptionSignal());
  return v;
}

}  // namespace

int RunStationCommand(const CommonOptions& common, const FlashOptions& flash, const StationOptions& options,
                      CliOutput& out) {
  StationFirmware fw;
  if (const std::optional<int> refused = CheckStationFirmware(common, flash, options, out, &fw)) return *refused;
  ReadProfile(PathText(common.Config));

  const TStationSettings settings = StationSettingsOf(common, flash, options, fw);

  StationDisplay::Mode mode = StationDisplay::Mode::Lines;
  if (common.Json)
    mode = StationDisplay::Mode::Silent;
  else if (!common.Quiet && ::isatty(fileno(stderr)))
    mode = StationDisplay::Mode::InPlace;
  StationDisplay display(mode, common.Quiet, stderr, stdout);

  // The control port sees what the display sees and passes it on.
  std::unique_ptr<TControlPort> control;
  if (settings.Controlled) {
    QString error;
    control = OpenStationControl(options, &display, &error);
    if (!control) {
      out.Error(error);
      if (out.Report()) out.Report()->SetMessage(error);
      return ToInt(ExitStatus::Usage);
    }
  }
  TStation station(settings, control ? static_cast<IStationView*>(control.get()) : &display);
  if (control) control->Attach(&station);
  if (!options.LogFile.empty()) {
    QString error;
    if (!station.OpenLog(PathText(options.LogFile), &error)) {
      out.Error(error);
      out.Report()->Merge(StationFields(station));
      return kLogUnwritable;
    }
  }

  // As flash ends its run: nothing new goes out, what waits is dropped, the
  // transaction on each line ends (no completion is delivered meanwhile, so
  // no handler sends more), then the runs are ended and logged.
  auto endRuns = [&station](const TStationStop& why) {
    const std::vector<TModbusConnection*> links = station.Links();
    DropQueuedRequests(links);
    WaitForIdleLinks(links, false, kDrainLimitMs);
    station.Stop(why);
  };
  // SIGINT and SIGTERM end the runs under way (each is logged), then the
  // account is given and the tool ends by the signal (in main).
  if (TInterruptionNotifier* notifier = TInterruptionNotifier::Instance())
    QObject::connect(notifier, &TInterruptionNotifier::Interrupted, &station, [endRuns] { endRuns({}); });
  QObject::connect(
      &station, &TStation::Ended, QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
      Qt::QueuedConnection);
  QTimer deadline;
  const QString timedOut = QStringLiteral("the station did not end within %1 s (--timeout)").arg(common.TimeoutSeconds);
  bool deadlinePassed = false;
  if (!options.Loop && !settings.Controlled) {
    // A station without --loop ends when its boards are done, or at its time
    // limit, which ends every run under way as a signal does. One that its
    // control port drives runs until a signal, as with --loop.
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &station, [&] {
      deadlinePassed = true;
      out.Error(timedOut);
      endRuns(TimeLimitStop(
          QStringLiteral("the run was ended by the time limit (--timeout %1 s)").arg(common.TimeoutSeconds)));
    });
    deadline.start(TimeLimitMilliseconds(common.TimeoutSeconds));
  }
  QTimer::singleShot(0, &station, [&] {
    // A listed port that is not there is said at once, before the adapters'
    // lines are drawn: a mistyped name would otherwise pass for an empty
    // place in the fixture.
    for (const QString& port : TStation::AbsentPorts()) {
      if (options.Loop)
        out.Warning(QStringLiteral("%1: no such port; it joins the station once it exists").arg(QuotedText(port)));
      else
        out.Error(QStringLiteral("%1: no such port").arg(QuotedText(port)));
    }
    station.Start();
    // Said once the adapters there have joined, so that a client that
    // connects on this line finds them in its first status.
    if (control && !common.Quiet)
      std::fprintf(stderr, "control port: listening on %s\n", control->Address().toLocal8Bit().constData());
    // One that came before the loop ran.
    if (InterruptionSignal() && TInterruptionNotifier::Instance())
      emit TInterruptionNotifier::Instance()->Interrupted(InterruptionSignal());
  });
  QCoreApplication::exec();
  deadline.stop();
  display.Finish();
  // Kept, not lost: said, and the boards keep their outcomes.
  if (!station.SpoolNote().isEmpty()) out.Warning(station.SpoolNote());

  const StationVerdict verdict = StationVerdictOf(station, options, deadlinePassed, timedOut, out);
  const int status = verdict.Status;
  const QString& message = verdict.Message;
  const QString& reason = verdict.Reason;
  if (common.Json) {
    out.Report()->Merge(StationFields(station));
    if (!message.isEmpty()) {
      out.Report()->SetMessage(message);
      out.Report()->SetReason(reason.isEmpty() ? message : reason);
    }
  } else {
    QString totals = QStringLiteral("boards: %1, passed: %2, failed: %3")
                         .arg(static_cast<int>(station.Records().size()) - station.AlreadyWritten())
                         .arg(station.Passed())
                         .arg(station.Failed());
    if (options.SkipPassed) totals += QStringLiteral(", already written: %1").arg(station.AlreadyWritten());
    display.Result(totals);
  }
  return status;
}

CliCommand StationCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    StationOptions& station = line.Station;
    CLI::App* cmd = program.add_subcommand(
        "station",
        Described("Flash FIRMWARE into a board on every adapter",
                  "Flash the FIRMWARE file into the device on every adapter at once (board after board with --loop)"));
    cmd->add_option("FIRMWARE", station.HexFile,
                    Described("The firmware file to write",
                              "The firmware file to write: Intel HEX, S-record, ELF or raw binary"))
        ->type_name("");
    cmd->add_option("--summary", station.SummaryFile,
                    Described("Print the figures of a unit log FILE",
                              "Print the figures of a unit log (a file, or a database's URL), in all and per "
                              "station: boards started, passed, failed, already written, the yield, boards per hour, "
                              "the mean time per board, the numbers spent and the failure reasons with their counts"))
        ->type_name("FILE");
    cmd->add_option("--since", station.Since,
                    Described("--summary: boards started at TIME or later",
                              "--summary: only the boards started at or after TIME: a local date (2027-01-05, from "
                              "its midnight) or an ISO time (2027-01-05T06:00, local; with Z or +01:00 as it says)"))
        ->type_name("TIME");
    cmd->add_option("--until", station.Until,
                    Described("--summary: boards started before TIME",
                              "--summary: only the boards started before TIME: a local date counts that whole day, "
                              "an ISO time as for --since"))
        ->type_name("TIME");
    cmd->add_flag("--loop", station.Loop,
                  Described("Board after board, until SIGINT or SIGTERM",
                            "Board after board: each adapter goes on with the next board once its board was away "
                            "for the settling time; until SIGINT or SIGTERM"));
    cmd->add_option(
           "--log", station.LogFile,
           Described("Record every board in a unit log or database",
                     "Append one JSON line per board started to FILE; a FILE ending in .sqlite or .db gets a row of "
                     "its units table instead, and postgresql://user@host:port/dbname a row in that database's"))
        ->type_name("FILE");
    cmd->add_option("--station-name", station.StationName,
                    Described("The station's name in the log's records",
                              "The station's name in every record of the log, a database's rows and a JSON-lines "
                              "file's lines alike (default: the host name)"))
        ->type_name("NAME");
    cmd->add_flag("--skip-passed", station.SkipPassed,
                  Described("Leave boards the --log has as passed alone",
                            "Look every board up in the --log by its VendorId, Model and SerialNo and leave one that "
                            "already passed with this firmware as it is (\"already written\"): nothing is written, no "
                            "number taken"));
    cmd->add_flag("--any-device", station.AnyDevice,
                  Described("Start although the profile has problems",
                            "Start although the device profile has problems, compares no identification word or there "
                            "is none: every device that answers may be written (without it the station refuses such a "
                            "profile, exit 2)"));
    cmd->add_option("--control", station.Control,
                    Described("Open a control port for test equipment",
                              "Open a control port for test equipment at unix:PATH or tcp://127.0.0.1:PORT: one JSON "
                              "object a line (status, start, stop, wait) and every board's events; the bays then "
                              "wait for start, and the station runs until SIGINT or SIGTERM"))
        ->type_name("ENDPOINT");
    cmd->add_option("--control-token-file", station.ControlTokenFile,
                    Described("The token the control port's clients show first",
                              "The token every client of the control port shows first (required for TCP): the first "
                              "line of FILE, which only its owner may read (mode 0600)"))
        ->type_name("FILE");
    cmd->add_flag("--control-allow-remote", station.ControlAllowRemote,
                  Described("Let --control listen beyond loopback",
                            "Let --control listen on an address other than loopback (the plant's network)"));
    cmd->add_flag(
        "--require-signed", station.RequireSigned,
        Described("Write only a release package a trusted key signed",
                  "Write only a release package (.qpkg) whose signature a trusted key made (--trusted-key, "
                  "/etc/quarnel/trusted-keys): a plain firmware file, or a package that fails a check, is refused "
                  "before the first board, exit 7"));
    return cmd;
  };
  c.Complete = [](CommandLine& line) -> std::string {
    if (line.Station.SummaryFile.empty() && line.Station.HexFile.empty())
      return "station: FIRMWARE is required (or --summary FILE)";
    if ((!line.Station.Since.empty() || !line.Station.Until.empty()) && line.Station.SummaryFile.empty())
      return "--since and --until apply only to --summary";
    if (line.Station.SkipPassed && (line.Station.LogFile.empty() || !line.Station.SummaryFile.empty()))
      return "--skip-passed needs --log FILE to look the boards up in";
    return CheckControlOptions(line.Station);
  };
  c.Needs = [](const CommandLine& line) {
    // --summary reads a unit log: no device, no profile, no firmware.
    const bool run = line.Station.SummaryFile.empty();
    CommandNeeds needs;
    needs.Profile = run;
    // A release package names its product itself: the profile is then compared as well where there is one.
    needs.StationProfile =
        run && !IsPackageFile(PathText(AbsolutePathBytes(line.Station.HexFile)), line.Station.Format);
    needs.Serial = run;
    needs.FirmwareOptions = run;
    return needs;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) {
    if (!line.Station.SummaryFile.empty()) return RunStationSummary(line.Station, out);
    return RunStationCommand(line.Common, line.Flash, line.Station, out);
  };
  return c;
}
