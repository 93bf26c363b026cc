#pragma once
// The main window's logic: start-up of the window, the connection lifecycle
// and its status bar, the acceptance of the device and the bootloader check,
// and the programming run. The window itself is an IFormView; the view calls
// the handlers below on the widgets' signals.
//
// The connection to the device is an object of its own (Deviceconnection.h:
// the link, its clients, every request with its completion, and what the
// board said). The form's own files: Mainform.cpp (construction, lifecycle,
// UpdateStatus, the boxes, errors), Handshake.cpp (acceptance, bootloader
// check, identification objects, direct commands), Programming.cpp (the four
// write and verify steps and the report), Erasing.cpp (the erase step),
// Identitycheck.cpp (the board's identification read again during a run),
// Wholefilecheck.cpp (the whole file against both sections), Packagechoice.cpp
// (a release package chosen), Runphase.cpp (the one function that moves the
// run's phase, and its end). A run's phases and the events that move it from
// one to the next are listed at TRunPhase (Formstate.h).

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Chosenrelease.h"
#include "Component.h"
#include "Deviceconnection.h"
#include "Deviceregisters.h"
#include "Filecheck.h"
#include "Formstate.h"
#include "Imagereader.h"
#include "Modbusclientext.h"
#include "Modbusconnection.h"
#include "Pollpacing.h"
#include "Searchowner.h"
#include "Serialstamp.h"
#include "Stepresults.h"
#include "View.h"

class QTimer;
class TMemSection;
class TPortSearchForm;
class TAboutForm;

// A number of its own for every board a write run writes (--serial): taken
// as the run starts, before its first page, and stamped into every image a
// step loads, so that the write and the verify steps both send it.
struct TSerialNumbering {
  TSerialPlacement Placement;
  // The board's number, spent from here on; nothing with the reason when none
  // can be had (the run then ends before any page).
  std::function<std::optional<uint64_t>(QString* reason)> Take;
};

// LoadSection's results (an int, as the procedure has always returned it).
enum TLoadSectionResult : int {
  lsLoaded = 0,
  lsNoData = 1,        // loaded, but no byte of the file lies in the section: the step shows "SKIP"
  lsNoSection = -2,    // no section in that slot
  lsParseError = -3,   // "Unknown file format : error " and the reader's code
  lsNoFile = -4,       // "    No file selected.    "
  lsOutOfMemory = -5,  // the section's image could not be made (shown by the error display)
};

constexpr int kPageBufferSize = 16384;

class TMainForm : public QObject, public TComponent, public ISearchOwner {
  Q_OBJECT

 public:
  explicit TMainForm(QObject* parent = nullptr);
  ~TMainForm() override;

  void SetView(IFormView* view);
  IFormView* View() const { return FView; }
  // The other windows this one opens (ConnectDevice, About1Click).
  void SetPortSearchForm(TPortSearchForm* form) { FPortSearchForm = form; }
  void SetAboutForm(TAboutForm* form) { FAboutForm = form; }
  // FormCreate reads ./setup.ini unless another path is given here.
  void SetProfilePath(const QString& path) { FProfilePath = path; }

  // Handlers of the window's controls and events.
  void FormCreate();
  void ApplicationEvents1Activate();
  void Button1Click();
  void ButtonWriteClick();
  void VerifyClick();  // hidden "Verify"
  // The hidden Verify's run after Write's refresh of the device data and its
  // bootloader check (the command line's verify): a run that must not verify
  // with geometry it has not read, nor against a device that runs no
  // bootloader.
  void RequestVerifyRun();
  void EraseAllClick();  // hidden "EraseAll"
  void StartApplicationClick();  // hidden "Goto app."
  void Open1Click();
  // Chooses `path` as the HEX file, as the Open dialog does: the front ends'
  // other ways in (a file named at start, dropped, or recently used). A
  // release package (.qpkg) is checked first (Packagechoice.cpp); one that
  // fails a check is refused with a box, and the file chosen before stays.
  // False when nothing was chosen.
  bool ChooseHexFile(const QString& path);
  void About1Click();
  void ServerAddressChange(int index);
  void FormClose();
  void FormDestroy();
  void StatusTimerTick();
  void TimerCloseTimer();

  // Operations of the window.
  TConnectionState GetState() const { return FState; }
  void ConnectDevice();
  void DisconnectDevice() override;
  void UpdateStatus();
  // `bars` false keeps the bars where a run that ended early left them: the
  // pages it reached stay in view until the next run.
  void ResetProgress(bool bars = true);
  void ClrForm();
  void ResetView(bool bars = true);
  void ReportTransactionError(const TTransactionInfo& Info);

  // Identification and bootloader handshake.
  void EvaluateIdentification();
  int CheckDevice();
  void CheckBootloader();

  // Programming procedure.
  void StartStep(int index, TProgramMode mode);
  // Reads the section's fresh image from the file as `contents` hold it.
  int LoadSection(int index, const TFileContents& contents);
  void SendNextPage();
  void SendPageCommand(uint16_t command, uint16_t trailer);
  // The completions of the run's requests: a page's file records, its
  // command, the poll after a write command, and the step's result.
  void PageTransferDone(const TTransactionInfo& Info);
  void PageCommandDone(uint16_t trailer, const TTransactionInfo& Info);
  void PollAnswered(const TTransactionInfo& Info);
  void StepResultRead(uint16_t result);
  // The step's result has been shown (and recorded): the next step, or the
  // identification read again after the last one.
  void StepDone();
  void ReportResult();
  // Ends the run where it stands, for a front end whose time limit has
  // passed: no handler sends anything more for it (the completions still on
  // their way find no run), Write's reads in flight start none, and RunEnded
  // reports `outcome` if a run was under way or asked for. The link stays open, so the
  // transaction on the line can end before the front end closes it.
  void HaltRun(TRunOutcome outcome);

  // The erase step (Erasing.cpp): the erase-all command (register 20558 :=
  // 32), then the result register polled until the device, which hears
  // nothing while it erases, answers again. With EraseFirst a write run does
  // it before the first page of its flash write step, once the file has been
  // read for that step; EraseRun does it alone, as a run of its own
  // (RunStarted, then RunEnded: Succeeded once the device answers again).
  void SetEraseFirst(bool erase) { FEraseFirst = erase; }
  bool EraseFirst() const { return FEraseFirst; }
  void EraseRun();
  // How long the device may stay silent after the erase command was
  // acknowledged before the run ends with "Device not respond".
  void SetEraseAnswerLimitMs(int ms) { FEraseAnswerLimitMs = ms; }
  int EraseAnswerLimitMs() const { return FEraseAnswerLimitMs; }
  // Whether the last run erased the flash (and the device answered again),
  // and whether the device took the erase command at all (its flash is then
  // no longer what it was, answered again or not).
  bool FlashErased() const { return FFlashErased; }
  bool EraseAcknowledged() const { return FEraseAcknowledged; }
  bool EraseSent() const { return FEraseSent; }
  // The verify steps send every page, blank ones too, so that a page holding
  // anything but the image fails; the write steps keep to the pages with data.
  void SetVerifyAll(bool all) { FVerifyAll = all; }
  bool VerifyAll() const { return FVerifyAll; }

  // The exception reply of any request of the device client, before its completion.
  void ShowExceptionReply(TComponent* Sender, uint8_t ExceptionCode, const std::string& Description);

  // Components and state, for the front ends and tests.
  TDeviceConnection& Connection() const { return *FConnection; }
  TModbusConnection* ModbusConnection1() const { return FConnection->Link(); }
  TModbusClientExt* DeviceClient() const { return FConnection->DeviceClient(); }
  TModbusClientExt* PollClient() const { return FConnection->PollClient(); }
  QTimer* StatusTimer() const { return FStatusTimer; }
  TMemSection* FlashSection() const { return FConnection->FlashSection(); }
  TMemSection* EepromSection() const { return FConnection->EepromSection(); }
  TMemSection* Section(int slot) const { return FConnection->Section(slot); }
  QString HexFileName() const { return FHexFileName; }
  // The file the operator chose: the release package, or the HEX file.
  QString ChosenFileName() const { return FRelease.Chosen() ? FRelease.Path() : FHexFileName; }
  // The chosen release package; its firmware is HexFileName().
  const TChosenRelease& Release() const { return FRelease; }
  void SetHexFileName(const QString& name) { FHexFileName = name; }
  // The file a front end without an operator runs, passed before the device
  // is accepted: acceptance offers it ("Do you want to start update
  // device?") in place of the profile's file, and an empty one offers none
  // (the file dialog opens). Without this call the profile's file is offered.
  void OfferFirmwareFile(const QString& path) { FOfferedFile = path; }
  // The reader every step loads the file with: Intel HEX unless a front end
  // chose another (the command line reads S-records, ELF and raw binaries;
  // the window keeps the HEX reader, but for a release package's firmware,
  // which is read by the reader its manifest names).
  void SetImageReader(const TImageReader& reader) { FImageReader = reader; }
  // What the check of the whole file found at the start of the last write
  // run; nothing before one, or when the file could not be read.
  const std::optional<TFileCheck>& FileCheck() const { return FFileCheck; }
  void SetSerialNumbering(std::optional<TSerialNumbering> numbering) { FSerialNumbering = std::move(numbering); }
  // Called once a write run has its number, before the erase or its first
  // page: a station begins the board's record there. False with the reason
  // ends the run before anything is sent.
  void SetBeforeFirstPage(std::function<bool(QString* reason)> before) { FBeforeFirstPage = std::move(before); }
  // The number the last write run took, if it took one.
  std::optional<uint64_t> SerialNumber() const { return FSerialNumber; }
  // A verify run (the hidden Verify's) judged by its two verify steps alone,
  // without the question that follows a successful write: the command line's
  // verify. Off in the window, whose hidden Verify reports the four results
  // of its own run together, and so "Write failed. Please try again.": a
  // verify run writes nothing.
  void SetVerifyRunJudgedAlone(bool alone) { FVerifyRunJudgedAlone = alone; }
  // The first poll goes out as the link opens, and the status timer's
  // one-second rhythm counts from it; by default the first poll waits for
  // the timer's next tick, up to a second. The command line's --fast.
  void SetPollAtOnce(bool atOnce) { FPollAtOnce = atOnce; }
  TProgramMode Mode() const { return FMode; }
  TRunPhase Phase() const { return FPhase; }
  int Step() const { return FStep; }
  // What each step's result label shows, by the step's number (TRunStep);
  // reset with the progress and at the start of every run.
  TStepResult StepResult(int step) const { return FStepResults.Of(step); }
  const std::array<uint16_t, 16>& DeviceInfo() const { return FConnection->DeviceInfo(); }
  // The board a connection is for: the identification the port search found
  // it by. A run reads the identification again before its first page (and
  // before an erase) and after its last step; another board's words there end
  // the run with BoardChanged, since what was written went to a board nobody
  // checked, and what passed was not this board.
  const std::optional<std::array<uint16_t, 16>>& BoardIdentity() const { return FConnection->BoardIdentity(); }
  // The words read again that differ from BoardIdentity: the run ended with
  // BoardChanged. Nothing otherwise, and from the start of the next run.
  const std::optional<std::array<uint16_t, 16>>& ChangedIdentity() const { return FChangedIdentity; }
  const std::array<uint16_t, 4>& BootStatus() const { return FConnection->BootStatus(); }
  uint16_t BootloaderVersion() const { return FConnection->BootloaderVersion(); }
  // Pages sent in each step of the last run, by the step's number (TRunStep).
  int PagesSent(int step) const;
  // The pages each step of the last run would send, counted as it started
  // (0 before, and for a step with nothing to send).
  int PagesToSend(int step) const;
  // The texts of the identification objects 0-6 last read.
  QString IdentificationText(int objectId) const { return FConnection->IdentificationText(objectId); }

 signals:
  void StateChanged(TConnectionState state);  // emitted when the status bar changes
  void HexFileChosen(const QString& path);
  void RunStarted();
  // A step's bar opens (the section's `pageCount` page indexes); the bar
  // stands at `pageIndex`, the page now sent or the section's end once none
  // is left; the step's result label shows `result` ("---" for all four
  // when the progress is reset). `step` is a TRunStep's number. The headless
  // views follow the run by these; only the windows go by the controls' names.
  void StepStarted(int step, int pageCount);
  void PageDone(int step, int pageIndex);
  void StepResultShown(int step, TStepResult result);
  void RunEnded(const TRunEnd& end);
  // The run's phase moved; for tests and tracing.
  void RunPhaseMoved(TRunPhase from, TRunPhase to);
  // The device answered a direct command ("Goto app." or "EraseAll", by the
  // register written): acknowledged, or not (the message has been shown).
  void DirectCommandDone(uint16_t reg, bool acknowledged);
  void EraseStarted();
  void EraseEnded();  // the flash is erased and the device answers again

 private:
  // Handshake helpers. A read of the connection that fails: the device is lost.
  void ReadFailed(const TTransactionInfo& Info, const TCustomModbusClient* client);
  // The identification objects 0-6, into their labels.
  void ReadIdentificationObjects();
  // Every acknowledgement shows its status on the hidden panel, then goes to `acknowledged`.
  int32_t WriteDevice(uint16_t start, const uint16_t* values, uint16_t count,
                      std::function<void(const TTransactionInfo&)> acknowledged);
  // A direct command ("Goto app.", "EraseAll"): one register, its answer reported.
  void WriteRegister(uint16_t reg, uint16_t value);
  // DisconnectDevice, keeping the bars where the run that it ends reached.
  void CloseConnection(bool keepBars);
  // The link closes and Connect comes back; the window's results stay.
  void CloseLinkKeepingView();
  // Programming helpers.
  // The step the run is in: its section (FStep) in its mode.
  TRunStep CurrentStep() const { return RunStep(FStep, FMode); }
  // Whether a step of `mode` sends blank pages too (the verify steps under VerifyAll).
  bool EveryPage(TProgramMode mode) const;
  void ShowStepResult(TStepResult result);
  void StartRun(TProgramMode mode);
  // Takes the board's number for a write run; false when the run has been ended instead.
  bool TakeSerialNumber();
  // The station's hook before the first page (SetBeforeFirstPage): false ends the run.
  bool RecordBegun();
  // The identification read again (Identitycheck.cpp): before the first
  // page, or after the last step; its answer goes on with the run, or ends it.
  enum class TIdentityCheck { BeforeFirstPage, AfterLastStep };
  void ReadIdentityAgain(TIdentityCheck when);
  void IdentityAnswered();
  // After the identification before the first page: the number, then the first step.
  void BeginFirstStep();
  // Write's refresh of the device data; the bootloader check then starts a
  // run of `mode`.
  void RequestRun(TProgramMode mode);
  void ReportVerifyResult(bool anyPageSent);
  // A run is under way from its first step until its report (or its abort).
  bool RunUnderWay() const;
  // The one way the run's phase changes (Runphase.cpp): the move is checked
  // against the table in Formstate.h; one the table lacks is a programming
  // error, asserted in debug builds and logged (and made) in release ones.
  void MoveRunPhase(TRunPhase to);
  // The one place a run's end is announced: a run in its report is Ended
  // (one whose question let a new run start keeps the new one's phase), and
  // RunEnded tells the front ends.
  void EndRun(TRunOutcome outcome);
  // Ends the run under way (if any) with `outcome`: the phase goes to Ended
  // first, so that completions while the message is open find no run; then
  // the message is shown (also when no run was under way), the window is
  // left as `view` says, and the run ends (EndRun) if one was under way or
  // Write's reads were out for one.
  void AbortRun(TRunOutcome outcome, const std::optional<TFormMessage>& message, TRunEndView view,
                TMsgIcon icon = TMsgIcon::None);
  void AbortRun(TRunOutcome outcome, TMessageId message, TRunEndView view) {
    AbortRun(outcome, FormMessage(message), view);
  }
  // The first section a run could not transfer (its geometry beyond the
  // tool's limits), if any.
  const TMemSection* OversizedSection() const;
  // Whether the two sections' windows share an address: no device is built
  // so, but a late answer to the flash descriptor taken for the EEPROM's one
  // reads so.
  bool SectionWindowsOverlap() const;
  // A run is held back once by windows that overlap: the EEPROM descriptor
  // is read again (then the version, which starts the run). false: the run
  // goes on as it is, or has ended because the second look overlapped too.
  bool DescriptorsHeldBack(TProgramMode mode);
  // Checks the whole file against both sections' windows; when some of its
  // data would not be written, asks whether to write the rest. `go` runs
  // when the run goes on (at once, or on Yes); on No, or when the run ended
  // while the question waited or was open, it does not.
  void CheckWholeFile(std::function<void()> go);
  // Whether the file a step has just read (the digest of the bytes it
  // loaded) is the one the write run's first step read; that first step
  // records it.
  bool SameFileAsTheRun(const std::optional<QByteArray>& digest);
  // The message ReportTransactionError shows for `Info`, if any.
  std::optional<TFormMessage> TransactionErrorMessage(const TTransactionInfo& Info) const;
  // Writes the status text of FState and applies its side effect (Write
  // enabled or not), when it is not the one shown; UpdateStatus ends with it.
  void ShowState();
  // What the success question tells behind its text.
  QString RunSummary() const;
  // The rest of StartStep once its section is loaded: the step's controls,
  // then its first page (or "SKIP" when the file has nothing for it).
  void BeginStepPages(int index, TProgramMode mode, bool noData);
  // Erase step: what follows it, and its handlers.
  enum class TAfterErase { EndRun, FlashWrite };
  void StartErase(TAfterErase then);
  void EraseAcknowledged(const TTransactionInfo& Info);
  void SendErasePoll();
  void EraseAnswered(const TTransactionInfo& Info);
  void PollAfterPageCommand();
  // "LabErrRetries": the attempts of the last poll.
  void ShowPollAttempts(const TTransactionInfo& Info);
  void SendPoll();
  void SetFileMenuAndWrite(bool enabled);
  // Packagechoice.cpp: the package checked, then chosen, or refused with a box.
  bool ChoosePackage(const QString& path);
  void ShowProfileProblems();
  // One box at a time. Ask shows its box at once: the operator's own
  // question, asked from a press (no other box can be open then). AskThen is
  // the run's: while another box (or a modal window this one opened) is
  // open, its box waits until that one is answered, and `then` gets the
  // answer when it comes; it must look at the window as it is by then.
  TModalResult Ask(const TFormMessage& message, TMsgIcon icon, unsigned buttons, TMsgButton defaultButton);
  void AskThen(const TFormMessage& message, TMsgIcon icon, unsigned buttons, TMsgButton defaultButton,
               std::function<void(TModalResult)> then);
  // Shows the oldest box that waits, once none is open.
  void ShowWaitingBox();
  // Runs `show`, which shows a box or a modal window (the port search,
  // About) and returns when it closes; the run's boxes wait for it.
  void WhileModal(const std::function<void()>& show);
  void Message(const TFormMessage& message, TMsgIcon icon = TMsgIcon::None);
  void Message(TMessageId id, TMsgIcon icon = TMsgIcon::None) { Message(FormMessage(id), icon); }
  bool Guard(const std::function<void()>& action);

  IFormView* FView = nullptr;
  TPortSearchForm* FPortSearchForm = nullptr;
  TAboutForm* FAboutForm = nullptr;
  QString FProfilePath;

  std::unique_ptr<TDeviceConnection> FConnection;
  QTimer* FStatusTimer = nullptr;  // children of this object
  QTimer* FTimerClose = nullptr;
  QTimer* FPollTimer = nullptr;  // single shot: the end of the Pace phase

  TConnectionState FState = csDisconnected;
  TConnectionState FPrevState = csConnecting;  // so the first tick writes "Disconnected"
  bool FFirstActivation = true;
  // The device refused a request of the run under way (or of Write's reads
  // for one) with a Modbus exception: its end says so (TRunEnd).
  bool FRunRefusedByException = false;
  bool FReportBusy = false;
  struct TWaitingBox {
    TFormMessage Message;
    TMsgIcon Icon;
    unsigned Buttons;
    TMsgButton DefaultButton;
    std::function<void(TModalResult)> Then;
  };
  int FBoxesOpen = 0;                      // boxes and modal windows open now, nested
  std::vector<TWaitingBox> FWaitingBoxes;  // oldest first
  QString FHexFileName;
  std::optional<QString> FOfferedFile;
  TImageReader FImageReader;
  TChosenRelease FRelease;
  TImageReader FPlainReader;  // the reader of plain files, while a package's is in use
  std::optional<TSerialNumbering> FSerialNumbering;
  std::function<bool(QString* reason)> FBeforeFirstPage;
  std::optional<uint64_t> FSerialNumber;
  int FServerAddress = 247;

  std::optional<std::array<uint16_t, 16>> FChangedIdentity;
  TIdentityCheck FIdentityCheck = TIdentityCheck::BeforeFirstPage;

  TMemSection* FCurrentSection = nullptr;
  std::optional<TStepControls> FCurrentStepControls;
  int FStep = 0;
  TProgramMode FMode = pmIdle;
  TProgramMode FRequestedMode = pmWrite;  // the run the bootloader check starts
  TProgramMode FRunMode = pmIdle;         // the mode the run under way started in
  bool FVerifyRunJudgedAlone = false;
  bool FPollAtOnce = false;
  TRunPhase FPhase = TRunPhase::Idle;
  TPollPacing FPollPacing;
  std::array<int, kRunSteps> FPagesSent{};
  std::array<int, kRunSteps> FPagesToSend{};
  QElapsedTimer FRunClock;  // from the run's first step to its report
  // A write run's file as its first step read it: a digest of the whole file
  // (empty until that step); nothing in a verify run, which checks no file.
  std::optional<QByteArray> FRunFileDigest;
  std::optional<TFileCheck> FFileCheck;
  TStepResults FStepResults;
  bool FEraseFirst = false;
  bool FVerifyAll = false;
  bool FFlashErased = false;
  bool FDescriptorReread = false;  // the EEPROM descriptor was read again for this run
  bool FEraseAcknowledged = false;
  bool FEraseSent = false;
  int FEraseAnswerLimitMs = 30000;
  TAfterErase FAfterErase = TAfterErase::EndRun;
  bool FEraseStepNoData = false;  // the flash write step that waits for the erase has nothing to send
  QElapsedTimer FEraseClock;      // from the erase command's acknowledgement
  std::unique_ptr<uint8_t[]> PageBuffer;
};
