#pragma once
// One adapter of a station. It owns what the application gives one adapter:
// a port search restricted to this adapter (identification and profile
// check) and a main window's logic (handshake, steps, results), both with
// views of its own that answer as the command line's flash does. It tells a
// new board from one that stays in the fixture by its identification (a board
// that answers with other words than the last one is another board, however
// short the silence), and by the silence in between.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Bayphase.h"
#include "Deferredcalls.h"
#include "Exitstatus.h"
#include "Formstate.h"
#include "Operatormessages.h"
#include "Stationoutcome.h"
#include "Stationsettings.h"
#include "Stationview.h"

class TMainForm;
class TPortSearchForm;
class TBayMainView;
class TBaySearchView;
class TAttemptCounter;
class THeadlessDriver;
class TModbusConnection;

class TStationBay : public QObject {
  Q_OBJECT

 public:
  using TPhase = TBayPhase;

  TStationBay(int id, const QString& port, const QString& adapterSerial, const TStationSettings& settings,
              QObject* parent = nullptr);
  ~TStationBay() override;

  int Id() const { return FId; }
  const QString& Port() const { return FPort; }
  const TBayDisplay& Display() const { return FDisplay; }
  TPhase Phase() const { return FPhase; }
  // A board's run is under way (or its link is being closed).
  bool Busy() const { return FPhase == TPhase::Running || FPhase == TPhase::Closing; }
  // Nothing more to wait for here without loop: its board is done, or
  // nothing has answered to a few probes (it is still watched).
  bool Settled() const;

  void Start();
  // Ends the run under way as the operator closing the connection does, and
  // probes no more; the board's record says `why`.
  void Stop(const TStationStop& why = {});
  // Lets the board under way finish and starts no other: the station has no
  // number left for one.
  void StartNoMoreBoards();
  // A control port's stop: the board in hand is finished (a write is never
  // cut), then the bay waits for Resume. Without loop a bay also holds once
  // its board is done.
  void Hold();
  // A control port's start: the bay looks for a board again. Without loop
  // the board then in the fixture is written, even the one written before:
  // the tester's start says that a board is there to be written.
  void Resume();
  bool Held() const { return FHeld; }
  // It takes no more boards: out of numbers, or stopped for good.
  bool Finished() const { return FNoMoreBoards || FStopping; }

  TMainForm* MainForm() const { return FMain.get(); }
  // Its forms' links, for the drain before a stop.
  std::vector<TModbusConnection*> Links() const;
  TPortSearchForm* PortSearchForm() const { return FSearch.get(); }

 signals:
  void Changed(int bay);
  // Emitted once per board started; the station writes its log line before
  // this returns, so nothing of the next board happens before.
  void UnitFinished(int bay, const TUnitRecord& record);
  void Note(const QString& text);

 private:
  friend class TBayMainView;
  friend class TBaySearchView;

  // The one way the bay's phase changes: the move is checked against its
  // table (Bayphase.h).
  void MoveTo(TBayPhase to);
  // The constructor's phases: the forms with their views and the driver,
  // the board's number, its record before the first page, the attempts of
  // its requests, and what the forms announce.
  void MakeForms();
  void NumberEveryBoard();
  void BeginTheRecordFirst();
  void CountAttempts();
  void FollowTheForms();
  void Probe();
  void ScheduleProbe(int delayMs);
  void SearchFinished(bool found);
  void BeginBoard();
  // With SkipPassed: looks the board the search found up in the log; true
  // when it is done with (already written, or the log could not be read).
  bool LeftAsWritten();
  void FinishBoard(const TBoardOutcome& outcome, ExitStatus exit, const QString& message, const QString& messageId);
  void RunEnded(const TRunEnd& end);
  void MainMessage(const TFormMessage& message);
  void MainClosed();
  void CloseLink();
  void AfterBoard();
  void SetState(const QString& state);
  void Fill(TUnitRecord* record) const;
  // Begins the board's record in the log: what the handshake read and the
  // number taken. False with the reason, and the board is not written.
  bool BeginRecord(QString* reason);

  int FId;
  QString FPort;
  QString FAdapterSerial;
  TStationSettings FSettings;
  TPhase FPhase = TPhase::Idle;
  TBayDisplay FDisplay;
  bool FStopping = false;
  bool FNoMoreBoards = false;
  bool FHeld = false;        // stopped by the control port: starts no board until resumed
  bool FBoardWanted = true;  // without loop: the board to write at this start is still to come
  int FStepPageCount = 0;  // the running step's section: its page count
  TStationStop FStop;

  std::unique_ptr<TBayMainView> FMainView;
  std::unique_ptr<TBaySearchView> FSearchView;
  std::unique_ptr<TMainForm> FMain;
  std::unique_ptr<TPortSearchForm> FSearch;
  std::unique_ptr<THeadlessDriver> FDriver;
  std::unique_ptr<TAttemptCounter> FAttempts;
  TDeferredCalls FDeferred;
  QTimer FProbeTimer;

  // Board presence, from the answers to the identification poll.
  bool FBoardPresent = false;          // a board has been seen and not gone for the settling time
  std::optional<qint64> FSilentSince;  // ms on FClock: first unanswered probe since the last answer
  bool FAnsweredOnce = false;          // anything at all answered here
  // The words the last probe was answered with. A board that took a found
  // one's place during its run (board_changed) differs from them, and so is
  // written as a new board at the next probe.
  std::optional<std::array<uint16_t, 16>> FLastIdentity;
  int FProbes = 0;
  QElapsedTimer FClock;
  qint64 FProbeStartMs = 0;
  QString FLastNote;

  // The board in progress.
  bool FBoardOpen = false;
  bool FRecordBegunWithNumber = false;  // the board's record was begun as its number was taken
  TUnitRecord FRecord;
  QElapsedTimer FBoardClock;
  bool FRunStarted = false;
  bool FCloseAfterApplication = false;
  std::optional<TFormMessage> FLastMessage;  // the last message that ends a run
};
