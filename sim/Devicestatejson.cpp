#include "Devicestatejson.h"

#include <sstream>

std::string DeviceStateJson(const TDeviceCounters& c, const std::vector<TDeviceSimulator::TBoardRecord>& boards) {
  std::ostringstream o;
  o << "{\n";
  auto num = [&](const char* name, uint64_t v) { o << "  \"" << name << "\": " << v << ",\n"; };
  auto flag = [&](const char* name, bool v) { o << "  \"" << name << "\": " << (v ? "true" : "false") << ",\n"; };
  num("frames_in", c.FramesIn);
  num("frames_out", c.FramesOut);
  num("bad_frames", c.BadFrames);
  num("other_address", c.OtherAddress);
  num("ignored_while_busy", c.IgnoredWhileBusy);
  num("requests_lost_while_busy", c.RequestsLostWhileBusy);
  num("dropped_requests", c.DroppedRequests);
  num("line_mismatches", c.LineMismatches);
  num("exception_replies", c.ExceptionReplies);
  num("pages_programmed", c.PagesProgrammed);
  num("pages_verified", c.PagesVerified);
  num("verify_mismatches", c.VerifyMismatches);
  num("program_failures", c.ProgramFailures);
  num("boot_flag_reads", c.BootFlagReads);
  num("flash_erases", c.FlashErases);
  num("resets", c.Resets);
  flag("application_started", c.ApplicationStarted);
  flag("hung_up", c.HungUp);
  o << "  \"line_settings_seen\": [";
  for (size_t i = 0; i < c.LineSettingsSeen.size(); ++i) {
    const TLineSettings& s = c.LineSettingsSeen[i];
    o << (i ? ", " : "") << "{\"baud\": " << s.BaudRate << ", \"data_bits\": " << int(s.DataBits) << ", \"parity\": \""
      << s.Parity << "\", \"stop_bits\": " << int(s.StopBits) << "}";
  }
  o << "],\n  \"boards\": [";
  for (size_t i = 0; i < boards.size(); ++i) {
    const TDeviceCounters& b = boards[i].Counters;
    o << (i ? ",\n    " : "\n    ") << "{\"serial_no\": " << boards[i].SerialNo
      << ", \"frames_out\": " << b.FramesOut << ", \"pages_programmed\": " << b.PagesProgrammed << ", \"pages_verified\": " << b.PagesVerified
      << ", \"application_started\": " << (b.ApplicationStarted ? "true" : "false") << "}";
  }
  o << (boards.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return o.str();
}
