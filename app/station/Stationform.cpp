#include "Stationform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>

#include "Exitstatus.h"
#include "Filecontents.h"
#include "Linkdrain.h"
#include "Pathtext.h"
#include "Profilebridge.h"
#include "Quotedtext.h"
#include "Serialnumbering.h"
#include "Serialstamp.h"
#include "Stationbay.h"
#include "Stationmemory.h"
#include "Unitdatabase.h"

namespace {
// A safety net only: each link's own time-outs and retries end its transaction.
constexpr int kDrainLimitMs = 10000;

// The captions of the window's fields, as the operator reads them there:
// an error names the field, not the command line's option.
const char* const kFieldLog = QT_TRANSLATE_NOOP("StationForm", "&Log file :");
const char* const kFieldSkip = QT_TRANSLATE_NOOP("StationForm", "S&kip boards already written");
const char* const kFieldSerial = QT_TRANSLATE_NOOP("StationForm", "&Number per board :");
const char* const kFieldSerialFile = QT_TRANSLATE_NOOP("StationForm", "&File :");
const char* const kFieldSerialStart = QT_TRANSLATE_NOOP("StationForm", "Sta&rt :");
const char* const kFieldSerialStep = QT_TRANSLATE_NOOP("StationForm", "Ste&p :");
const char* const kFieldSerialOverData = QT_TRANSLATE_NOOP("StationForm", "Also over the f&ile's data");
const char* const kFieldRequireSigned = QT_TRANSLATE_NOOP("StationForm", "Signed releases onl&y");

QString FieldName(const char* caption) {
  QString name = QCoreApplication::translate("StationForm", caption);
  name.remove(QLatin1Char('&'));
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name.trimmed();
}

QString InField(const char* caption, const QString& problem) {
  return QCoreApplication::translate("Station", "%1: %2", "field: problem").arg(FieldName(caption), problem);
}

// A problem the shared rules found, with the command line's option names
// put into the names of the window's fields.
QString InFieldWords(QString problem) {
  // Longer names first: --serial is the start of the others.
  const std::pair<const char*, const char*> kOptions[] = {{"--serial-over-data", kFieldSerialOverData},
                                                          {"--serial-start N", kFieldSerialStart},
                                                          {"--serial-start", kFieldSerialStart},
                                                          {"--serial-step", kFieldSerialStep},
                                                          {"--serial-counter", kFieldSerialFile},
                                                          {"--serial-list", kFieldSerialFile},
                                                          {"--serial", kFieldSerial}};
  for (const auto& [option, field] : kOptions) problem.replace(QLatin1String(option), FieldName(field));
  return problem;
}

bool IsNumber(const QString& text, uint64_t limit = UINT64_MAX) {
  uint64_t v = 0;
  return ParseSerialValue(text.toStdString(), &v) && v <= limit;
}

// What the window's number fields hold that the shared rules would refuse,
// said at the field; empty when they are for the shared rules to check.
QString SerialFieldsProblem(const TStationSerialChoices& n) {
  if (n.Source == TSerialSourceKind::None) return QString();
  const QString address = n.Address.trimmed();
  uint64_t at = 0;
  if (!ParseSerialValue(address.toStdString(), &at) || at > 0xFFFFFFFFull)
    return InField(kFieldSerial, QCoreApplication::translate("Station", "the address \"%1\" is no 32-bit number")
                                     .arg(address));
  if (at + static_cast<uint64_t>(n.Bytes) - 1 > 0xFFFFFFFFull)
    return InField(kFieldSerial,
                   QCoreApplication::translate("Station", "the number's bytes run past the 32-bit address space"));
  const bool counter = n.Source == TSerialSourceKind::Counter;
  const QString file = (counter ? n.CounterFile : n.ListFile).trimmed();
  if (file.isEmpty())
    return InField(kFieldSerialFile, counter ? QCoreApplication::translate("Station", "choose the counter file")
                                             : QCoreApplication::translate("Station", "choose the list file"));
  if (!counter) return QString();
  for (const auto& [text, field] : {std::pair{n.Start.trimmed(), kFieldSerialStart}, {n.Step.trimmed(), kFieldSerialStep}})
    if (!text.isEmpty() && !IsNumber(text))
      return InField(field,
                     QCoreApplication::translate("Station", "\"%1\" is no number (decimal or 0x hex)").arg(text));
  if (n.Start.trimmed().isEmpty() && !QFileInfo::exists(file))
    return InField(kFieldSerialFile,
                   QCoreApplication::translate("Station", "the counter %1 does not exist: give the number to start at")
                       .arg(file));
  return QString();
}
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
  FForm->SetCaption(TControl::LabelFile, FChoices.HexFile);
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
  FForm->SetCaption(TControl::LabelStatus, ProfileAllowsStart() ? QCoreApplication::translate("Station", "Stopped")
                                                       : QCoreApplication::translate(
                                                             "Station", "Stopped: the device profile %1 has problems")
                                                             .arg(QuotedText(ProfilePath())));
}

void TStationForm::ButtonFileClick() {
  if (!FForm || Running()) return;
  const std::optional<QString> chosen = FForm->ExecuteOpenDialog(QStringLiteral("*.hex"), FirmwareOpenFilter());
  if (!chosen) return;
  FChoices.HexFile = *chosen;
  FForm->SetCaption(TControl::LabelFile, *chosen);
}

void TStationForm::ButtonStartClick(const TStationChoices& choices) {
  if (Running()) return;
  TakeChoices(choices);
  const std::optional<QString> hex = StartableFile(choices);
  if (!hex) return;
  // The settings are checked by the rules of the command line's options,
  // before anything is kept or any port opened, and refused in the words of
  // the window's fields.
  if (const QString problem = SettingsProblem(FChoices); !problem.isEmpty()) {
    Refuse(problem);
    return;
  }
  const std::optional<TStartFirmware> firmware = OpenStartFirmware(*hex);
  if (!firmware) return;
  TPreparedSerial serial;
  if (!PrepareSerial(*hex, *firmware, &serial)) return;
  StartStation(*hex, SettingsOfStart(*hex, *firmware, serial));
}

void TStationForm::TakeChoices(const TStationChoices& choices) {
  FChoices.Loop = choices.Loop;
  FChoices.SettleSeconds = choices.SettleSeconds;
  FChoices.LogFile = choices.LogFile;
  // The log's kind follows its name.
  FChoices.LogKind = LogKindOf(choices.LogFile);
  FChoices.Serial = choices.Serial;
  FChoices.EraseFirst = choices.EraseFirst;
  FChoices.VerifyAll = choices.VerifyAll;
  FChoices.AllowUnwritten = choices.AllowUnwritten;
  FChoices.AnyDevice = choices.AnyDevice;
  FChoices.SkipPassed = choices.SkipPassed;
  FChoices.RequireSigned = choices.RequireSigned;
  FChoices.StationName = choices.StationName.trimmed();
}

std::optional<QString> TStationForm::StartableFile(const TStationChoices& choices) {
  // Start is closed in the window; this holds for every other way in.
  if (!ProfileAllowsStart()) {
    ShowProfileState();
    ShowRunning(false);
    return std::nullopt;
  }
  if (!choices.HexFile.isEmpty()) FChoices.HexFile = choices.HexFile;
  const QString hex = FChoices.HexFile.isEmpty() ? QString() : QFileInfo(FChoices.HexFile).absoluteFilePath();
  if (hex.isEmpty() || !QFileInfo(hex).isFile()) {
    if (FForm) FForm->MessageBox(FormMessage(TMessageId::NoFileSelected), QString(), TMsgIcon::Warning, mbOK, mbOK);
    return std::nullopt;
  }
  return hex;
}

std::optional<TStationForm::TStartFirmware> TStationForm::OpenStartFirmware(const QString& hex) {
  // A release package is checked whole before the first board, as station
  // --require-signed checks it; its firmware is then written as a plain file
  // is, and every board must match its product.
  const bool isPackage = IsPackagePath(hex);
  if (FChoices.RequireSigned && !isPackage) {
    Refuse(InField(kFieldRequireSigned,
                   QCoreApplication::translate("Station",
                                               "%1 is a plain firmware file, not a signed release package (.qpkg): "
                                               "nothing is written")
                       .arg(QuotedText(hex))));
    return std::nullopt;
  }
  FRelease.Clear();
  TStartFirmware firmware{hex, FBase.Reader};
  if (isPackage) {
    TReleaseChoice choice = OpenReleaseForWindow(hex, std::nullopt);
    if (choice.Refusal) {
      if (FForm) FForm->MessageBox(*choice.Refusal, QString(), TMsgIcon::Warning, mbOK, mbOK);
      return std::nullopt;
    }
    firmware.Reader = choice.Firmware->Reader;
    firmware.Path = choice.Firmware->FirmwarePath;
    FRelease.Choose(hex, std::move(choice.Firmware));
  }
  return firmware;
}

bool TStationForm::PrepareSerial(const QString& hex, const TStartFirmware& firmware, TPreparedSerial* serial) {
  std::string serialProblem;
  if (const int status = PrepareSerialNumbering(SerialRequestOf(FChoices.Serial), serial, &serialProblem)) {
    // A usage error is the operator's to correct; a list used up is the line's news.
    Refuse(InFieldWords(QString::fromStdString(serialProblem)),
           status == ToInt(ExitStatus::Usage) ? TMsgIcon::Warning : TMsgIcon::Error);
    return false;
  }
  if (serial->Placement && !FChoices.Serial.OverData) {
    // Read as the boards' steps read it, before any of them.
    TFileContents contents;
    contents.Load(PathBytes(firmware.Path));
    if (const std::optional<TAddressRange> data = SerialOverFileData(*serial->Placement, contents, firmware.Reader)) {
      const TSerialPlacement& p = *serial->Placement;
      Refuse(InField(kFieldSerial,
                     QCoreApplication::translate("Station",
                                                 "the number's bytes at %1 would be written over the firmware file's "
                                                 "own data (%2 has data at %3): put the number where the file leaves "
                                                 "the memory blank, or check \"%4\"")
                         .arg(QString::fromStdString(AddressSpanText(p.Address, uint64_t{p.Address} + p.Bytes)),
                              QuotedText(hex), QString::fromStdString(AddressSpanText(data->Start, data->End)),
                              FieldName(kFieldSerialOverData))));
      return false;
    }
  }
  return true;
}

TStationSettings TStationForm::SettingsOfStart(const QString& hex, const TStartFirmware& firmware,
                                               const TPreparedSerial& serial) {
  // What a start was made with is offered at the next one.
  TStationChoices kept = FChoices;
  kept.HexFile = hex;
  RememberStationChoices(kept);
  TStationSettings settings = FBase;
  TStationBoardChoices choices;
  choices.FirmwarePath = firmware.Path;
  choices.Reader = firmware.Reader;
  if (const TReleaseFirmware* release = FRelease.Firmware()) {
    choices.PackagePath = hex;
    choices.Release = TReleaseRecord{release->Version(), release->Signer()};
  }
  choices.Loop = FChoices.Loop;
  choices.SettleSeconds = FChoices.SettleSeconds;
  choices.EraseFirst = FChoices.EraseFirst;
  choices.VerifyAll = FChoices.VerifyAll;
  choices.AllowUnwritten = FChoices.AllowUnwritten;
  choices.SkipPassed = FChoices.SkipPassed;
  choices.Serial = serial.Placement;
  choices.TakeSerial = serial.Take;
  choices.StationName = FChoices.StationName;
  ApplyStationChoices(choices, &settings);
  return settings;
}

void TStationForm::StartStation(const QString& hex, const TStationSettings& settings) {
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
    FForm->SetCaption(TControl::LabelFile, hex);
    FForm->SetCaption(TControl::LabelStatus, FChoices.Loop
                                                 ? QCoreApplication::translate("Station", "Running, board after board")
                                                 : QCoreApplication::translate("Station", "Running"));
  }
  ShowRunning(true);
  ShowCounts();
  FStation->Start();
}

QString TStationForm::SettingsProblem(const TStationChoices& c) const {
  if (const QString problem = CheckLogTarget(c.LogFile); !problem.isEmpty()) return InField(kFieldLog, problem);
  if (c.SkipPassed && c.LogFile.isEmpty())
    return InField(kFieldSkip,
                   QCoreApplication::translate("Station", "it needs a log file to look the boards up in"));
  return SerialFieldsProblem(c.Serial);
}

void TStationForm::Refuse(const QString& problem, TMsgIcon icon) {
  if (FForm) FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, problem), QString(), icon, mbOK, mbOK);
}

void TStationForm::ButtonStopClick() {
  if (!Running()) return;
  const std::vector<TModbusConnection*> links = FStation->Links();
  DropQueuedRequests(links);
  WaitForIdleLinks(links, false, kDrainLimitMs);
  FStation->Stop();
}

void TStationForm::FormClose() { ButtonStopClick(); }

int TStationForm::BoardsBeingWritten() const {
  if (!Running()) return 0;
  int busy = 0;
  // A board with its verdict is done, though its link may still be closing.
  for (const auto& [id, boards] : FBoardsStarted)
    if (const TStationBay* bay = FStation->Bay(id); bay && bay->Busy() && bay->Display().Verdict == TBayVerdict::None)
      ++busy;
  return busy;
}

void TStationForm::StationEnded() {
  ShowRunning(false);
  ShowCounts();
  if (!FForm || !FStation) return;
  // The log failed, or no number was left for the next board: the station stopped for it.
  const QString logError = FStation->LogError().isEmpty() ? FStation->SerialError() : FStation->LogError();
  FForm->SetCaption(TControl::LabelStatus, logError.isEmpty()
                                      ? QCoreApplication::translate("Station", "Stopped")
                                      : QCoreApplication::translate("Station", "Stopped: %1").arg(logError));
  if (!logError.isEmpty()) {
    FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, logError), QString(), TMsgIcon::Error, mbOK, mbOK);
  } else if (const QString& spooled = FStation->SpoolNote(); !spooled.isEmpty()) {
    // Kept, not lost: the boards' verdicts stand, and the next start commits them.
    FForm->SetCaption(TControl::LabelStatus, QCoreApplication::translate("Station", "Stopped: %1").arg(spooled));
    FForm->MessageBox(FormMessage(TMessageId::ErrorDisplay, spooled), QString(), TMsgIcon::Warning, mbOK, mbOK);
  }
  emit Ended();
}

void TStationForm::ShowRunning(bool running) {
  if (!FForm) return;
  const bool startable = !running && ProfileAllowsStart();
  FForm->SetEnabled(TControl::ButtonStart, startable);
  FForm->SetEnabled(TControl::ActionStart, startable);
  FForm->SetEnabled(TControl::ButtonFile, !running);
  FForm->SetEnabled(TControl::ActionOpen, !running);
  // What a run was started with holds till it ends.
  FForm->SetEnabled(TControl::SettingsPanel, !running);
  FForm->SetEnabled(TControl::ButtonStop, running);
  FForm->SetEnabled(TControl::ActionStop, running);
}

void TStationForm::ShowCounts() {
  if (!FForm) return;
  // The large figures; a figure that needs a board ended reads "-" until then.
  const TUnitLogSummary& f = FFigures;
  const QString none = QStringLiteral("-");
  FForm->SetCaption(TControl::FigureStarted, QString::number(Started()));
  FForm->SetCaption(TControl::FigurePassed, QString::number(f.Passed));
  FForm->SetCaption(TControl::FigureFailed, QString::number(f.Failed));
  FForm->SetCaption(TControl::FigureWritten, QString::number(f.AlreadyWritten));
  FForm->SetCaption(TControl::FigureYield,
                    f.Boards ? QCoreApplication::translate("Station", "%1 %").arg(f.Yield() * 100.0, 0, 'f', 1) : none);
  // Whole boards: a tenth of a board per hour is no news on a line.
  FForm->SetCaption(TControl::FigureRate, f.BoardsPerHour() > 0
                                                      ? QString::number(std::llround(f.BoardsPerHour()))
                                                      : none);
  FForm->SetCaption(TControl::FigureMean,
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
  FFigures.Count(record.Passed(), record.Outcome, record.ElapsedSeconds, record.Start, record.End, record.Message);
  if (FTiles) FTiles->UnitFinished(bay, record);
  ShowCounts();
}

void TStationForm::Note(const QString& text) {
  if (FTiles) FTiles->Note(text);
}
