#pragma once
// What `quarnel-cli station` was asked to do.

#include <string>

#include "Options.h"

struct StationOptions {
  std::string HexFile;
  FirmwareFormat Format;
  bool Loop = false;            // go on with the next board on every adapter
  double SettleSeconds = 2;     // silence on an adapter before an answer counts as a new board
  std::string StationName;      // names the station in a database log's rows; the host name when empty
  std::string LogFile;          // append one JSON line per board started
  std::string SummaryFile;      // summarise this log instead of flashing
  std::string Since, Until;     // --summary: the period, as given (a local date or an ISO time)
  bool EraseFirst = false;      // --erase
  bool VerifyAll = false;       // --verify-all
  bool AllowUnwritten = false;  // --allow-unwritten
  bool AnyDevice = false;       // --any-device
  bool SkipPassed = false;      // --skip-passed: leave a board that passed with this firmware, by the log
  bool RequireSigned = false;   // --require-signed: a release package with a trusted signature, nothing else
  std::string Control;          // --control unix:PATH or tcp://HOST:PORT: the control port
  std::string ControlTokenFile; // --control-token-file: the token its clients show first
  bool ControlAllowRemote = false;  // --control-allow-remote: a TCP port on an address other than loopback
};
