#pragma once
// How a station works, as its front end was asked: the file, board after
// board or one each, the settling time, the answer to the success question.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Formstate.h"
#include "Imagereader.h"
#include "Operatormessages.h"
#include "Serialnumbering.h"
#include "Serialstamp.h"
#include "Stationoutcome.h"
#include "Unitlookup.h"
#include "Unitrecord.h"

struct TStationSettings {
  QString HexFile;      // absolute
  TImageReader Reader;  // the reader every board's steps load the file with
  TFirmwareFile Firmware;
  bool Loop = false;
  // Driven by a control port (--control): the bays wait for its start, a
  // bay without Loop writes one board per start, and the station runs until
  // a signal ends it.
  bool Controlled = false;
  double SettleSeconds = 2;
  bool RunApplication = false;        // the answer to "Write successful. Would you like to run application ?"
  double ConnectTimeoutSeconds = 30;  // a found board may stay "Connecting..." this long
  bool FastReplyEnd = false;
  bool EraseFirst = false;      // erase the whole flash before the flash write step
  bool VerifyAll = false;       // the verify steps send every page, blank ones too
  bool AllowUnwritten = false;  // write a file some of whose data no memory takes
  bool AnyDevice = false;       // start without a usable profile: every device matches
  // A number of its own for every board (--serial), and where the numbers
  // come from: the station's source, shared by its adapters.
  std::optional<TSerialPlacement> Serial;
  QString StationName;  // names the station in every record (--station-name; the host name)
  TTakeSerial TakeSerial;
  // A board that already passed with this firmware, by the log, is left as
  // it is (--skip-passed): looked up once the port search has read its
  // identification, before anything is written or a number taken. The
  // station sets FindPass to its log's look-up.
  bool SkipPassed = false;
  std::function<TPassLookup(const TBoardKey&)> FindPass;
  // Begins the board's record in the log, before its first page (and after
  // its number is taken); false with the reason, and the board is not
  // written. The station sets it to its log's.
  std::function<bool(const TUnitRecord&, QString* reason)> BeginRecord;
};

// What the operator chose for a station's boards, in the station window or on
// quarnel-cli station's command line. ApplyStationChoices fills them into the
// settings: the one place both front ends do it.
struct TStationBoardChoices {
  QString FirmwarePath;  // absolute: the file each board's steps read (a package's own firmware)
  TImageReader Reader;
  // A release package: the path the operator named and its release, which
  // the records name; the digest stays the firmware's own.
  QString PackagePath;
  std::optional<TReleaseRecord> Release;
  bool Loop = false;
  double SettleSeconds = 2;
  bool EraseFirst = false;
  bool VerifyAll = false;
  bool AllowUnwritten = false;
  bool SkipPassed = false;
  std::optional<TSerialPlacement> Serial;
  TTakeSerial TakeSerial;
  QString StationName;  // empty: the settings' own, or else the host name
};

void ApplyStationChoices(const TStationBoardChoices& choices, TStationSettings* settings);

// Why a station ends the runs under way before they are done, as each of
// their records says it: the operator (Stop, a signal) by default.
struct TStationStop {
  TStationEnd Outcome = TStationEnd::Interrupted;
  QString Message = QStringLiteral("the station was stopped");
};

// The stop of a station whose time limit has passed; `message` says which limit.
inline TStationStop TimeLimitStop(const QString& message) { return {TStationEnd::TimedOut, message}; }

// Parses a settling time: a finite number of seconds from 0 to a week.
// Empty with `seconds` set when it is one; otherwise the one short reason
// ("'-1' is below 0 seconds"), the same for the window's and the command
// line's --settle.
std::string CheckSettleSeconds(const std::string& text, double* seconds);
