#pragma once
// The ways the simulated device and its cable can fail, each switched off by
// its zero (or negative) value. A running simulator takes a fresh copy of
// these for every request, so a test can switch faults while a run is going.

#include <cstdint>

struct TDeviceFaults {
  // Transport: what the cable and the device's UART do.
  bool NeverAnswer = false;
  int AnswerLateMs = 0;          // extra delay before every reply
  int SplitReplyGapMs = 0;       // send each reply in two bursts this far apart
  int CorruptEveryNthReply = 0;  // damage the CRC of every Nth reply
  int DropEveryNthRequest = 0;   // act as if every Nth request never arrived
  int GarbageBytesBeforeReply = 0;
  int HangUpAfterPages = 0;  // close the line after this many programmed pages
  int ResetAfterPages = 0;   // reset (go silent, boot flag 0) after this many pages
  int ResetSilenceMs = 0;    // how long a reset keeps the device silent
  // Once, right after the device has answered a read of this holding
  // register, its board is swapped for the next one (silent for
  // SwapSilenceMs): a swap at a known point of the host's run, e.g. 4161,
  // the last read of the handshake. -1: never.
  int SwapAfterReadOf = -1;
  int SwapSilenceMs = 0;

  // Device: what the bootloader reports.
  bool FailFlashWrite = false;  // page programs into flash fail (result register set)
  bool FailEepromWrite = false;
  bool FailFlashVerify = false;  // page verifies of flash report a mismatch
  bool FailEepromVerify = false;
  int VerifyMismatchSection = -1;  // with VerifyMismatchPage: one page that never verifies
  int VerifyMismatchPage = -1;
  int BootloaderVersion = -1;   // report this version instead of the configured one
  int BootFlagZeroUntilMs = 0;  // register 4129 reads 0 until this long after start
  int BootFlagZeroPolls = 0;    // register 4129 reads 0 for this many reads
  bool RefuseErase = false;     // the erase-all command is answered with exception 4, nothing erased
  // A device that misdescribes itself: its descriptor reports this page size
  // and page count (by section, 0 flash, 1 EEPROM) instead of its memory's;
  // -1 reports the memory's.
  int ReportedPageSize[2] = {-1, -1};
  int ReportedPageCount[2] = {-1, -1};
};
