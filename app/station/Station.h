#pragma once
// A station: every adapter of the list at once, each with its own bay (its
// own link, search and main window's logic), on one event loop. The list is
// enumerated every second: adapters that appear join, adapters that vanish
// are reported and dropped. A board's record is begun in the log before its
// first page and completed before its adapter starts the next one; a log
// that cannot be written stops the station at once, and a board whose
// record cannot be begun is not written.

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Deferredcalls.h"
#include "Stationsettings.h"
#include "Stationview.h"
#include "Unitdatabase.h"
#include "Unitlog.h"

class TModbusConnection;
class TStationBay;

class TStation : public QObject {
  Q_OBJECT

 public:
  TStation(const TStationSettings& settings, IStationView* view, QObject* parent = nullptr);
  ~TStation() override;

  // Appends every board's record to `path`; false with the reason when it
  // cannot be opened (with SkipPassed: or not read back).
  bool OpenLog(const QString& path, QString* error);

  void Start();
  // Ends the runs under way (they are logged, each saying `why`), probes no
  // more, then Ended.
  void Stop(const TStationStop& why = {});
  bool Running() const { return FRunning; }
  // A control port's start and stop, of every bay (port empty; the bays that
  // join later follow it) or of the bay on `port`; false when no bay has
  // that port. A stop lets the board in hand finish (TStationBay::Hold).
  bool StartBays(const QString& port = {});
  bool StopBays(const QString& port = {});

  const std::vector<TUnitRecord>& Records() const { return FRecords; }
  int Passed() const { return FPassed; }
  int Failed() const { return FFailed; }
  // Boards left alone because they had passed with this firmware before.
  int AlreadyWritten() const { return FAlreadyWritten; }
  // The log could not be written: the reason, else empty.
  const QString& LogError() const { return FLogError; }
  // Once ended: the records a database log did not take, which wait in its
  // spool for the next start (how many, where, why), else empty.
  const QString& SpoolNote() const { return FSpoolNote; }
  // No number could be taken for a board (--serial): the reason, else empty.
  const QString& SerialError() const { return FSerialError; }
  TStationBay* Bay(int id) const;
  // Every bay, in the order the adapters joined.
  std::vector<TStationBay*> Bays() const;
  // The links of every adapter (each bay's main window and port search).
  std::vector<TModbusConnection*> Links() const;
  const TStationSettings& Settings() const { return FSettings; }
  // The ports of the list that did not exist when the station started and
  // have not appeared since: a mistyped name, an adapter not plugged in.
  std::vector<QString> MissingPorts() const;
  // The ports of the list that do not exist now.
  static std::vector<QString> AbsentPorts();
  // The ports of the list that exist now, with their adapters' serial numbers.
  static std::vector<std::pair<QString, QString>> PresentPorts();

 signals:
  // Without loop: every adapter is done or has nothing answering. With loop:
  // after Stop. Either way, or when the log failed.
  void Ended();
  void CountsChanged(int passed, int failed);

 private:
  void Enumerate();
  void AddBay(const QString& port, const QString& serial);
  void RemoveBay(int id);
  void BoardFinished(int bay, const TUnitRecord& record);
  void CheckEnd();
  void End(const TStationStop& why = {});
  TPassLookup FindPass(const TBoardKey& key);
  bool BeginRecord(const TUnitRecord& record, QString* reason);
  // The log cannot be written: nothing more starts.
  void LogFailed(const QString& error);

  TStationSettings FSettings;
  IStationView* FView;
  TUnitLog FLog;
  TUnitDatabase FDatabase;
  TPassedBoards FPasses;  // the JSON-lines log's, with SkipPassed
  QString FLogError;
  QString FSerialError;
  QString FSpoolNote;
  TDeferredCalls FDeferred;
  QTimer FEnumerateTimer;
  std::map<int, std::unique_ptr<TStationBay>> FBays;
  int FNextId = 0;
  bool FRunning = false;
  bool FEnded = false;
  bool FHoldNewBays = false;  // a controlled station's bays wait for its start
  std::vector<QString> FAbsentAtStart;
  std::set<QString> FSeenPorts;
  std::vector<TUnitRecord> FRecords;
  int FPassed = 0;
  int FFailed = 0;
  int FAlreadyWritten = 0;
};
