#include "Stationbay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cassert>
#include <utility>

#include "Errorboundary.h"
#include "Exitstatus.h"
#include "Ftd2xx.h"
#include "Headlessanswers.h"
#include "Headlessdriver.h"
#include "Headlessview.h"
#include "Layertexts.h"
#include "Mainform.h"
#include "Messagekeys.h"
#include "Pathtext.h"
#include "Portsearch.h"
#include "Transactionsink.h"
#include "Unwrittentext.h"

namespace {

constexpr int kProbeIntervalMs = 500;
// Without loop, an adapter where nothing answered this often is left watched, not waited for.
constexpr int kProbesBeforeSilent = 3;
constexpr qint64 kSilenceBeforeSettledMs = 3000;

// The index the adapter list gives `path` now, or -1.
int32_t AdapterIndexOf(const QString& path) {
  uint32_t count = 0;
  if (FT_CreateDeviceInfoList(&count) != FT_OK) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    FT_PortInfo info;
    if (FT_GetPortInfo(static_cast<int32_t>(i), &info) == FT_OK && PathText(info.Path) == path)
      return static_cast<int32_t>(i);
  }
  return -1;
}

const char* const kStepNames[] = {"Flash write", "Eeprom write", "Flash verify", "Eeprom verify"};

}  // namespace

// Counts the attempts of every request the main link completes.
class TAttemptCounter : public TModbusTransactionSink {
 public:
  void DoneTransaction(TModbusTransaction transaction) override {
    Attempts += transaction.Info.Attempts;
    if (transaction.Info.Attempts > 1) Retries += transaction.Info.Attempts - 1;
  }
  uint32_t Attempts = 0;
  uint32_t Retries = 0;
};

// The port search window of one adapter, without a window: the search runs
// while the bay calls it visible; mismatch warnings are kept, not shown.
class TBaySearchView : public THeadlessView {
 public:
  explicit TBaySearchView(TStationBay& bay) : FBay(bay) {}
  void Begin() {
    FVisible = true;
    FMismatch.reset();
  }
  const std::optional<TFormMessage>& Mismatch() const { return FMismatch; }

  TModalResult MessageBox(const TFormMessage& message, const QString&, TMsgIcon icon, unsigned buttons,
                          TMsgButton defaultButton) override {
    if (icon == TMsgIcon::Warning) FMismatch = message;
    return THeadlessAnswers().Answer(message.Id, buttons, defaultButton);
  }
  // The search has already run when the main window shows it (ShowModal).
  void Close() override {
    if (!FVisible) return;
    FVisible = false;
    TPortSearchForm* form = FBay.FSearch.get();
    RunGuarded(this, [form] { form->FormClose(); });
  }
  bool IsVisible() const override { return FVisible; }

 private:
  TStationBay& FBay;
  bool FVisible = false;
  std::optional<TFormMessage> FMismatch;
};

// The main window of one adapter: the driver answers as the command line's
// flash does; the steps, pages and results come from the form's announcements.
class TBayMainView : public THeadlessView {
 public:
  explicit TBayMainView(TStationBay& bay) : FBay(bay) {}

  void SetStatusText(int panel, const QString& text) override {
    if (panel == 0 && FBay.FPhase == TStationBay::TPhase::Running && !FBay.FRunStarted) FBay.SetState(text);
  }
  TModalResult MessageBox(const TFormMessage& message, const QString&, TMsgIcon, unsigned buttons,
                          TMsgButton defaultButton) override {
    const TModalResult answer = FBay.FDriver->Answer(message, buttons, defaultButton);
    switch (message.Id) {
      case TMessageId::StartUpdateQuestion:
      case TMessageId::RunApplicationQuestion:
      case TMessageId::CloseConnectionQuestion: return answer;
      case TMessageId::UnwrittenDataQuestion:
        // The board's record says what would not have been written.
        if (answer != TModalResult::mrYes)
          if (const std::optional<TFileCheck>& check = FBay.FMain->FileCheck())
            FBay.FLastMessage = FormMessage(message.Id, UnwrittenAccount(FBay.FSettings.HexFile, *check));
        return answer;
      default: break;
    }
    FBay.MainMessage(message);
    return answer;
  }
  std::optional<QString> ExecuteOpenDialog(const QString&, const QString&) override {
    return FBay.FDriver->AnswerOpenDialog();
  }
  void Close() override { FBay.MainClosed(); }
  bool IsVisible() const override { return true; }

 private:
  TStationBay& FBay;
};

TStationBay::TStationBay(int id, const QString& port, const QString& adapterSerial, const TStationSettings& settings,
                         QObject* parent)
    : QObject(parent), FId(id), FPort(port), FAdapterSerial(adapterSerial), FSettings(settings) {
  FClock.start();
  FDisplay.Port = port;
  FDisplay.State = QCoreApplication::translate("Station", "waiting");
  MakeForms();
  NumberEveryBoard();
  BeginTheRecordFirst();
  CountAttempts();
  FProbeTimer.setSingleShot(true);
  connect(&FProbeTimer, &QTimer::timeout, this, [this] { Probe(); });
  FollowTheForms();
}

void TStationBay::MakeForms() {
  FMainView = std::make_unique<TBayMainView>(*this);
  FSearchView = std::make_unique<TBaySearchView>(*this);
  FMain = std::make_unique<TMainForm>();
  FSearch = std::make_unique<TPortSearchForm>();
  FMain->SetView(FMainView.get());
  FMain->SetPortSearchForm(FSearch.get());
  FSearch->SetView(FSearchView.get());
  FSearch->SetMainForm(FMain.get());
  FMain->ModbusConnection1()->SetFastReplyEnd(FSettings.FastReplyEnd);
  FMain->SetPollAtOnce(FSettings.FastReplyEnd);
  FMain->SetImageReader(FSettings.Reader);
  FMain->SetEraseFirst(FSettings.EraseFirst);
  FMain->SetVerifyAll(FSettings.VerifyAll);
  FSearch->ModbusConnection1()->SetFastReplyEnd(FSettings.FastReplyEnd);
  // Every board is written: the station has no command that writes nothing.
  FDriver = std::make_unique<THeadlessDriver>(
      *FMain, *FMainView, *FSearch, *FSearchView,
      THeadlessRunChoices{FSettings.HexFile, {true, FSettings.RunApplication, FSettings.AllowUnwritten},
                          FSettings.ConnectTimeoutSeconds});
  connect(FDriver.get(), &THeadlessDriver::AcceptanceLimitPassed, this, [this] {
    if (!FBoardOpen || FRunStarted || FPhase != TPhase::Running) return;
    FinishBoard(TStationEnd::NotInBootloader, BoardExitStatus(TStationEnd::NotInBootloader),
                QCoreApplication::translate("Station", "the board answers but its bootloader does not run after %1 s")
                    .arg(FSettings.ConnectTimeoutSeconds),
                QString());
    CloseLink();
  });
}

void TStationBay::NumberEveryBoard() {
  if (!FSettings.Serial) return;
  const TSerialPlacement placement = *FSettings.Serial;
  FMain->SetSerialNumbering(TSerialNumbering{
      placement, [this, placement](QString* reason) -> std::optional<uint64_t> {
        // The record is begun with the number while the source still holds
        // it: killed at any moment after, the number is in the log.
        const TRecordNumber begin = [this, placement](const TSerialNumber& n, QString* why) {
          FRecord.Serial = MakeSerialRecord(n.Value, placement, n.Source);
          FRecordBegunWithNumber = BeginRecord(why);
          return FRecordBegunWithNumber;
        };
        FRecordBegunWithNumber = false;
        const std::optional<TSerialNumber> n =
            FSettings.TakeSerial ? FSettings.TakeSerial(reason, begin) : std::nullopt;
        if (!n) return std::nullopt;
        FRecord.Serial = MakeSerialRecord(n->Value, placement, n->Source);
        FDisplay.SerialNumber = n->Value;
        emit Changed(FId);
        return n->Value;
      }});
}

void TStationBay::BeginTheRecordFirst() {
  // Once the number is taken and before anything is sent: what the handshake
  // read and the number go into the log, so that a board written is never
  // without its record.
  FMain->SetBeforeFirstPage([this](QString* reason) {
    if (std::exchange(FRecordBegunWithNumber, false)) return true;
    return BeginRecord(reason);
  });
}

void TStationBay::CountAttempts() {
  FAttempts = std::make_unique<TAttemptCounter>();
  FMain->ModbusConnection1()->RegisterClient(FAttempts.get());
}

void TStationBay::FollowTheForms() {
  connect(FSearch.get(), &TPortSearchForm::SearchFinished, this, [this](bool found) {
    // Once the search's own handler has returned.
    FDeferred.Post([this, found] { SearchFinished(found); });
  });
  connect(FMain.get(), &TMainForm::RunStarted, this, [this] {
    FRunStarted = true;
    FRecord.BootloaderVersion = FMain->BootloaderVersion();
    FDisplay.DeviceName = FMain->IdentificationText(4);
    FDisplay.SerialNo = FMain->DeviceInfo()[6];
    emit Changed(FId);
  });
  connect(FMain.get(), &TMainForm::EraseStarted, this,
          [this] { SetState(QCoreApplication::translate("Station", "erasing the flash")); });
  connect(FMain.get(), &TMainForm::StepStarted, this, [this](int step, int pageCount) {
    FDisplay.Step = step;
    FDisplay.Page = 0;
    // The pages that travel, not the section's page indexes: blank pages are not sent.
    FDisplay.Pages = FMain->PagesToSend(step);
    FStepPageCount = pageCount;
    SetState(QLatin1String(kStepNames[step & 3]));
  });
  connect(FMain.get(), &TMainForm::PageDone, this, [this](int step, int pageIndex) {
    FDisplay.Step = step;
    // The page the cursor stands at is on its way; at the section's end none is.
    const int sent = FMain->PagesSent(step) - (pageIndex < FStepPageCount ? 1 : 0);
    FDisplay.Page = std::clamp(sent, 0, FDisplay.Pages);
    emit Changed(FId);
  });
  connect(FMain.get(), &TMainForm::StepResultShown, this, [this](int step, TStepResult result) {
    if (!FBoardOpen) return;
    FDisplay.Results[static_cast<size_t>(step & 3)] = StepResultCaption(result);
    emit Changed(FId);
  });
  connect(FMain.get(), &TMainForm::RunEnded, this, [this](const TRunEnd& end) { RunEnded(end); });
}

std::vector<TModbusConnection*> TStationBay::Links() const { return FDriver->Links(); }

void TStationBay::MoveTo(TBayPhase to) {
  if (!IsBayPhaseMove(FPhase, to)) {
    qWarning("quarnel: a bay moved from %s to %s, which its phase table does not allow", BayPhaseName(FPhase),
             BayPhaseName(to));
    assert(!"a move the bay's phase table does not allow");
  }
  FPhase = to;
}

TStationBay::~TStationBay() {
  FDeferred.Clear();
  FProbeTimer.stop();
  FDriver->StopAcceptanceLimit();
  FMain->ModbusConnection1()->UnregisterClient(FAttempts.get());
  FMain->FormClose();
  FSearch.reset();
  FMain.reset();
}

bool TStationBay::Settled() const {
  if (FPhase == TPhase::Done) return true;
  // Nothing answered for a few probes and a few seconds: a board that is
  // there but slow to answer once (a busy machine, a late first reply) gets
  // its chance.
  return !Busy() && !FBoardOpen && FProbes >= kProbesBeforeSilent && FSilentSince &&
         FClock.elapsed() - *FSilentSince >= kSilenceBeforeSettledMs;
}

void TStationBay::SetState(const QString& state) {
  FDisplay.State = state;
  emit Changed(FId);
}

void TStationBay::Start() {
  if (FPhase != TPhase::Idle) return;
  Probe();
}

void TStationBay::Stop(const TStationStop& why) {
  if (!FStopping) FStop = why;
  FStopping = true;
  FProbeTimer.stop();
  FDriver->StopAcceptanceLimit();
  if (FPhase == TPhase::Probing) FSearchView->Close();
  // Ends the run under way, which reports its outcome at once.
  if (Busy()) CloseLink();
  MoveTo(TPhase::Idle);
  if (FBoardOpen) FinishBoard(FStop.Outcome, BoardExitStatus(FStop.Outcome), FStop.Message, QString());
}

void TStationBay::StartNoMoreBoards() {
  FNoMoreBoards = true;
  if (Busy()) return;
  FProbeTimer.stop();
  if (FPhase == TPhase::Probing) FSearchView->Close();
  MoveTo(TPhase::Done);
  emit Changed(FId);
}

void TStationBay::Hold() {
  FHeld = true;
  if (Busy() || FBoardOpen) {
    // The board in hand ends as it would; AfterBoard holds the bay then.
    emit Changed(FId);
    return;
  }
  FProbeTimer.stop();
  if (FPhase == TPhase::Probing) FSearchView->Close();
  if (FPhase != TPhase::Done) MoveTo(TPhase::Idle);
  emit Changed(FId);
}

void TStationBay::Resume() {
  if (Finished()) return;
  FHeld = false;
  if (!FSettings.Loop && !FBoardWanted && !FBoardOpen) {
    // One more board: the one in the fixture now counts as new.
    FBoardWanted = true;
    FBoardPresent = false;
    FLastIdentity.reset();
  }
  if (!Busy() && !FBoardOpen && (FPhase == TPhase::Idle || FPhase == TPhase::Done)) {
    MoveTo(TPhase::Idle);
    Probe();
  }
  emit Changed(FId);
}

void TStationBay::ScheduleProbe(int delayMs) {
  if (FStopping) return;
  if (FNoMoreBoards) {
    MoveTo(TPhase::Done);
    return;
  }
  if (FHeld) {
    MoveTo(TPhase::Idle);
    return;
  }
  MoveTo(TPhase::Waiting);
  FProbeTimer.start(delayMs);
}

void TStationBay::Probe() {
  if (FStopping || FNoMoreBoards || FHeld) return;
  const int32_t index = AdapterIndexOf(FPort);
  if (index < 0) {
    ScheduleProbe(kProbeIntervalMs);
    return;
  }
  MoveTo(TPhase::Probing);
  FProbeStartMs = FClock.elapsed();
  FSearch->SetOnlyAdapter(index);
  FSearchView->Begin();
  if (FDisplay.State == QCoreApplication::translate("Station", "waiting"))
    SetState(QCoreApplication::translate("Station", "searching"));
  TPortSearchForm* search = FSearch.get();
  RunGuarded(FSearchView.get(), [search] { search->FormActivate(); });
}

void TStationBay::SearchFinished(bool found) {
  if (FPhase != TPhase::Probing) return;
  ++FProbes;
  const std::optional<TFormMessage> mismatch = FSearchView->Mismatch();
  if (found) {
    FDriver->PressSearchOk();
  } else {
    FSearchView->Close();
  }
  if (FStopping || FNoMoreBoards) return;
  const bool answered = found || mismatch.has_value();
  if (!answered) {
    if (!FSilentSince) FSilentSince = FProbeStartMs;
    QString note = QCoreApplication::translate("Station", "nothing answers");
    FT_HANDLE h = nullptr;
    const int32_t index = AdapterIndexOf(FPort);
    const FT_STATUS status = index < 0 ? FT_DEVICE_NOT_FOUND : FT_Open(index, &h);
    if (status == FT_OK)
      FT_Close(h);
    else
      note = QCoreApplication::translate("Station", "cannot be opened: %1").arg(AdapterStatusText(status));
    if (!FBoardOpen && FDisplay.State != note && FDisplay.Verdict == TBayVerdict::None) SetState(note);
    if (note != FLastNote) emit Note(QStringLiteral("%1: %2").arg(FPort, note));
    FLastNote = note;
    ScheduleProbe(kProbeIntervalMs);
    // The station looks again whether every adapter has settled.
    emit Changed(FId);
    return;
  }
  FLastNote.clear();
  FAnsweredOnce = true;
  const bool silentLongEnough =
      FSilentSince && FProbeStartMs - *FSilentSince >= static_cast<qint64>(FSettings.SettleSeconds * 1000.0);
  FSilentSince.reset();
  // A silence too short for the settling time is no proof of a swap, but other
  // words are: the search's retries can bridge a quick swap's whole silence.
  const std::array<uint16_t, 16> identity = FSearch->DeviceInfo();
  const bool otherBoard = FLastIdentity && *FLastIdentity != identity;
  FLastIdentity = identity;
  const bool newBoard = !FBoardPresent || silentLongEnough || otherBoard;
  if (!newBoard || (!FBoardWanted && !FSettings.Loop)) {
    // The same board, still in the fixture (or silent too briefly, as in a reset).
    ScheduleProbe(kProbeIntervalMs);
    return;
  }
  FBoardPresent = true;
  BeginBoard();
  if (!mismatch && LeftAsWritten()) return;
  if (mismatch) {
    FRecord.HaveIdentification = true;
    FRecord.Identification = FSearch->DeviceInfo();
    FDisplay.SerialNo = FRecord.Identification[6];
    FinishBoard(TStationEnd::Mismatch, BoardExitStatus(TStationEnd::Mismatch, mismatch->Id), mismatch->Text.trimmed(),
                MessageIdKey(mismatch->Id));
    AfterBoard();
    return;
  }
  MoveTo(TPhase::Running);
  SetState(QCoreApplication::translate("Station", "connecting"));
  TMainForm* form = FMain.get();
  RunGuarded(
      FMainView.get(), [form] { form->ConnectDevice(); }, FMain->ModbusConnection1());
}

bool TStationBay::LeftAsWritten() {
  if (!FSettings.SkipPassed || !FSettings.FindPass) return false;
  FRecord.HaveIdentification = true;
  FRecord.Identification = FSearch->DeviceInfo();
  FDisplay.SerialNo = FRecord.Identification[6];
  const TPassLookup pass = FSettings.FindPass(BoardKeyOf(FRecord.Identification, FSettings.Firmware));
  if (pass.Failed()) {
    // The class of a log that cannot be written: the station stops on it.
    FinishBoard(TStationEnd::Error, ExitStatus::ReportUnwritable, pass.Error, QString());
  } else if (pass.PassStart) {
    // Neither connected nor written: no page leaves, no number is taken.
    FRecord.WrittenBefore = *pass.PassStart;
    FinishBoard(TStationEnd::AlreadyWritten, BoardExitStatus(TStationEnd::AlreadyWritten), QString(), QString());
  } else {
    // Written as any other; its record takes the main window's words.
    FRecord.HaveIdentification = false;
    return false;
  }
  AfterBoard();
  return true;
}

void TStationBay::BeginBoard() {
  FBoardOpen = true;
  FBoardWanted = false;
  FRunStarted = false;
  FCloseAfterApplication = false;
  FBoardClock.start();
  FRecord = TUnitRecord();
  FRecord.RecordId = NewRecordId();
  FRecord.Start = QDateTime::currentDateTimeUtc();
  FRecord.Station = FSettings.StationName;
  FRecord.Port = FPort;
  FRecord.AdapterSerial = FAdapterSerial;
  FRecord.Firmware = FSettings.Firmware;
  FAttempts->Attempts = 0;
  FAttempts->Retries = 0;
  FDriver->NewBoard();
  ++FDisplay.Boards;
  FDisplay.DeviceName.clear();
  FDisplay.SerialNo = -1;
  FDisplay.SerialNumber.reset();
  FDisplay.Step = -1;
  FDisplay.Page = FDisplay.Pages = 0;
  FDisplay.Results = {"---", "---", "---", "---"};
  FDisplay.Verdict = TBayVerdict::None;
}

bool TStationBay::BeginRecord(QString* reason) {
  if (!FSettings.BeginRecord || !FBoardOpen) return true;
  Fill(&FRecord);
  FRecord.BootloaderVersion = FMain->BootloaderVersion();
  return FSettings.BeginRecord(FRecord, reason);
}

void TStationBay::Fill(TUnitRecord* r) const {
  if (!FRunStarted && r->HaveIdentification) return;  // a mismatch: the search's words
  const TMainForm& m = *FMain;
  if (m.GetState() != csDisconnected || FRunStarted) {
    r->HaveIdentification = true;
    r->Identification = m.DeviceInfo();
  }
  if (m.ChangedIdentity() && m.BoardIdentity()) {
    // The record is the found board's; the other one is named beside it.
    r->Identification = *m.BoardIdentity();
    r->ChangedIdentification = m.ChangedIdentity();
  }
  for (int i = 0; i < 7; ++i) r->Texts[static_cast<size_t>(i)] = m.IdentificationText(i);
  for (int i = 0; i < 4; ++i) {
    r->Results[static_cast<size_t>(i)] = StepResultText(m.StepResult(i));
    r->PagesSent[static_cast<size_t>(i)] = m.PagesSent(i);
  }
}

void TStationBay::FinishBoard(const TBoardOutcome& outcome, ExitStatus exit, const QString& message,
                              const QString& messageId) {
  const int exitStatus = ToInt(exit);
  if (!FBoardOpen) return;
  FBoardOpen = false;
  FDriver->StopAcceptanceLimit();
  Fill(&FRecord);
  FRecord.End = QDateTime::currentDateTimeUtc();
  FRecord.ElapsedSeconds = static_cast<double>(FBoardClock.nsecsElapsed()) / 1e9;
  FRecord.Attempts = FAttempts->Attempts;
  FRecord.Retries = FAttempts->Retries;
  FRecord.Outcome = BoardOutcomeKey(outcome);
  FRecord.ExitStatus = exitStatus;
  FRecord.Message = exitStatus == 0 ? QString() : message;
  FRecord.MessageId = exitStatus == 0 ? QString() : messageId;
  FDisplay.Results = FRecord.Results;
  FDisplay.Step = -1;
  FDisplay.Verdict = exitStatus == 0 ? TBayVerdict::Passed : TBayVerdict::Failed;
  FDisplay.State = exitStatus == 0 ? QCoreApplication::translate("Station", "OK")
                                   : QCoreApplication::translate("Station", "FAILED: %1").arg(FRecord.Outcome);
  if (FRecord.AlreadyWritten()) {
    FDisplay.Verdict = TBayVerdict::AlreadyWritten;
    FDisplay.State = QCoreApplication::translate("Station", "already written");
  }
  FLastMessage.reset();
  emit UnitFinished(FId, FRecord);
  emit Changed(FId);
}

void TStationBay::MainMessage(const TFormMessage& message) {
  if (!FBoardOpen) return;
  const bool endsABoard = StatusOfMessage(message.Id) || message.Id == TMessageId::ErrorDisplay;
  if (endsABoard) FLastMessage = message;
  if (FRunStarted) return;  // the run's end follows and decides
  // Before its run a board ends by the message itself: refused at
  // acceptance, lost during the handshake, an error on opening.
  if (!endsABoard) return;
  TStationEnd outcome = TStationEnd::Error;
  if (message.Id == TMessageId::DeviceNotRespond)
    outcome = TStationEnd::Lost;
  else if (message.Id != TMessageId::ErrorDisplay)
    outcome = TStationEnd::Refused;
  const ExitStatus exitStatus = BoardExitStatus(outcome, message.Id);
  const TFormMessage m = message;
  FDeferred.Post([this, outcome, exitStatus, m] {
    if (!FBoardOpen || FRunStarted) return;
    FinishBoard(outcome, exitStatus, m.Text.trimmed(), MessageIdKey(m.Id));
    CloseLink();
  });
}

void TStationBay::RunEnded(const TRunEnd& end) {
  if (!FBoardOpen) return;
  const TRunOutcome outcome = end.Outcome;
  // A run the station's stop closed ends as the stop says.
  const bool stopped = FStopping && outcome == TRunOutcome::Disconnected;
  const TBoardOutcome board = stopped ? TBoardOutcome(FStop.Outcome) : TBoardOutcome(end);
  QString message, id;
  if (FLastMessage) {
    message = FLastMessage->Text.trimmed();
    id = MessageIdKey(FLastMessage->Id);
  } else if (stopped) {
    message = FStop.Message;
  }
  FinishBoard(board, BoardExitStatus(board), message, id);
  if (FStopping) return;
  if (outcome == TRunOutcome::Succeeded && FSettings.RunApplication) {
    // The application is started and the window closes a second later;
    // the link closes when it has.
    MoveTo(TPhase::Closing);
    SetState(QCoreApplication::translate("Station", "OK, application started"));
    return;
  }
  FDeferred.Post([this] { CloseLink(); });
}

void TStationBay::MainClosed() {
  if (FPhase != TPhase::Closing) return;
  CloseLink();
}

void TStationBay::CloseLink() {
  TMainForm* form = FMain.get();
  RunGuarded(FMainView.get(), [form] {
    // As the operator closing the connection: the question is answered Yes.
    if (form->GetState() == csDisconnected)
      form->DisconnectDevice();
    else
      form->Button1Click();
  });
  if (!FStopping && (FPhase == TPhase::Running || FPhase == TPhase::Closing)) AfterBoard();
}

void TStationBay::AfterBoard() {
  if (FStopping) return;
  if (FSettings.Loop && !FNoMoreBoards && !FHeld) {
    ScheduleProbe(kProbeIntervalMs);
  } else if (FSettings.Controlled && !FNoMoreBoards) {
    // Until the control port's next start.
    FHeld = true;
    MoveTo(TPhase::Idle);
    emit Changed(FId);
  } else {
    MoveTo(TPhase::Done);
    emit Changed(FId);
  }
}
