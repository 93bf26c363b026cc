#pragma once
// What each window answers a device whose identification words differ from
// the device profile, by the first group of the mismatch mask. The main
// window's handshake and the port search word the date group differently on
// purpose ("Unknown error. ..." against "Out of date"); both stay. The
// command line's list and inspect look at a device before any connection,
// as the port search does, and speak as it does.

#include "Deviceinfo.h"
#include "Formstate.h"
#include "Operatormessages.h"

// CheckDevice's results (an int, as the handshake has always returned it).
enum TCheckDeviceResult : int {
  cdAccepted = 0,
  cdUnknownDevice = 1,       // "Unknown Device"
  cdUnsupportedDevice = 2,   // "Unsupported Device"
  cdNotInBootloader = 3,     // matches, but its bootloader does not run: examined again on the next poll
  cdBootloaderRejected = 4,  // BootRevision, Date0 or Date1 differ
};

struct TMismatchReply {
  TMismatchGroup_t Group;
  // The main window (CheckDevice): its message, the state it moves to, what it returns.
  TMessageId Handshake;
  TConnectionState HandshakeState;
  TCheckDeviceResult HandshakeResult;
  // The port search window, and the command line's list and inspect.
  TMessageId PortSearch;
};

// The row of the first group with a bit set; `mask` must not be 0.
const TMismatchReply& MismatchReply(uint16_t mask);
// The port search's words for `mask`; empty when it is 0.
QString MismatchText(uint16_t mask);
