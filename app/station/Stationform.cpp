#include "Stationform.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "Exitstatus.h"
#include "Profilebridge.h"
#include "Quotedtext.h"
#include "Serialnumbering.h"
#include "Stationmemory.h"
#include "Unitdatabase.h"

namespace {
const QString kLabelFile = QStringLiteral("LabelFile");
const QString kLabelCounts = QStringLiteral("LabelCounts");
const QString kLabelStatus = QStringLiteral("LabelStatus");
const QString kButtonStart = QStringLiteral("ButtonStart");
const QString kButtonStop = QStringLiteral("ButtonStop");
const QString kButtonFile = QStringLiteral("ButtonFile");
}  // namespace

TStationForm::TStationForm(const TStationSettings& base, QObject* parent) : QObject(parent), FBase(base) {}

TStationForm::~TStationForm() { FStation.reset(); }

void TStationForm::SetViews(IFormView* form, IStationView* tiles) {
  FForm = form;
  FTiles = tiles;
}

void TStationForm::FormCreate() {
  if (FChoices.HexFile.isEmpty()) FChoices.HexFile = ProfileFirmwareFile();
  // A station writes board after board unattended: a profile that would let
  // boards through its author meant to refuse, or no profile at all, keeps
  // Start closed until the operator chooses "Any device".
  FProfileFindings = ::ProfileFindings(true);
  ShowWaitingBays();
  if (!FForm) return;
  FForm->SetCaption(kLabelFile, FChoices.HexFile);
  ShowProfileState();
  ShowCounts();
  ShowRunning(false);
}

void TStationForm::ShowWaitingBays() {
  // Every bay stands from the first look at the list, before Start; a
  // station's own bays take their places once it runs.
  if (!FTiles) return;
  const auto ports = TStation::PresentPorts();
  // Negative ids, ascending in the list's order, as the station's own bays are.
  int id = -static_cast<int>(ports.size());
  for (const auto& [port, serial] : ports) {
    TBayDisplay waiting;
    waiting.Port = port;
    waiting.State = QCoreApplication::translate("Station", "waiting for Start");
    FWaitingBays.emplace_back(id, port);
    FTiles->BayAdded(id++, waiting);
  }
}

void TStationForm::RemoveWaitingBays() {
  if (FTiles)
    for (const auto& [id, port] : FWaitingBays) FTiles->BayRemoved(id, port);
  FWaitingBays.clear();
}

void TStationForm::FormShow() {
  if (FProfileShown || FProfileFindings.isEmpty() || !FForm) return;
  FProfileShown = true;
  const TFormMessage message = FormMessage(TMessageId::StationProfileRefused);
  FForm->MessageBox({message.Id, message.Text.arg(QuotedText(ProfilePath()), FProfileFindings.join(QLatin1Char('\n')))},
                    QString(), TMsgIcon::Warning, mbOK, mbOK);
}

void TStationForm::CheckAnyDeviceClick(bool checked) {
  // Taken during a run too, so that Start afterwards follows the box.
  FChoices.AnyDevice = checked;
  if (Running()) return;
  ShowProfileState();
  ShowRunning(false);
}

void TStationForm::ShowProfileState() {
  if (!FForm) return;
  FForm->SetCaption(kLabelStatus, ProfileAllowsStart() ? QCoreApplication::translate("Station", "Stopped")
                                                       : QCoreApplication::translate(
                                                             "Station", "Stopped: the device profile %1 has problems")
                                                             .arg(QuotedText(ProfilePath())));
}

void TStationForm::ButtonFileClick() {
  if (!FForm || Running()) return;
  const std::optional<QString> chosen = FForm->ExecuteOpenDialog(
      QStringLiteral("*.hex"),
      QCoreApplication::translate("MainWindow", "Program files (*.hex)|*.hex|All files (*.*)|*.*"));
  if (!chosen) return;
  FChoices.HexFile = *chosen;
  FForm->SetCaption(kLabelFile, *chosen);
}

void TStationForm::ButtonStartClick(const TStationChoices& choices) {
  if (Running()) return;
  FChoices.Loop = choices.Loop;
  FChoices.SettleSeconds = choices.SettleSeconds;
  FChoices.LogFile = choices.LogFile;
  FChoices.LogKind = choices.LogKind;
  FChoices.Serial = choices.Serial;
  FChoices.EraseFirst = choices.EraseFirst;
  FChoices.VerifyAll = choices.VerifyAll;
  FChoices.AllowUnwritten = choices.AllowUnwritten;
  FChoices.AnyDevice = choices.AnyDevice;
  FChoices.SkipPassed = choices.SkipPassed;
  // Start is closed in the window; this holds for every other way in.
  if (!ProfileAllowsStart()) {
    ShowProfileState();
    ShowRunning(false);
    return;
  }
  if (!choices.HexFile.isEmpty()) FChoices.HexFile = choices.HexFile;
  const QString hex = FChoices.HexFile.isEmpty() ? QString() : QFileInfo(FChoices.HexFile).absoluteFilePath();
  if (hex.isEmpty() || !QFileInfo(hex).isFile()) {
    if (FForm) FForm->MessageBox(FormMessage(TMessageId::NoFileSelected), QString(), TMsgIcon::Warning, mbOK, mbOK);
    return;
  }
  // The settings are checked as the command line checks its options, before
  // anything is kept or any port opened.
  if (const QString problem = CheckLogTarget(FChoices.LogKind, FChoices.LogFile); !problem.isEmpty()) {
    if (FForm)
      FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, problem), QString(), TMsgIcon::Warning, mbOK, mbOK);
    return;
  }
  if (FChoices.SkipPassed && FChoices.LogFile.isEmpty()) {
    if (FForm)
      FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay,
                                    QCoreApplication::translate("Station",
                                                                "Skipping the boards already written needs a log to "
                                                                "look them up in")),
                        QString(), TMsgIcon::Warning, mbOK, mbOK);
    return;
  }
  TPreparedSerial serial;
  std::string serialProblem;
  if (const int status = PrepareSerialNumbering(SerialRequestOf(FChoices.Serial), &serial, &serialProblem)) {
    // A usage error is the operator's to correct; a list used up is the line's news.
    if (FForm)
      FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, QString::fromStdString(serialProblem)), QString(),
                        status == ToInt(ExitStatus::Usage) ? TMsgIcon::Warning : TMsgIcon::Error, mbOK, mbOK);
    return;
  }
  // The file chosen here is the one written, whatever the profile names.
  SetProfileFirmwareFile(hex);
  // What a start was made with is offered at the next one.
  TStationChoices kept = FChoices;
  kept.HexFile = hex;
  RememberStationChoices(kept);
  TStationSettings settings = FBase;
  settings.HexFile = hex;
  settings.Firmware = DescribeFirmwareFile(hex);
  settings.Loop = FChoices.Loop;
  settings.SettleSeconds = FChoices.SettleSeconds;
  settings.EraseFirst = FChoices.EraseFirst;
  settings.VerifyAll = FChoices.VerifyAll;
  settings.AllowUnwritten = FChoices.AllowUnwritten;
  settings.SkipPassed = FChoices.SkipPassed;
  settings.Serial = serial.Placement;
  settings.TakeSerial = serial.Take;
  if (settings.StationName.isEmpty()) settings.StationName = DefaultStationName();

  RemoveWaitingBays();
  FStation.reset();
  // The figures are those of this start's boards.
  FFigures = {};
  FBoardsStarted.clear();
  FBoardsOfRemovedBays = 0;
  auto station = std::make_unique<TStation>(settings, this);
  if (!FChoices.LogFile.isEmpty()) {
    QString error;
    if (!station->OpenLog(FChoices.LogFile, &error)) {
      if (FForm)
        FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, error), QString(), TMsgIcon::Error, mbOK, mbOK);
      return;
    }
  }
  FStation = std::move(station);
  connect(FStation.get(), &TStation::Ended, this, [this] { StationEnded(); });
  if (FForm) {
    FForm->SetCaption(kLabelFile, hex);
    FForm->SetCaption(kLabelStatus, FChoices.Loop ? QCoreApplication::translate("Station", "Running, board after board")
                                                  : QCoreApplication::translate("Station", "Running"));
  }
  ShowRunning(true);
  ShowCounts();
  FStation->Start();
}

void TStationForm::ButtonStopClick() {
  if (Running()) FStation->Stop();
}

void TStationForm::FormClose() { ButtonStopClick(); }

void TStationForm::StationEnded() {
  ShowRunning(false);
  ShowCounts();
  if (!FForm || !FStation) return;
  // The log failed, or no number was left for the next board: the station stopped for it.
  const QString logError = FStation->LogError().isEmpty() ? FStation->SerialError() : FStation->LogError();
  FForm->SetCaption(kLabelStatus, logError.isEmpty()
                                      ? QCoreApplication::translate("Station", "Stopped")
                                      : QCoreApplication::translate("Station", "Stopped: %1").arg(logError));
  if (!logError.isEmpty())
    FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, logError), QString(), TMsgIcon::Error, mbOK, mbOK);
  emit Ended();
}

void TStationForm::ShowRunning(bool running) {
  if (!FForm) return;
  FForm->SetEnabled(kButtonStart, !running && ProfileAllowsStart());
  FForm->SetEnabled(kButtonFile, !running);
  FForm->SetEnabled(kButtonStop, running);
}

void TStationForm::ShowCounts() {
  if (!FForm) return;
  const int passed = FStation ? FStation->Passed() : 0;
  const int failed = FStation ? FStation->Failed() : 0;
  const int written = FStation ? FStation->AlreadyWritten() : 0;
  QString counts = QCoreApplication::translate("Station", "Boards: %1   OK: %2   FAILED: %3")
                       .arg(passed + failed)
                       .arg(passed)
                       .arg(failed);
  if (written > 0) counts += QCoreApplication::translate("Station", "   ALREADY WRITTEN: %1").arg(written);
  FForm->SetCaption(kLabelCounts, counts);
  // The large figures; a figure that needs a board ended reads "-" until then.
  const TUnitLogSummary& f = FFigures;
  const QString none = QStringLiteral("-");
  FForm->SetCaption(QStringLiteral("FigureStarted"), QString::number(Started()));
  FForm->SetCaption(QStringLiteral("FigurePassed"), QString::number(f.Passed));
  FForm->SetCaption(QStringLiteral("FigureFailed"), QString::number(f.Failed));
  FForm->SetCaption(QStringLiteral("FigureYield"),
                    f.Boards ? QCoreApplication::translate("Station", "%1 %").arg(f.Yield() * 100.0, 0, 'f', 1) : none);
  FForm->SetCaption(
      QStringLiteral("FigureRate"),
      f.BoardsPerHour() > 0
          ? QCoreApplication::translate("Station", "%1", "boards per hour").arg(f.BoardsPerHour(), 0, 'f', 1)
          : none);
  FForm->SetCaption(QStringLiteral("FigureMean"),
                    f.Boards ? QCoreApplication::translate("Station", "%1 s").arg(f.MeanSeconds(), 0, 'f', 1) : none);
}

int TStationForm::Started() const {
  int started = 0;
  for (const auto& [bay, boards] : FBoardsStarted) started += boards;
  // Boards of adapters that have gone since still count; boards left alone
  // as already written are no board started.
  return std::max(started + FBoardsOfRemovedBays - FFigures.AlreadyWritten, FFigures.Boards);
}

void TStationForm::BayAdded(int bay, const TBayDisplay& display) {
  FBoardsStarted[bay] = display.Boards;
  if (FTiles) FTiles->BayAdded(bay, display);
}

void TStationForm::BayChanged(int bay, const TBayDisplay& display) {
  if (FTiles) FTiles->BayChanged(bay, display);
  const int before = FBoardsStarted[bay];
  FBoardsStarted[bay] = display.Boards;
  // A board started: the count goes up before it ends.
  if (display.Boards != before) ShowCounts();
}

void TStationForm::BayRemoved(int bay, const QString& port) {
  auto it = FBoardsStarted.find(bay);
  if (it != FBoardsStarted.end()) {
    FBoardsOfRemovedBays += it->second;
    FBoardsStarted.erase(it);
  }
  if (FTiles) FTiles->BayRemoved(bay, port);
}

void TStationForm::UnitFinished(int bay, const TUnitRecord& record) {
  FFigures.Count(record.Passed(), record.Outcome, record.ElapsedSeconds, record.Start, record.End);
  if (FTiles) FTiles->UnitFinished(bay, record);
  ShowCounts();
}

void TStationForm::Note(const QString& text) {
  if (FTiles) FTiles->Note(text);
}
