#pragma once
// The station window's logic: the firmware file, the loop and log settings,
// Start and Stop, the running figures, and one tile per adapter, over the
// same station as the command line's. The window is an IFormView for its
// controls (LabelFile, LabelStatus, the Figure labels, ButtonStart,
// ButtonStop, ButtonFile, SettingsPanel and the actions of its menu) and an
// IStationView for its tiles.

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Chosenrelease.h"
#include "Logtarget.h"
#include "Serialnumbering.h"
#include "Station.h"
#include "Stationserial.h"
#include "Stationsettings.h"
#include "Stationview.h"
#include "View.h"

struct TStationChoices {
  QString HexFile;
  bool Loop = false;
  double SettleSeconds = 2;
  QString LogFile;                         // empty: no log
  TLogKind LogKind = TLogKind::JsonLines;  // what LogFile names (by its name): a file, an SQLite file, a PostgreSQL URL
  TStationSerialChoices Serial;            // a number of its own for every board
  bool EraseFirst = false;                 // erase the whole flash before the flash write step
  bool VerifyAll = false;                  // the verify steps send every page, blank ones too
  bool AllowUnwritten = false;             // write a file some of whose data no memory takes
  bool AnyDevice = false;                  // start without a usable profile: every device matches
  bool SkipPassed = false;                 // leave a board that passed with this firmware, by the log
  bool RequireSigned = false;              // a release package with a trusted signature, nothing else
  QString StationName;                     // names the station in every record; empty: the host name
};

class TStationForm : public QObject, public IStationView {
  Q_OBJECT

 public:
  // `base` carries what the window does not choose: the exit classes, the
  // answer to the success question, the connection time-out.
  explicit TStationForm(const TStationSettings& base, QObject* parent = nullptr);
  ~TStationForm() override;

  void SetViews(IFormView* form, IStationView* tiles);
  void SetChoices(const TStationChoices& choices) { FChoices = choices; }
  const TStationChoices& Choices() const { return FChoices; }

  // Handlers.
  void FormCreate();
  // The window has been shown: the profile's problems, once.
  void FormShow();
  // "Any device (no profile check)": Start waits for it while the profile has problems.
  void CheckAnyDeviceClick(bool checked);
  void ButtonFileClick();
  // Starts a station with `choices` (as the window's controls hold them).
  void ButtonStartClick(const TStationChoices& choices);
  // Ends the runs under way as SIGINT ends a station on the command line:
  // nothing new leaves, the transaction on each line ends, then each board's
  // run is ended and logged with what was written.
  void ButtonStopClick();
  void FormClose();
  // Boards whose run is under way: a close asks before it stops them.
  int BoardsBeingWritten() const;

  TStation* Station() const { return FStation.get(); }
  // What keeps the profile from refusing the boards it should (a missing or
  // unreadable file included), as FormCreate found it; empty when it is sound.
  const QStringList& ProfileFindings() const { return FProfileFindings; }
  bool Running() const { return FStation && FStation->Running(); }
  // The figures of the boards that ended since Start (as station --summary
  // counts a log), and the boards started, running ones included.
  const TUnitLogSummary& Figures() const { return FFigures; }
  int Started() const;

  // IStationView: the station's news, passed on to the tiles, the counts kept.
  void BayAdded(int bay, const TBayDisplay& display) override;
  void BayChanged(int bay, const TBayDisplay& display) override;
  void BayRemoved(int bay, const QString& port) override;
  void UnitFinished(int bay, const TUnitRecord& record) override;
  void Note(const QString& text) override;

 signals:
  void Ended();

 private:
  // The phases of a start: the window's choices taken, the file chosen
  // (nothing when the start cannot be made), the firmware it writes (a
  // release package's, checked whole), the serial numbers prepared (false
  // when refused), the station's settings, and the station made and started.
  // Each refusal is shown to the operator where it is found.
  struct TStartFirmware {
    QString Path;
    TImageReader Reader;
  };
  void TakeChoices(const TStationChoices& choices);
  std::optional<QString> StartableFile(const TStationChoices& choices);
  std::optional<TStartFirmware> OpenStartFirmware(const QString& hex);
  bool PrepareSerial(const QString& hex, const TStartFirmware& firmware, TPreparedSerial* serial);
  TStationSettings SettingsOfStart(const QString& hex, const TStartFirmware& firmware, const TPreparedSerial& serial);
  void StartStation(const QString& hex, const TStationSettings& settings);
  void ShowCounts();
  // A problem with the settings, in the words of the window's fields; empty
  // when they are sound.
  QString SettingsProblem(const TStationChoices& choices) const;
  void Refuse(const QString& problem, TMsgIcon icon = TMsgIcon::Warning);
  void ShowRunning(bool running);
  void StationEnded();
  // The profile is sound, or the operator chose to write any device.
  bool ProfileAllowsStart() const { return FProfileFindings.isEmpty() || FChoices.AnyDevice; }
  void ShowProfileState();
  // The adapters listed before any start, as bays with negative ids.
  void ShowWaitingBays();
  void RemoveWaitingBays();

  TStationSettings FBase;
  TStationChoices FChoices;
  TChosenRelease FRelease;  // the package the running station writes, if it writes one
  IFormView* FForm = nullptr;
  IStationView* FTiles = nullptr;
  std::unique_ptr<TStation> FStation;
  QStringList FProfileFindings;
  bool FProfileShown = false;
  TUnitLogSummary FFigures;
  std::map<int, int> FBoardsStarted;  // bay -> boards started on it
  int FBoardsOfRemovedBays = 0;
  std::vector<std::pair<int, QString>> FWaitingBays;
};
