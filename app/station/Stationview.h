#pragma once
// What a station shows of each adapter and of itself, for the front ends:
// the command line's lines, the station window's tiles, and tests.
//
// Everything is called on the thread that runs Qt's event loop.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "Unitrecord.h"

// AlreadyWritten: the board had passed with this firmware before and was left alone.
enum class TBayVerdict { None, Passed, Failed, AlreadyWritten };

// One adapter as its tile shows it.
struct TBayDisplay {
  QString Port;
  QString DeviceName;                    // the board's product name, once read
  int SerialNo = -1;                     // the board's SerialNo word, once read
  std::optional<uint64_t> SerialNumber;  // the number the board was given (--serial)
  QString State;                         // "searching", "nothing answers", "connecting", "Flash write", "OK", ...
  int Step = -1;                         // 0 flash write ... 3 EEPROM verify, while one runs
  int Page = 0;                          // pages done in the step
  int Pages = 0;                         // pages the step sends
  std::array<QString, 4> Results{"---", "---", "---", "---"};
  TBayVerdict Verdict = TBayVerdict::None;  // of the last board
  int Boards = 0;                           // boards started on this adapter
};

class IStationView {
 public:
  virtual ~IStationView() = default;
  virtual void BayAdded(int bay, const TBayDisplay& display) = 0;
  virtual void BayChanged(int bay, const TBayDisplay& display) = 0;
  virtual void BayRemoved(int bay, const QString& port) = 0;
  // A board's run is over; its record is already in the log.
  virtual void UnitFinished(int bay, const TUnitRecord& record) = 0;
  // News of an adapter the tiles do not hold: it cannot be opened, nothing
  // answers on it, it vanished.
  virtual void Note(const QString& text) = 0;
};
