#pragma once
// What the simulated device has seen and done, for tests and --state.

#include <cstdint>
#include <vector>

#include "Linesettings.h"

struct TDeviceCounters {
  uint64_t FramesIn = 0;               // requests delimited on the line, good or bad
  uint64_t FramesOut = 0;              // replies sent
  uint64_t BadFrames = 0;              // bad CRC, too short or too long: ignored
  uint64_t OtherAddress = 0;           // good frames for another server: ignored
  uint64_t IgnoredWhileBusy = 0;       // bytes that arrived while programming or resetting
  uint64_t RequestsLostWhileBusy = 0;  // bursts of such bytes, each after a silence: the requests lost
  uint64_t DroppedRequests = 0;        // requests lost to the drop fault
  uint64_t LineMismatches = 0;         // frames sent with line settings the device does not use
  uint64_t ExceptionReplies = 0;
  uint64_t PagesProgrammed = 0;
  uint64_t PagesVerified = 0;
  uint64_t VerifyMismatches = 0;
  uint64_t ProgramFailures = 0;
  uint64_t BootFlagReads = 0;
  uint64_t FlashErases = 0;
  uint64_t Resets = 0;
  bool ApplicationStarted = false;
  bool HungUp = false;
  std::vector<TLineSettings> LineSettingsSeen;  // each distinct setting, in the order seen
};
