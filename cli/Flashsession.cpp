#include "Flashsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTime>
#include <QTimer>
#include <optional>

#include "Application.h"
#include "Cliviews.h"
#include "Errorboundary.h"
#include "Firmwarecheck.h"
#include "Headlessdriver.h"
#include "Interruption.h"
#include "Linkdrain.h"
#include "Modbusconnection.h"
#include "Packagefirmware.h"
#include "Pathtext.h"
#include "Portdiagnosis.h"
#include "Profilebridge.h"
#include "Quotedtext.h"
#include "Runcontroller.h"
#include "Runoutcome.h"
#include "Serialoptions.h"
#include "Timelimit.h"
#include "Unitrecord.h"
#include "Unwrittentext.h"
#include "Wireobserver.h"

namespace {

TRunKind KindOf(SessionAction action) {
  switch (action) {
    case SessionAction::Verify: return TRunKind::Verify;
    case SessionAction::EraseAll: return TRunKind::Erase;
    case SessionAction::Write:
    case SessionAction::StartApplication: break;
  }
  return TRunKind::Write;
}

// How long the links may take to finish what they hold, as a safety net on
// top of their own read time-outs and retries.
constexpr int kSettleLimitMs = 30000;

// What a run ended before its end leaves behind, for the operator on
// stderr; `cause` says what ended it. A page counts as written (verified)
// once the device has acknowledged its page command: a page whose transfer
// was under way is not on the device.
QString EndedRunAccount(const QString& cause, SessionAction action, const TMainForm& form, bool found,
                        const WireFigures& wire, const RunReport& report) {
  int finished = 0;
  for (int i = 0; i < 4; ++i)
    if (form.StepResult(i) != TStepResult::NotRun) ++finished;
  const auto written = static_cast<int>(wire.Pages[0] + wire.Pages[1]);
  const auto verified = static_cast<int>(wire.Pages[2] + wire.Pages[3]);
  QString text = cause + QStringLiteral(": ");
  if (!found) return text + QStringLiteral("no device had been found yet; nothing was written");
  if (action == SessionAction::StartApplication)
    return text + (report.Acknowledged.value_or(false)
                       ? QStringLiteral("\"Goto app.\" was acknowledged")
                       : QStringLiteral("\"Goto app.\" was not acknowledged; the device may still be in its "
                                        "bootloader"));
  if (action == SessionAction::EraseAll) {
    // A command on its way may have reached the device without its answer.
    if (!report.Acknowledged.value_or(false))
      return text + QStringLiteral(
                        "\"EraseAll\" was not acknowledged, so the flash may or may not be erased; "
                        "run erase again");
    return text + QStringLiteral(
                      "\"EraseAll\" was acknowledged and the device had not answered again: the flash "
                      "may be erased in part or whole; run erase again");
  }
  if (action == SessionAction::Verify)
    return text + QStringLiteral("%1 of 2 verify steps finished, %2 %3 verified; nothing was written")
                      .arg(finished)
                      .arg(verified)
                      .arg(verified == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
  text += QStringLiteral("%1 of 4 steps finished, %2 %3 written, %4 verified")
              .arg(finished)
              .arg(written)
              .arg(written == 1 ? QStringLiteral("page") : QStringLiteral("pages"))
              .arg(verified);
  // Once the erase-all command went out the old firmware may be gone,
  // whatever followed.
  if (form.FlashErased())
    text += QStringLiteral("; the flash was erased first");
  else if (form.EraseAcknowledged())
    text += QStringLiteral(
        "; the device took the erase-all command and had not answered again: its flash may be erased in part or "
        "whole");
  else if (form.EraseSent())
    text += QStringLiteral("; the erase-all command was sent but not acknowledged: the flash may or may not be erased");
  if (finished < 4 && (written + verified > 0 || form.EraseSent()))
    text += QStringLiteral(". The device is left in its bootloader; the next run writes it again");
  return text;
}

// Warns about every port the run will not be able to use, with the fix.
// Returns how many ports the list holds.
int SurveyAndWarn(CliOutput& out) {
  FT_STATUS listStatus = FT_OK;
  const std::vector<PortSurvey> ports = SurveyPorts(true, &listStatus);
  if (listStatus != FT_OK) {
    out.Warning(QStringLiteral("the adapter list cannot be read: %1").arg(QLatin1String(FT_StatusText(listStatus))));
    return 0;
  }
  for (const PortSurvey& p : ports) {
    if (p.OpenStatus != FT_OK) out.Warning(OpenFailureAdvice(p.Info.Path, p.OpenStatus));
    const QString latency = LatencyAdvice(p.Info);
    if (!latency.isEmpty()) out.Warning(latency);
  }
  return static_cast<int>(ports.size());
}

// One session from the forms' creation to its report: what the phases
// (search, run, drain, report) share.
struct Session {
  Session(SessionAction action, const CommonOptions& common, const FlashOptions& flash, CliOutput& out,
          RunReport* report, const QString& hexFile)
      : Action(action),
        Common(common),
        Flash(flash),
        Out(out),
        Report(report),
        HexFile(hexFile),
        Wire(common.Trace ? stderr : nullptr, TraceTimeOfDay),
        Forms(std::make_unique<TApplicationForms>()),
        MainForm(*Forms->MainForm),
        SearchForm(*Forms->PortSearchForm),
        MainView(MainForm, Run, out, Driver),
        SearchView(SearchForm, out),
        // The file named on the command line is the one written, whatever
        // the profile names. The other commands write no file: acceptance
        // opens the file dialog instead, which is answered with the file to
        // verify (or none), and the command's button is pressed once the
        // device is accepted.
        Driver(MainForm, MainView, SearchForm, SearchView,
               {hexFile,
                {action == SessionAction::Write, flash.RunApplication, flash.AllowUnwritten},
                common.ConnectTimeoutSeconds}),
        TimeLimit(QStringLiteral("the run did not end within %1 s (--timeout)").arg(common.TimeoutSeconds)) {}

  const SessionAction Action;
  const CommonOptions& Common;
  const FlashOptions& Flash;
  CliOutput& Out;
  RunReport* Report;
  const QString HexFile;
  RunController Run;
  WireObserver Wire;
  std::unique_ptr<TApplicationForms> Forms;
  TMainForm& MainForm;
  TPortSearchForm& SearchForm;
  CliMainView MainView;
  CliPortSearchView SearchView;
  THeadlessDriver Driver;
  QElapsedTimer EraseClock;
  QTimer Deadline;
  const QString TimeLimit;
  QString SearchDetail;  // what stderr said of a search that found nothing
  bool Pressed = false;  // the command's button
  bool TimedOut = false;
  int Interrupted = 0;
  bool RunBegun = false;  // the steps had begun: a device lost from then on leaves an account
  // The results as the steps ended: after "Write successful." and --run the
  // window resets itself before it closes, and its labels read "---" again.
  std::optional<std::array<TStepResult, 4>> EndedResults;
  std::array<int, 4> EndedPages{};
  bool EndedErased = false;
  std::optional<TRunOutcome> EndedOutcome;
};

// The forms as the command asks for them, before the search.
void SetUpForms(Session& s, const FirmwareFileCheck& file, const FlashSessionHooks& hooks) {
  const FlashOptions& flash = s.Flash;
  CliOutput& out = s.Out;
  TMainForm& mainForm = s.MainForm;
  TPortSearchForm& searchForm = s.SearchForm;
  mainForm.SetProfilePath(PathText(s.Common.Config));
  mainForm.SetView(&s.MainView);
  searchForm.SetView(&s.SearchView);
  RunGuarded(&s.MainView, [&] { mainForm.FormCreate(); });
  // Every step reads the file with the reader chosen above.
  mainForm.SetImageReader(file.Choice.Reader);
  if (flash.Serial && flash.TakeSerial)
    mainForm.SetSerialNumbering(TSerialNumbering{
        *flash.Serial, [&flash, &out](QString* reason) -> std::optional<uint64_t> {
          const std::optional<TSerialNumber> n = flash.TakeSerial(reason, {});
          if (n) {
            out.Info(QStringLiteral("serial number %1 (%2)").arg(n->Value).arg(QString::fromStdString(n->Source)));
            if (out.Report())
              out.Report()->Merge(
                  {{QStringLiteral("serial"), SerialRecordJson(MakeSerialRecord(n->Value, *flash.Serial, n->Source))}});
          }
          return n ? std::optional<uint64_t>(n->Value) : std::nullopt;
        }});
  mainForm.SetVerifyRunJudgedAlone(s.Action == SessionAction::Verify);
  s.Wire.Attach(mainForm.ModbusConnection1(), "main");
  s.Wire.Attach(searchForm.ModbusConnection1(), "search");
  mainForm.ModbusConnection1()->SetFastReplyEnd(flash.FastReplyEnd);
  mainForm.SetPollAtOnce(flash.FastReplyEnd);
  searchForm.ModbusConnection1()->SetFastReplyEnd(flash.FastReplyEnd);
  mainForm.SetEraseFirst(flash.EraseFirst);
  mainForm.SetVerifyAll(flash.VerifyAll);
  QObject::connect(&mainForm, &TMainForm::EraseStarted, &s.Run, [&s] {
    s.EraseClock.start();
    s.Out.Info(QStringLiteral("erasing the flash..."));
  });
  QObject::connect(&mainForm, &TMainForm::EraseEnded, &s.Run, [&s] {
    s.Out.Info(QStringLiteral("flash erased; the device answered again after %1 s")
                   .arg(s.EraseClock.nsecsElapsed() / 1e9, 0, 'f', 1));
  });
  if (hooks.BeforeStart) hooks.BeforeStart(*s.Forms);
}

// The search phase: what the port search found, and the time a found
// device has to be accepted.
void WatchSearch(Session& s) {
  CliOutput& out = s.Out;
  TPortSearchForm& searchForm = s.SearchForm;
  QObject::connect(&s.Driver, &THeadlessDriver::AcceptanceLimitPassed, &s.Run, [&s, &out] {
    const QString reason = QStringLiteral(
                               "the device answers but its bootloader does not run (register %1 is "
                               "not 1) after %2 s; start the device in its bootloader and try again")
                               .arg(DeviceRegisters::BootFlagRegister)
                               .arg(s.Common.ConnectTimeoutSeconds);
    out.Error(reason);
    s.Run.Finish(ExitStatus::Refused, reason);
  });

  QObject::connect(&searchForm, &TPortSearchForm::SearchFinished, &s.Run, [&s, &out, &searchForm](bool found) {
    CliPortSearchView& searchView = s.SearchView;
    if (found) {
      out.Info(QStringLiteral("port search: ") + searchForm.Verdict().trimmed());
      // The main window connects once the search window has closed; from
      // then on the device has its time to be accepted.
      QTimer::singleShot(0, &searchForm, [&s] { s.Driver.PressSearchOk(); });
      return;
    }
    QString reason = searchForm.Verdict().trimmed();
    if (reason.isEmpty()) reason = QStringLiteral("no matching device found");
    const QString advice = searchForm.Advice().trimmed();
    s.SearchDetail = advice.isEmpty() ? reason : reason + QStringLiteral(". ") + advice;
    out.Error(s.SearchDetail);
    // What each port did, as the search window's Details show it: the only
    // word on a network port, which the survey before the search leaves alone.
    for (const QString& line : searchForm.Journal()) out.Warning(QStringLiteral("port search: ") + line);
    if (!searchView.LastMismatch().isEmpty()) {
      const QString lastAnswer = QStringLiteral(" (last answer: %1)").arg(searchView.LastMismatch());
      reason += lastAnswer;
      s.SearchDetail += lastAnswer;
    }
    QTimer::singleShot(0, &searchForm, [&, reason] {
      RunGuarded(&searchView, [&] { searchForm.Button2Click(); });
      s.Run.Finish(ExitStatus::Refused, reason);
    });
  });
}

// The run phase: the command's button once the device is accepted, and how
// the run or the direct command ended.
void WatchRun(Session& s) {
  const SessionAction action = s.Action;
  TMainForm& mainForm = s.MainForm;
  RunController& run = s.Run;
  RunReport* report = s.Report;
  if (action != SessionAction::Write)
    QObject::connect(&mainForm, &TMainForm::StateChanged, &run, [&s, action, &mainForm](TConnectionState state) {
      if (state != csConnected || s.Pressed) return;
      s.Pressed = true;
      QTimer::singleShot(0, &mainForm, [&s, action, &mainForm] {
        RunGuarded(&s.MainView, [&] {
          if (action == SessionAction::Verify)
            mainForm.RequestVerifyRun();
          else if (action == SessionAction::EraseAll)
            mainForm.EraseRun();  // the erase step flash --erase takes, as a run of its own
          else
            mainForm.StartApplicationClick();
        });
      });
    });
  QObject::connect(&mainForm, &TMainForm::DirectCommandDone, &run, [action, &run, report](uint16_t, bool acknowledged) {
    if (run.Finished()) return;
    // The erase run ends by itself, once the device answers again.
    if (action == SessionAction::EraseAll) report->Acknowledged = acknowledged;
    if (action != SessionAction::StartApplication) return;
    report->Acknowledged = acknowledged;
    // A refusal or silence has been shown as the window's message, which
    // ended the run with its status already.
    if (acknowledged)
      run.Finish(ExitStatus::Ok);
    else
      run.Finish(ExitStatus::NoAnswer, QStringLiteral("the device did not acknowledge \"Goto app.\""));
  });

  QObject::connect(&mainForm, &TMainForm::RunStarted, &run, [&s] { s.RunBegun = true; });
  QObject::connect(&mainForm, &TMainForm::RunEnded, &run, [&s, action, &mainForm, &run](const TRunEnd& end) {
    const TRunOutcome outcome = end.Outcome;
    s.EndedErased = mainForm.FlashErased();
    s.EndedOutcome = outcome;
    s.EndedResults.emplace();
    for (int i = 0; i < 4; ++i) {
      (*s.EndedResults)[static_cast<size_t>(i)] = mainForm.StepResult(i);
      s.EndedPages[static_cast<size_t>(i)] = mainForm.PagesSent(i);
    }
    const ExitStatus status = StatusOfEnd(end);
    const QString reason = status == ExitStatus::Ok ? QString() : OutcomeReason(outcome, KindOf(action));
    if (outcome == TRunOutcome::Succeeded && s.Flash.RunApplication) {
      // The application is started and the window closes a second later;
      // the run ends when it has.
      run.Note(status, reason);
      return;
    }
    run.FinishRun(status, reason);
  });
}

// What ends a session from outside: its time limit and the first SIGINT or
// SIGTERM.
void WatchLimits(Session& s) {
  RunController& run = s.Run;
  // The time limit ends the run as a signal does (below), and the logic's
  // run ends where it stands: a completion still on its way finds no run,
  // so no step or page starts after the limit and no unfinished step is
  // shown "OK".
  s.Deadline.setSingleShot(true);
  QObject::connect(&s.Deadline, &QTimer::timeout, &run, [&s, &run] {
    // A run whose end is known already (the application started, the
    // window about to close) just ends.
    if (run.Status()) {
      run.Finish(*run.Status(), run.Reason());
      return;
    }
    s.TimedOut = true;
    run.Finish(ExitStatus::NoAnswer, s.TimeLimit);
    s.Driver.HaltAtTimeLimit();
  });
  s.Deadline.start(TimeLimitMilliseconds(s.Common.TimeoutSeconds));

  // The first SIGINT or SIGTERM: nothing new goes out, what waits is dropped,
  // and the run ends once the transaction on the line has.
  if (TInterruptionNotifier* notifier = TInterruptionNotifier::Instance())
    QObject::connect(notifier, &TInterruptionNotifier::Interrupted, &run, [&s, &run](int signo) {
      s.Interrupted = signo;
      DropQueuedRequests(s.Driver.Links());
      run.Finish(ExitStatus::NoAnswer, InterruptionText(signo));
    });
  // A signal that came before the loop runs is handled as the loop starts.
  if (InterruptionSignal())
    QTimer::singleShot(0, &run, [] { emit TInterruptionNotifier::Instance()->Interrupted(InterruptionSignal()); });
}

// The drain phase, once the loop has ended: the links finish what they hold.
// An interrupted or timed-out session's account of what it leaves behind, or that
// of a run whose device was lost, as
// stderr said it; empty otherwise.
QString Drain(Session& s) {
  if (s.Interrupted || s.TimedOut) {
    // Completions are not delivered any more, so no handler queues the next
    // request; a completion that slipped in before the loop ended is dropped too.
    s.Driver.Drain(false, kSettleLimitMs);
    s.Wire.ObserveUndelivered();
    const QString detail = EndedRunAccount(s.Interrupted ? InterruptionText(s.Interrupted) : s.TimeLimit, s.Action,
                                           s.MainForm, s.SearchForm.Found(), s.Wire.Figures(), *s.Report);
    s.Out.Error(detail);
    return detail;
  }
  // As the window, which stays open: the requests already queued (the
  // result clears of steps that had nothing to send, say) reach the device.
  s.Driver.Drain(true, kSettleLimitMs);
  // A device lost in the middle of the run (the cable out, the server gone)
  // leaves what an interrupted run leaves, and the operator is told the same.
  if (s.RunBegun && s.Run.Status() == ExitStatus::NoAnswer &&
      (s.Action == SessionAction::Write || s.Action == SessionAction::Verify)) {
    const QString detail =
        EndedRunAccount(s.Run.Reason(), s.Action, s.MainForm, s.SearchForm.Found(), s.Wire.Figures(), *s.Report);
    s.Out.Error(detail);
    return detail;
  }
  return {};
}

// The report phase: the session's status, its last words on stderr, and
// the report filled; `detail` grows by what the end of the run tells.
ExitStatus ReportSession(Session& s, QString* detail, const FlashSessionHooks& hooks) {
  CliOutput& out = s.Out;
  RunReport* report = s.Report;
  TMainForm& mainForm = s.MainForm;
  TPortSearchForm& searchForm = s.SearchForm;
  const ExitStatus status = s.Run.Status().value_or(ExitStatus::NoAnswer);
  if (!s.Interrupted && !s.TimedOut && !s.Run.Reason().isEmpty() && status != ExitStatus::Ok && !out.Quiet())
    out.Info(QStringLiteral("run ended: ") + s.Run.Reason());
  if (const std::optional<TFileCheck>& check = mainForm.FileCheck()) {
    report->FileCheck = check;
    const QString twice = WrittenTwiceSentence(s.HexFile, *check);
    if (!twice.isEmpty()) out.Warning(twice);
    if (s.EndedOutcome == TRunOutcome::UnwrittenData) *detail = UnwrittenAccount(s.HexFile, *check);
  }
  if (status == ExitStatus::Usage && detail->isEmpty()) {
    // The file was good at the start; a step found it gone or changed into
    // something unreadable, and the window's message does not say why.
    const FirmwareFileCheck again = CheckFirmwareFile(s.HexFile, s.Flash.Format);
    if (again.Failed != FirmwareFileCheck::Failure::None) {
      *detail = again.Error;
      out.Error(*detail);
    }
  }
  if (detail->isEmpty() && !searchForm.Found()) *detail = s.SearchDetail;
  // An outcome's reason names what went wrong ("no serial number could be
  // taken"); the error display said why, as stderr did.
  if (detail->isEmpty() && status != ExitStatus::Ok) *detail = s.MainView.ErrorDisplayed();

  for (size_t i = 0; i < 4; ++i) {
    report->Results[i] = s.EndedResults ? (*s.EndedResults)[i] : mainForm.StepResult(static_cast<int>(i));
    report->PagesSent[i] = s.EndedResults ? s.EndedPages[i] : mainForm.PagesSent(static_cast<int>(i));
  }
  report->Erased = s.EndedResults ? s.EndedErased : mainForm.FlashErased();
  for (int i = 0; i < 7; ++i) report->Texts[static_cast<size_t>(i)] = mainForm.IdentificationText(i);
  if (mainForm.ChangedIdentity()) {
    report->BoardIdentity = mainForm.BoardIdentity();
    report->ChangedIdentity = mainForm.ChangedIdentity();
  }
  if (searchForm.Found()) {
    report->AdapterIndex = searchForm.ModbusConnection1()->DeviceId();
    FT_PortInfo info;
    if (FT_GetPortInfo(report->AdapterIndex, &info) == FT_OK) report->Port = PathText(info.Path);
  }
  report->Wire = s.Wire.Figures();
  if (hooks.AfterRun) hooks.AfterRun(*s.Forms);
  return status;
}

}  // namespace

ExitStatus RunDeviceSession(SessionAction action, const CommonOptions& common, const FlashOptions& flash,
                            CliOutput& out, RunReport* report, const FlashSessionHooks& hooks) {
  QElapsedTimer clock;
  clock.start();
  auto done = [&](ExitStatus status, const QString& reason, const QString& detail = {}) {
    report->ExitStatus = ToInt(status);
    report->Reason = reason;
    report->Detail = detail;
    report->ElapsedSeconds = clock.nsecsElapsed() / 1e9;
    return status;
  };

  report->Steps = action == SessionAction::Write    ? ReportedSteps::All
                  : action == SessionAction::Verify ? ReportedSteps::VerifyOnly
                                                    : ReportedSteps::None;
  if (action == SessionAction::StartApplication) report->DirectCommand = DirectCommandName::GotoApp;
  if (action == SessionAction::EraseAll) report->DirectCommand = DirectCommandName::EraseAll;

  // The file is checked before any port is touched: a bad file costs the
  // operator nothing on the line.
  const bool readsFile = action == SessionAction::Write || action == SessionAction::Verify;
  QString hexFile = readsFile ? PathText(AbsolutePathBytes(flash.HexFile)) : QString();
  // A release package is checked whole before anything else; its firmware
  // then goes the way of a plain file, from the package's private folder,
  // and a device must match the package's product as well as the profile.
  PackageFirmware package;
  FlashOptions fromPackage = flash;
  const bool isPackage = readsFile && IsPackageFile(hexFile, flash.Format);
  if (isPackage) {
    package = OpenPackageFirmware(hexFile, common, true);
    if (!package.Warning.isEmpty()) out.Warning(package.Warning);
    if (out.Report()) out.Report()->Merge({{QStringLiteral("package"), package.Json(hexFile)}});
    if (package.Failed) {
      out.Error(package.Error);
      return done(ExitStatus::PackageRefused, package.Error);
    }
    out.Info(QStringLiteral("package %1: %2 version %3, signed by %4")
                 .arg(QuotedText(hexFile), QuotedText(PathText(package.Opened.Manifest.FirmwareName)),
                      QuotedText(QString::fromStdString(package.Opened.Manifest.Version)), package.Signer()));
    fromPackage.HexFile = PathBytes(package.FirmwarePath);
    fromPackage.Format = package.Format;
    hexFile = package.FirmwarePath;
  }
  SetReleaseProduct(isPackage ? std::optional<TProduct>(package.Opened.Manifest.Product) : std::nullopt);
  const FlashOptions& used = isPackage ? fromPackage : flash;
  TFileContents contents;
  if (readsFile) contents.Load(PathBytes(hexFile));
  const FirmwareFileCheck file = readsFile ? CheckFirmwareFile(contents, hexFile, used.Format) : FirmwareFileCheck{};
  if (file.Failed != FirmwareFileCheck::Failure::None) {
    out.Error(file.Error);
    // The report's message in the window's words where the window has them,
    // its reason as stderr says it.
    return done(ExitStatus::Usage, WindowText(file), file.Error);
  }
  if (const QString overData = SerialOverDataError(used, contents, file.Choice.Reader, hexFile); !overData.isEmpty()) {
    out.Error(overData);
    return done(ExitStatus::Usage, overData);
  }

  if (SurveyAndWarn(out) == 0)
    out.Warning(
        QStringLiteral("no adapter in the list: plug in the FTDI adapter, or name its port with --port "
                       "(or QUARNEL_PORTS), or add the simulated device with --simulator"));

  Session s(action, common, used, out, report, hexFile);
  SetUpForms(s, file, hooks);
  WatchSearch(s);
  WatchRun(s);
  WatchLimits(s);
  QTimer::singleShot(0, &s.MainForm,
                     [&s] { RunGuarded(&s.MainView, [&s] { s.MainForm.ApplicationEvents1Activate(); }); });
  QCoreApplication::exec();
  s.Deadline.stop();
  s.Driver.StopAcceptanceLimit();

  QString detail = Drain(s);
  const ExitStatus status = ReportSession(s, &detail, hooks);

  // The window closes when the application ends: an accepted connection is
  // closed first.
  if (!s.MainView.Closed()) RunGuarded(&s.MainView, [&s] { s.MainForm.FormClose(); });
  RunGuarded(&s.MainView, [&s] { s.MainForm.FormDestroy(); });
  s.Wire.DetachAll();
  s.Forms.reset();
  SetReleaseProduct(std::nullopt);
  return done(status, s.Run.Reason(), detail);
}
