// The programming procedure of the main window: four steps (flash write,
// EEPROM write, flash verify, EEPROM verify), each a chain of completions
// page by page, and the final report.

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <new>

#include "Errorboundary.h"
#include "Filecontents.h"
#include "Filefingerprint.h"
#include "Hexfile.h"
#include "Mainform.h"
#include "Memsection.h"
#include "Messagedetails.h"
#include "Pathtext.h"
#include "Quotedtext.h"

namespace R = DeviceRegisters;

namespace {

constexpr uint16_t kCommandWrite = R::PageCommandWrite;
constexpr uint16_t kCommandVerify = R::PageCommandVerify;
static_assert(kPageBufferSize == TMemSection::kLargestPageSize, "the largest page a section may have fills the buffer");
static_assert(kStepControls.size() == kRunSteps, "a bar and a result label for every step");

}  // namespace

bool TMainForm::EveryPage(TProgramMode mode) const { return FVerifyAll && mode == pmVerify; }

void TMainForm::SetFileMenuAndWrite(bool enabled) {
  if (!FView) return;
  FView->SetEnabled(TControl::ButtonWrite, enabled);
  FView->SetEnabled(TControl::File1, enabled);
}

const TMemSection* TMainForm::OversizedSection() const {
  for (const TMemSection* s : FConnection->Sections())
    if (s && !s->FitsTransfer()) return s;
  return nullptr;
}

bool TMainForm::SectionWindowsOverlap() const {
  const auto end = [](const TMemSection& s) { return uint64_t{s.StartAddress} + uint64_t{s.PageSize} * s.PageCount; };
  const TMemSection& f = *FConnection->FlashSection();
  const TMemSection& e = *FConnection->EepromSection();
  if (end(f) == f.StartAddress || end(e) == e.StartAddress) return false;
  return f.StartAddress < end(e) && e.StartAddress < end(f);
}

bool TMainForm::DescriptorsHeldBack(TProgramMode mode) {
  // A section too large for the tool is refused by the run itself, whatever it overlaps.
  if (OversizedSection() || !SectionWindowsOverlap()) {
    FDescriptorReread = false;
    return false;
  }
  if (!FDescriptorReread) {
    // The flash descriptor is read just before the EEPROM's one with the same
    // count, so a device that answers late can leave the flash's answer to be
    // taken for the EEPROM's. The version read in between takes no such answer.
    FDescriptorReread = true;
    if (FPhase != TRunPhase::Requested) MoveRunPhase(TRunPhase::Requested);
    FRequestedMode = mode;
    FConnection->ReadDescriptor(FConnection->EepromSection());
    FConnection->ReadBootloaderVersion([this] { CheckBootloader(); });
    return true;
  }
  FDescriptorReread = false;
  AbortRun(TRunOutcome::TransferFailed,
           FormMessage(TMessageId::DataTransferError)
               .WithDetails(QCoreApplication::translate(
                                "Details",
                                "The device describes its flash (0x%1, %2 pages of %3 bytes) and its EEPROM "
                                "(0x%4, %5 pages of %6 bytes) at overlapping addresses, also when asked a second time.")
                                .arg(FConnection->FlashSection()->StartAddress, 8, 16, QLatin1Char('0'))
                                .arg(FConnection->FlashSection()->PageCount)
                                .arg(FConnection->FlashSection()->PageSize)
                                .arg(FConnection->EepromSection()->StartAddress, 8, 16, QLatin1Char('0'))
                                .arg(FConnection->EepromSection()->PageCount)
                                .arg(FConnection->EepromSection()->PageSize)),
           TRunEndView::Restore, TMsgIcon::Error);
  return true;
}

void TMainForm::StartRun(TProgramMode mode) {
  if (DescriptorsHeldBack(mode)) return;
  FStep = 0;
  FMode = mode;
  FRunMode = mode;
  MoveRunPhase(TRunPhase::Step);
  FPagesSent.fill(0);
  FPagesToSend.fill(0);
  // The run is judged by its own steps: no result of an earlier run stays.
  FStepResults.Reset();
  FPollPacing = {};
  FRunClock.start();
  FChangedIdentity.reset();
  FFlashErased = false;
  FEraseAcknowledged = false;
  FEraseSent = false;
  // A write run checks that every step reads the file its first step read.
  FRunFileDigest = mode == pmWrite ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
  emit RunStarted();
  // The sections' geometry is the device's word: one too large is refused
  // before any image of it is made, and before any page goes out.
  if (const TMemSection* s = OversizedSection()) {
    AbortRun(TRunOutcome::SectionTooLarge,
             FormMessage(TMessageId::SectionTooLarge).With(s->SectionNumber).With(s->PageCount).With(s->PageSize),
             TRunEndView::Restore, TMsgIcon::Error);
    return;
  }
  // After the question about the file: the board may have been changed while it was open.
  if (mode != pmWrite)
    ReadIdentityAgain(TIdentityCheck::BeforeFirstPage);
  else
    CheckWholeFile([this] { ReadIdentityAgain(TIdentityCheck::BeforeFirstPage); });
}

void TMainForm::BeginFirstStep() {
  if (FRunMode == pmWrite && !(TakeSerialNumber() && RecordBegun())) return;
  StartStep(0, FRunMode);
}

bool TMainForm::RecordBegun() {
  if (!FBeforeFirstPage) return true;
  QString reason;
  if (FBeforeFirstPage(&reason)) return true;
  AbortRun(TRunOutcome::NotRecorded, TFormMessage{TMessageId::ErrorDisplay, reason}, TRunEndView::Restore,
           TMsgIcon::Error);
  return false;
}

bool TMainForm::TakeSerialNumber() {
  FSerialNumber.reset();
  if (!FSerialNumbering) return true;
  const TSerialPlacement& p = FSerialNumbering->Placement;
  // Checked against the device's windows before a number is spent on it.
  const bool inside = std::any_of(FConnection->Sections().begin(), FConnection->Sections().end(), [&](const TMemSection* s) {
    return s && PlacementInside(p, s->StartAddress, static_cast<uint64_t>(s->PageSize) * s->PageCount);
  });
  if (!inside) {
    AbortRun(TRunOutcome::SerialOutside,
             TFormMessage{TMessageId::ErrorDisplay,
                          QCoreApplication::translate(
                              "Details", "The serial number's %1 bytes at 0x%2 lie outside the device's memories")
                              .arg(p.Bytes)
                              .arg(p.Address, 0, 16)},
             TRunEndView::Restore, TMsgIcon::Error);
    return false;
  }
  QString reason;
  FSerialNumber = FSerialNumbering->Take ? FSerialNumbering->Take(&reason) : std::nullopt;
  if (!FSerialNumber || !SerialFits(*FSerialNumber, p)) {
    if (FSerialNumber)
      reason = QCoreApplication::translate("Details", "the serial number %1 does not fit in %2 bytes")
                   .arg(*FSerialNumber)
                   .arg(p.Bytes);
    FSerialNumber.reset();
    AbortRun(TRunOutcome::NoSerialNumber, TFormMessage{TMessageId::ErrorDisplay, reason}, TRunEndView::Restore,
             TMsgIcon::Error);
    return false;
  }
  return true;
}

bool TMainForm::SameFileAsTheRun(const std::optional<QByteArray>& digest) {
  if (!digest) return false;
  if (FRunFileDigest->isEmpty()) *FRunFileDigest = *digest;
  return *digest == *FRunFileDigest;
}

void TMainForm::ShowStepResult(TStepResult result) {
  const TRunStep step = CurrentStep();
  FStepResults.Set(step, result);
  if (!FCurrentStepControls) return;  // no step has begun
  if (FView) FView->SetCaption(FCurrentStepControls->Result, StepResultCaption(result));
  emit StepResultShown(StepIndex(step), result);
}

void TMainForm::Open1Click() {
  Guard([&] {
    if (!FView) return;
    std::optional<QString> chosen = FView->ExecuteOpenDialog(QStringLiteral("*.hex"), FirmwareOpenFilter());
    if (chosen) ChooseHexFile(*chosen);
  });
}

bool TMainForm::ChooseHexFile(const QString& path) {
  if (IsPackagePath(path)) return ChoosePackage(path);
  if (FRelease.Chosen()) {
    FRelease.Clear();
    FImageReader = FPlainReader;
  }
  FHexFileName = path;
  if (FView) FView->SetStatusText(1, FHexFileName);
  emit HexFileChosen(FHexFileName);
  return true;
}

void TMainForm::ButtonWriteClick() {
  Guard([&] { RequestRun(pmWrite); });
}

void TMainForm::RequestVerifyRun() {
  Guard([&] { RequestRun(pmVerify); });
}

void TMainForm::RequestRun(TProgramMode mode) {
  // A second press while the first one's reads or run are under way (a
  // double click) starts nothing: Write is disabled at the press already.
  if (FPhase == TRunPhase::Requested || RunUnderWay()) return;
  if (GetState() == csConnected) {
    MoveRunPhase(TRunPhase::Requested);
    FRequestedMode = mode;
    if (FView) FView->SetEnabled(TControl::ButtonWrite, false);
    // In this order: the version's answer, last, starts the bootloader check
    // on everything read before it.
    ReadIdentificationObjects();
    FConnection->ReadBootStatus();
    FConnection->ReadIdentificationBlock([this] { EvaluateIdentification(); });
    FConnection->ReadDescriptor(FConnection->FlashSection());
    FConnection->ReadDescriptor(FConnection->EepromSection());
    FConnection->ReadBootloaderVersion([this] { CheckBootloader(); });
  }
  ResetProgress();
}

void TMainForm::VerifyClick() {
  Guard([&] {
    // As Write: a press while a run or Write's reads are under way starts nothing.
    if (FPhase == TRunPhase::Requested || RunUnderWay()) return;
    ResetProgress();
    StartRun(pmVerify);
  });
}

void TMainForm::StartStep(int index, TProgramMode mode) {
  if (GetState() != csConnected) {
    AbortRun(TRunOutcome::Disconnected, std::nullopt, TRunEndView::Keep);
    return;
  }
  MoveRunPhase(TRunPhase::Step);
  const uint16_t cleared[2] = {0, 0};
  WriteDevice(R::ResultRegister, cleared, 2, [this](const TTransactionInfo& Info) { ReportTransactionError(Info); });
  if (index > 1) return;

  // The HEX file is read afresh at every step, once: a write run's steps
  // must all read the same content, or what is verified is not what was
  // written, and the digest is taken of the very bytes the image is read from.
  TFileContents contents;
  int r;
  try {
    contents.Load(PathBytes(FHexFileName));
    r = LoadSection(index, contents);
  } catch (...) {
    // A section too large to hold in memory, for instance.
    ShowError(FView, std::current_exception(), FConnection->Link());
    r = lsOutOfMemory;
  }
  if (r < 0) {
    // The message has been shown. A later step that finds the file gone
    // must not leave Write and the menu disabled.
    AbortRun(TRunOutcome::FileUnusable, std::nullopt, TRunEndView::Restore);
    return;
  }
  if (FRunFileDigest && !SameFileAsTheRun(ContentsFingerprint(contents))) {
    AbortRun(TRunOutcome::FileChanged, FormMessage(TMessageId::FileChanged).With(FHexFileName), TRunEndView::Restore,
             TMsgIcon::Error);
    return;
  }

  if (FEraseFirst && mode == pmWrite && index == 0) {
    // Only once the file is known to load: a file refused here leaves the
    // device as it was. The step goes on when the device answers again.
    FEraseStepNoData = r == lsNoData;
    StartErase(TAfterErase::FlashWrite);
    return;
  }
  BeginStepPages(index, mode, r == lsNoData);
}

void TMainForm::BeginStepPages(int index, TProgramMode mode, bool noData) {
  const int step = StepIndex(RunStep(index, mode));
  // Counted before the bar opens, by the transfer's own page choice.
  FPagesToSend[static_cast<size_t>(step)] = noData ? 0 : FCurrentSection->CountPagesToSend(EveryPage(mode));
  if (FView) FView->SetEnabled(TControl::ButtonWrite, false);
  if (FView) FView->SetEnabled(TControl::File1, false);
  FCurrentStepControls = kStepControls[step];
  if (FView) FView->SetProgressRange(FCurrentStepControls->Bar, 0, FCurrentSection->PageCount);
  emit StepStarted(step, FCurrentSection->PageCount);

  if (noData) {
    ShowStepResult(TStepResult::Skipped);
    StepDone();
  } else {
    SendNextPage();
  }
}

int TMainForm::LoadSection(int index, const TFileContents& contents) {
  FCurrentSection = Section(index);
  if (!FCurrentSection) return lsNoSection;
  bool opened = false;
  TImageReadResult read;
  const int e = FCurrentSection->LoadImage(contents, FImageReader, &opened, &read);
  if (!opened) {
    Message(FormMessage(TMessageId::NoFileSelected).WithDetails(UnopenedFileDetails(FHexFileName)), TMsgIcon::Warning);
    return lsNoFile;
  }
  if (e < 0) {
    TReaderRefusal refusal{e, read.Line, read.Offset, TReaderRefusal::Where::Line};
    if (FImageReader.Format == ifElf) refusal.At = TReaderRefusal::Where::Offset;
    if (FImageReader.Format == ifBin) refusal.At = TReaderRefusal::Where::File;
    Message(FormMessage(TMessageId::UnknownFileFormat)
                .With(e)
                .WithDetails(QCoreApplication::translate("Details", "File: %1\nReader: %2")
                                 .arg(QuotedText(FHexFileName), ReaderRefusalText(refusal, FHexFileName))),
            TMsgIcon::Error);
    return lsParseError;
  }
  // The board's number goes into every image a write run's step loads, so
  // that its page is chosen, sent and verified as any other.
  if (FSerialNumbering && FSerialNumber && FRunMode == pmWrite &&
      StampSerial(*FCurrentSection->Image, FSerialNumbering->Placement, *FSerialNumber))
    return lsLoaded;
  return e == 0 ? lsLoaded : lsNoData;
}

void TMainForm::SendNextPage() {
  TMemSection* s = FCurrentSection;
  if (!s || !RunUnderWay()) return;
  // Blank pages are neither sent nor commanded, unless the section asks for
  // every page, or the verify steps are to check every page.
  if (s->FindNextPage(EveryPage(FMode))) {
    if (s->Image->GetPage(s->PageIndex, PageBuffer.get(), kPageBufferSize) != 0) {
      AbortRun(TRunOutcome::PageRefused,
               FormMessage(TMessageId::PageTooLarge).With(s->PageIndex).With(s->PageSize).With(kPageBufferSize),
               TRunEndView::Restore);
      return;
    }
    MoveRunPhase(TRunPhase::Transfer);
    const int32_t id =
        FConnection->DeviceRequests().SendFile(PageBuffer.get(), s->PageSize, [this](const TTransactionInfo& Info) { PageTransferDone(Info); });
    if (id < 0) {
      // Refused before anything went out: no completion will come.
      AbortRun(TRunOutcome::TransferFailed,
               FormMessage(TMessageId::DataTransferError)
                   .WithDetails(FConnection->RefusedRequestDetails(
                       QCoreApplication::translate(
                           "Details", "Write File Record (function 21), file 0, page %1 of section %2, %3 bytes")
                           .arg(s->PageIndex)
                           .arg(s->SectionNumber)
                           .arg(s->PageSize),
                       id)),
               TRunEndView::ResetAndRestore);
      return;
    }
    ++FPagesSent[static_cast<size_t>(StepIndex(CurrentStep()))];
  }
  if (FView && FCurrentStepControls) FView->SetProgressPosition(FCurrentStepControls->Bar, s->PageIndex);
  emit PageDone(StepIndex(CurrentStep()), s->PageIndex);
  if (s->IsFinished()) {
    MoveRunPhase(TRunPhase::Result);
    if (FConnection->Read(R::ResultRegister, 2, [this](const TRegValues& v) { StepResultRead(v[0]); }) < 0)
      AbortRun(TRunOutcome::CommandFailed, std::nullopt, TRunEndView::Restore);
  }
}

void TMainForm::StepResultRead(uint16_t result) {
  // One that completes after the run ended starts nothing.
  if (FPhase != TRunPhase::Result) return;
  ShowStepResult(result == 0 ? TStepResult::Passed : TStepResult::Failed);
  StepDone();
}

void TMainForm::PageTransferDone(const TTransactionInfo& Info) {
  if (FView) FView->SetCaption(TControl::LabRetries, QString::number(Info.Attempts));
  if (Info.Status == tsOk) {
    if (FPhase != TRunPhase::Transfer) return;
    if (FMode == pmWrite)
      SendPageCommand(kCommandWrite, kCommandWrite);
    else if (FMode == pmVerify)
      SendPageCommand(kCommandVerify, kCommandVerify);
    return;
  }
  AbortRun(TRunOutcome::TransferFailed,
           FormMessage(TMessageId::DataTransferError).WithDetails(FConnection->FailureDetails(Info, FConnection->DeviceClient())),
           TRunEndView::ResetView);
}

void TMainForm::SendPageCommand(uint16_t command, uint16_t trailer) {
  TMemSection* s = FCurrentSection;
  if (FView) FView->SetCaption(TControl::LabPage, QString::number(s->PageIndex));
  const uint16_t values[R::PageCommandLength] = {
      command, static_cast<uint16_t>(s->SectionNumber), s->PageIndex, 0, 0, 0, trailer};
  ++s->PageIndex;
  MoveRunPhase(TRunPhase::Command);
  const int32_t id = WriteDevice(R::PageCommandBlock, values, R::PageCommandLength,
                                 [this, trailer](const TTransactionInfo& Info) { PageCommandDone(trailer, Info); });
  if (id < 0)
    AbortRun(TRunOutcome::CommandFailed,
             FormMessage(TMessageId::DeviceNotRespond)
                 .WithDetails(FConnection->RefusedRequestDetails(
                     QCoreApplication::translate(
                         "Details", "Write Multiple Registers (function 16), registers %1-%2 (page command)")
                         .arg(R::PageCommandBlock)
                         .arg(R::PageCommandBlock + R::PageCommandLength - 1),
                     id)),
             TRunEndView::Restore);
}

void TMainForm::PollAfterPageCommand() {
  // With the default end of reply the poll goes out at once: the link's read
  // time-out has already given the device the time to program the page.
  const int delayMs = FConnection->Link()->FastReplyEnd() ? PollDelayMs(FPollPacing) : 0;
  if (delayMs <= 0) {
    SendPoll();
    return;
  }
  MoveRunPhase(TRunPhase::Pace);
  FPollTimer->start(delayMs);
}

void TMainForm::SendPoll() {
  MoveRunPhase(TRunPhase::Poll);
  if (FConnection->PollRequests().ReadRegisters(R::ResultRegister, 1,
                                   [this](const TTransactionInfo& Info, const TRegValues&, int) { PollAnswered(Info); }) <
      0)
    AbortRun(TRunOutcome::CommandFailed, std::nullopt, TRunEndView::Restore);
}

void TMainForm::PageCommandDone(uint16_t trailer, const TTransactionInfo& Info) {
  // In the Command phase this acknowledgement is the one the run awaits.
  if (FPhase == TRunPhase::Command) {
    if (Info.Status != tsOk) {
      // A page command that failed ends the run; the window must not stay
      // with Write disabled and nothing under way.
      AbortRun(TRunOutcome::CommandFailed, TransactionErrorMessage(Info), TRunEndView::Restore);
      return;
    }
    if (trailer == kCommandWrite)
      PollAfterPageCommand();
    else if (trailer == kCommandVerify)
      SendNextPage();
  }
  ReportTransactionError(Info);
}

void TMainForm::ShowPollAttempts(const TTransactionInfo& Info) {
  if (FView) FView->SetCaption(TControl::LabErrRetries, QString::number(Info.Attempts));
}

void TMainForm::PollAnswered(const TTransactionInfo& Info) {
  ShowPollAttempts(Info);
  if (Info.Status != tsOk) {
    ReadFailed(Info, FConnection->PollClient());
    return;
  }
  // The value is not examined: the answer only paces the transfer.
  if (FPhase == TRunPhase::Poll) {
    if (FConnection->Link()->FastReplyEnd()) FPollPacing = NextPollPacing(FPollPacing, Info.Attempts <= 1);
    SendNextPage();
  }
}

void TMainForm::StepDone() {
  // A failed step does not stop the run: the report judges the steps together.
  switch (FMode) {
    case pmWrite:
      if (FStep == 0) {
        FStep = 1;
        StartStep(1, pmWrite);
      } else {
        FStep = 0;
        FMode = pmVerify;
        StartStep(0, pmVerify);
      }
      break;
    case pmVerify:
      if (FStep == 0) {
        FStep = 1;
        StartStep(1, pmVerify);
      } else {
        FStep = 0;
        FMode = pmIdle;
        // The report then names the board that was verified.
        ReadIdentityAgain(TIdentityCheck::AfterLastStep);
      }
      break;
    default: break;
  }
}

void TMainForm::HaltRun(TRunOutcome outcome) {
  // Write's reads in flight start no run either.
  AbortRun(outcome, std::nullopt, TRunEndView::Keep);
}

void TMainForm::ReportResult() {
  // Pages that hold only 0xFF are not sent: a file with data for the
  // sections may still send nothing.
  const bool anyPageSent = std::any_of(FPagesSent.begin(), FPagesSent.end(), [](int pages) { return pages > 0; });
  if (FRunMode == pmVerify && FVerifyRunJudgedAlone) {
    ReportVerifyResult(anyPageSent);
    return;
  }
  const bool wasUnderWay = RunUnderWay();
  if (wasUnderWay) MoveRunPhase(TRunPhase::Report);
  SetFileMenuAndWrite(true);
  TRunOutcome outcome = TRunOutcome::Succeeded;
  if (!anyPageSent) {
    // Nothing reached the device, which is no success.
    outcome = TRunOutcome::NothingWritten;
    Message(TMessageId::NothingWritten, TMsgIcon::Error);
  } else if (!FStepResults.AllSucceeded()) {
    outcome = TRunOutcome::StepFailed;
    Message(TMessageId::WriteFailed, TMsgIcon::Error);
  } else {
    // The run ends with the answer, which may come after another box's.
    AskThen(FormMessage(TMessageId::RunApplicationQuestion).WithDetails(RunSummary()), TMsgIcon::Question,
            mbYes | mbNo, mbYes, [this, wasUnderWay, outcome](TModalResult answer) {
              if (answer == TModalResult::mrYes) {
                if (GetState() == csConnected) WriteRegister(R::RunApplicationRegister, 1);
                FTimerClose->start();
              }
              if (wasUnderWay) EndRun(outcome);
            });
    return;
  }
  if (wasUnderWay) EndRun(outcome);
}

void TMainForm::ReportVerifyResult(bool anyPageSent) {
  const bool wasUnderWay = RunUnderWay();
  if (wasUnderWay) MoveRunPhase(TRunPhase::Report);
  SetFileMenuAndWrite(true);
  // A verify run wrote nothing: it is judged by its two verify steps.
  TRunOutcome outcome = TRunOutcome::Succeeded;
  if (!anyPageSent) {
    outcome = TRunOutcome::NothingWritten;
    Message(TMessageId::NothingVerified, TMsgIcon::Error);
  } else if (!FStepResults.VerifySucceeded()) {
    outcome = TRunOutcome::StepFailed;
    Message(TMessageId::VerifyFailed, TMsgIcon::Error);
  }
  if (wasUnderWay) EndRun(outcome);
}

QString TMainForm::RunSummary() const {
  QStringList lines{QCoreApplication::translate("Details", "File: %1").arg(QuotedText(ChosenFileName()))};
  if (FRelease.Chosen()) lines << FRelease.DetailsLine();
  const struct {
    QString Line;
    const TMemSection* Section;
    int Step;
  } written[] = {{QCoreApplication::translate("Details", "Flash written: %1 pages, %2 bytes"), FConnection->FlashSection(), 0},
                 {QCoreApplication::translate("Details", "EEPROM written: %1 pages, %2 bytes"), FConnection->EepromSection(), 1}};
  for (const auto& w : written) {
    const int pages = PagesSent(w.Step);
    const qint64 bytes = static_cast<qint64>(pages) * (w.Section ? w.Section->PageSize : 0);
    lines << w.Line.arg(pages).arg(bytes);
  }
  lines << QCoreApplication::translate("Details", "Time taken: %1 s").arg(FRunClock.elapsed() / 1000.0, 0, 'f', 1);
  return lines.join(QLatin1Char('\n'));
}
