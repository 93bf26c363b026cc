#include "Station.h"

#include <unistd.h>

#include <QCoreApplication>
#include <set>

#include "Ftd2xx.h"
#include "Mainform.h"
#include "Pathtext.h"
#include "Portsearch.h"
#include "Porturl.h"
#include "Stationbay.h"

namespace {
constexpr int kEnumerateIntervalMs = 1000;

struct TListedPort {
  QString Path;
  QString Serial;
};

struct TPortList {
  std::vector<TListedPort> Present;
  std::vector<QString> Absent;  // named in the list, not there (yet)
};

// The adapters in the list now. A listed path that does not exist (yet) is
// no adapter; a network port is always there, and its bay's search says
// what happened when its server cannot be reached.
TPortList ListedPorts() {
  TPortList ports;
  uint32_t count = 0;
  if (FT_CreateDeviceInfoList(&count) != FT_OK) return ports;
  for (uint32_t i = 0; i < count; ++i) {
    FT_PortInfo info;
    if (FT_GetPortInfo(static_cast<int32_t>(i), &info) != FT_OK) continue;
    // Port names are bytes and kept as such (Pathtext.h).
    if (!ftd2xx_posix::LooksLikePortUrl(info.Path) && ::access(info.Path.c_str(), F_OK) != 0)
      ports.Absent.push_back(PathText(info.Path));
    else
      ports.Present.push_back({PathText(info.Path), QString::fromStdString(info.SerialNumber)});
  }
  return ports;
}
}  // namespace

TStation::TStation(const TStationSettings& settings, IStationView* view, QObject* parent)
    : QObject(parent), FSettings(settings), FView(view) {
  if (FSettings.TakeSerial) {
    // A board without a number stops the station: the boards after it would get none either.
    FSettings.TakeSerial = [this, take = FSettings.TakeSerial](QString* reason, const TRecordNumber& record) {
      std::optional<TSerialNumber> n = take(reason, record);
      if (!n && FSerialError.isEmpty()) {
        FSerialError = *reason;
        // The boards under way finish with the numbers they have.
        FDeferred.Post([this] {
          for (auto& [id, bay] : FBays) bay->StartNoMoreBoards();
          CheckEnd();
        });
      }
      return n;
    };
  }
  if (FSettings.SkipPassed) FSettings.FindPass = [this](const TBoardKey& key) { return FindPass(key); };
  FSettings.BeginRecord = [this](const TUnitRecord& record, QString* reason) { return BeginRecord(record, reason); };
  FHoldNewBays = FSettings.Controlled;
  FEnumerateTimer.setInterval(kEnumerateIntervalMs);
  connect(&FEnumerateTimer, &QTimer::timeout, this, [this] { Enumerate(); });
}

TStation::~TStation() {
  // What is still pending runs as for a stopped station: only bays that left are deleted.
  FRunning = false;
  FDeferred.RunPending();
  FEnumerateTimer.stop();
  for (auto& [id, bay] : FBays) bay->Stop();
  FBays.clear();
}

bool TStation::OpenLog(const QString& path, QString* error) {
  if (TUnitDatabase::Names(path)) return FDatabase.Open(path, FSettings.StationName, error);
  if (FSettings.SkipPassed && !ReadPassedBoards(path, &FPasses, error)) return false;
  return FLog.Open(path, error);
}

TPassLookup TStation::FindPass(const TBoardKey& key) {
  TPassLookup found;
  if (FDatabase.IsOpen())
    found = FDatabase.FindPass(key);
  else if (FLog.IsOpen())
    found = FPasses.Find(key);
  else
    found.Error = QCoreApplication::translate("Station", "no log to look the board up in");
  // A board that cannot be looked up is not written blind; the station
  // stops as for a log that cannot be written.
  if (found.Failed()) LogFailed(found.Error);
  return found;
}

bool TStation::BeginRecord(const TUnitRecord& record, QString* reason) {
  if (!FLogError.isEmpty()) {
    *reason = FLogError;
    return false;
  }
  if (!FLog.IsOpen() && !FDatabase.IsOpen()) return true;
  QString error;
  if (FDatabase.IsOpen() ? FDatabase.Begin(record, &error) : FLog.Begin(record, &error)) {
    // The look-up sees what the log holds: a begin is this board's latest record.
    if (FSettings.SkipPassed) FPasses.Add(UnitBeginJson(record));
    return true;
  }
  *reason = error;
  LogFailed(error);
  return false;
}

void TStation::LogFailed(const QString& error) {
  if (!FLogError.isEmpty()) return;
  FLogError = error;
  FDeferred.Post([this] { Stop(); });
}

std::vector<QString> TStation::AbsentPorts() { return ListedPorts().Absent; }

std::vector<std::pair<QString, QString>> TStation::PresentPorts() {
  std::vector<std::pair<QString, QString>> present;
  for (const TListedPort& p : ListedPorts().Present) present.emplace_back(p.Path, p.Serial);
  return present;
}

std::vector<QString> TStation::MissingPorts() const {
  std::vector<QString> missing;
  for (const QString& port : FAbsentAtStart)
    if (!FSeenPorts.count(port)) missing.push_back(port);
  return missing;
}

TStationBay* TStation::Bay(int id) const {
  auto it = FBays.find(id);
  return it == FBays.end() ? nullptr : it->second.get();
}

std::vector<TStationBay*> TStation::Bays() const {
  std::vector<TStationBay*> bays;
  for (const auto& [id, bay] : FBays) bays.push_back(bay.get());
  return bays;
}

bool TStation::StartBays(const QString& port) {
  if (port.isEmpty()) FHoldNewBays = false;
  bool found = port.isEmpty();
  for (auto& [id, bay] : FBays)
    if (port.isEmpty() || bay->Port() == port) {
      found = true;
      bay->Resume();
    }
  return found;
}

bool TStation::StopBays(const QString& port) {
  if (port.isEmpty()) FHoldNewBays = true;
  bool found = port.isEmpty();
  for (auto& [id, bay] : FBays)
    if (port.isEmpty() || bay->Port() == port) {
      found = true;
      bay->Hold();
    }
  return found;
}

std::vector<TModbusConnection*> TStation::Links() const {
  std::vector<TModbusConnection*> links;
  for (const auto& [id, bay] : FBays) {
    const std::vector<TModbusConnection*> own = bay->Links();
    links.insert(links.end(), own.begin(), own.end());
  }
  return links;
}

void TStation::Start() {
  if (FRunning || FEnded) return;
  FRunning = true;
  FAbsentAtStart = AbsentPorts();
  Enumerate();
  FEnumerateTimer.start();
  CheckEnd();
}

void TStation::Enumerate() {
  if (!FRunning) return;
  const std::vector<TListedPort> ports = ListedPorts().Present;
  std::set<QString> present;
  for (const TListedPort& p : ports) present.insert(p.Path);
  std::vector<int> gone;
  std::set<QString> known;
  for (auto& [id, bay] : FBays) {
    known.insert(bay->Port());
    if (!present.count(bay->Port())) gone.push_back(id);
  }
  for (int id : gone) RemoveBay(id);
  for (const TListedPort& p : ports)
    if (!known.count(p.Path)) AddBay(p.Path, p.Serial);
}

void TStation::AddBay(const QString& port, const QString& serial) {
  const int id = FNextId++;
  FSeenPorts.insert(port);
  auto bay = std::make_unique<TStationBay>(id, port, serial, FSettings);
  TStationBay* b = bay.get();
  connect(b, &TStationBay::Changed, this, [this](int bayId) {
    if (TStationBay* changed = Bay(bayId)) {
      if (FView) FView->BayChanged(bayId, changed->Display());
      CheckEnd();
    }
  });
  connect(b, &TStationBay::UnitFinished, this, &TStation::BoardFinished);
  connect(b, &TStationBay::Note, this, [this](const QString& text) {
    if (FView) FView->Note(text);
  });
  FBays[id] = std::move(bay);
  if (FView) FView->BayAdded(id, b->Display());
  if (!FSerialError.isEmpty()) b->StartNoMoreBoards();
  if (FHoldNewBays)
    b->Hold();
  else
    b->Start();
}

void TStation::RemoveBay(int id) {
  TStationBay* bay = Bay(id);
  if (!bay) return;
  if (bay->Busy()) {
    // The run ends by itself (the line has gone); the bay goes once it has.
    return;
  }
  const QString port = bay->Port();
  bay->Stop();
  // Not from inside the bay's own handlers: it goes once they have returned.
  TStationBay* leaving = FBays[id].release();
  FBays.erase(id);
  FDeferred.Post([leaving] { delete leaving; });
  if (FView) {
    FView->Note(QCoreApplication::translate("Station", "%1: the adapter is gone").arg(port));
    FView->BayRemoved(id, port);
  }
  CheckEnd();
}

void TStation::BoardFinished(int bay, const TUnitRecord& record) {
  if ((FLog.IsOpen() || FDatabase.IsOpen()) && FLogError.isEmpty()) {
    QString error;
    // Nothing more may start without its record.
    if (!(FDatabase.IsOpen() ? FDatabase.Append(record, &error) : FLog.Append(record, &error))) LogFailed(error);
  }
  FRecords.push_back(record);
  if (FSettings.SkipPassed) FPasses.Add(UnitRecordJson(record));
  if (record.AlreadyWritten())
    ++FAlreadyWritten;
  else if (record.Passed())
    ++FPassed;
  else
    ++FFailed;
  if (FView) FView->UnitFinished(bay, record);
  emit CountsChanged(FPassed, FFailed);
}

void TStation::CheckEnd() {
  if (!FRunning || !FLogError.isEmpty()) return;
  // Out of numbers, the station ends once the boards under way are done.
  const bool draining = !FSerialError.isEmpty();
  // A controlled station waits for its next start, as a looping one for its next board.
  if ((FSettings.Loop || FSettings.Controlled) && !draining) return;
  auto done = [this, draining] {
    for (auto& [id, bay] : FBays)
      if (draining ? bay->Busy() : !bay->Settled()) return false;
    return true;
  };
  if (!done()) return;
  // Queued: the bay that settled last finishes its handler first.
  FDeferred.Post([this, done] {
    if (FRunning && done()) End();
  });
}

void TStation::Stop(const TStationStop& why) {
  if (!FRunning) return;
  End(why);
}

void TStation::End(const TStationStop& why) {
  if (FEnded) return;
  FRunning = false;
  FEnded = true;
  FEnumerateTimer.stop();
  for (auto& [id, bay] : FBays) bay->Stop(why);
  FLog.Close();
  FDatabase.Close();
  FSpoolNote = FDatabase.LeftInSpool();
  emit Ended();
}
