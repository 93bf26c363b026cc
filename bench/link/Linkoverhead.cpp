// quarnel-bench-link: the time one Modbus transaction takes through our link
// (TModbusConnection + TModbusClient, plain message loop) and through
// libmodbus, reading 16 holding registers from the same simulated device on a
// pseudo-terminal with line timing (57600 bit/s, 8N2, 1 ms turnaround).
//
// Every transaction's time is taken from the request call to the completion
// the caller sees. Each run does --count reads; the table gives, over --runs
// runs, the median, min and max of the runs' medians, and the overhead: the
// median minus the transaction's wire time (both frames x 11 bits), and minus
// the device's turnaround as well.

#include <modbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Devicemodel.h"
#include "Devicesimulator.h"
#include "Ftd2xx.h"
#include "Modbusclient.h"
#include "Modbusconnection.h"
#include "Plainmessageloop.h"
#include "Samples.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kStartRegister = simreg::Identification;  // the device's identification block
constexpr uint16_t kRegisterCount = 16;
constexpr double kBitsPerChar = 11.0;  // start, 8 data, 2 stop
constexpr double kBaud = 57600.0;
constexpr double kTurnaroundMs = 1.0;
constexpr size_t kRequestBytes = 8;
constexpr size_t kReplyBytes = 5 + 2 * kRegisterCount;

double WireMs(size_t bytes) { return static_cast<double>(bytes) * kBitsPerChar / kBaud * 1000.0; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Options {
  int runs = 5;
  int count = 1000;
  bool ours = true;
  bool fast = true;
  bool libmodbus = true;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int* out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 1 || v > 1000000) return false;
      *out = static_cast<int>(v);
      return true;
    };
    if (a == "--runs") {
      if (!number(&o->runs)) return false;
    } else if (a == "--count") {
      if (!number(&o->count)) return false;
    } else if (a == "--no-libmodbus") {
      o->libmodbus = false;
    } else if (a == "--no-fast") {
      o->fast = false;
    } else if (a == "--only-libmodbus") {
      o->ours = o->fast = false;
    } else {
      return false;
    }
  }
  return true;
}

// Our link on the simulator's terminal, driven the way the application drives
// it: each completion's handler queues the next request.
class OurLink {
 public:
  OurLink(const std::string& path, bool fast) {
    FT_SetExtraPorts({path});
    uint32_t count = 0;
    FT_CreateDeviceInfoList(&count);
    for (uint32_t i = 0; i < count; ++i) {
      FT_PortInfo info;
      if (FT_GetPortInfo(static_cast<int32_t>(i), &info) == FT_OK && info.Path == path)
        FLink.SetDeviceId(static_cast<uint16_t>(i));
    }
    FLink.SetFastReplyEnd(fast);
    FLink.Loaded();
    FClient.SetLinkedConnection(&FLink);
    FClient.SetServerAddress(247);
    FClient.Loaded();
    FClient.OnHoldingRegistersRead = [this](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t,
                                            const TRegValues&) {
      FSamples.push_back(Ms(Clock::now() - FStarted));
      if (info.Status != tsOk) ++FFailures;
      if (static_cast<int>(FSamples.size()) < FWanted) Issue();
    };
  }

  // The per-transaction times of `count` reads in a row, or empty on failure.
  std::vector<double> Run(int count, int* failures) {
    FSamples.clear();
    FFailures = 0;
    FWanted = count;
    // Open only for the run: the other masters use the same terminal between runs.
    try {
      FLink.Open();
    } catch (...) {
      return {};
    }
    Issue();
    const bool done = PlainMessageLoop::RunUntil([&] { return static_cast<int>(FSamples.size()) >= count; },
                                                 std::chrono::milliseconds(count * 2000LL));
    FLink.Close();
    *failures = FFailures;
    if (!done) return {};
    return FSamples;
  }

 private:
  void Issue() {
    FStarted = Clock::now();
    if (FClient.ReadHoldingRegisters(kStartRegister, kRegisterCount, nullptr) < 0) ++FFailures;
  }

  TModbusConnection FLink{nullptr};
  TModbusClient FClient{nullptr};
  std::vector<double> FSamples;
  Clock::time_point FStarted;
  int FFailures = 0;
  int FWanted = 0;
};

std::vector<double> RunLibmodbus(const std::string& path, int count, int* failures) {
  *failures = 0;
  modbus_t* ctx = modbus_new_rtu(path.c_str(), 57600, 'N', 8, 2);
  if (!ctx) return {};
  modbus_set_slave(ctx, 247);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return {};
  }
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(count));
  uint16_t regs[kRegisterCount];
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (modbus_read_registers(ctx, kStartRegister, kRegisterCount, regs) != kRegisterCount) ++*failures;
    samples.push_back(Ms(Clock::now() - start));
  }
  modbus_close(ctx);
  modbus_free(ctx);
  return samples;
}

struct Row {
  std::string name;
  std::vector<double> runMedians;
  double best = 1e9, worst = 0;
  int failures = 0;
};

void PrintTable(const std::vector<Row>& rows, const Options& o) {
  const double wire = WireMs(kRequestBytes + kReplyBytes);
  std::printf("\nLink overhead: %d x read of %u registers at %u, %d run(s); 57600 8N2, %.1f ms turnaround\n", o.count,
              kRegisterCount, kStartRegister, o.runs, kTurnaroundMs);
  std::printf("wire time per transaction: %.3f ms (%zu + %zu bytes x 11 bits)\n", wire, kRequestBytes, kReplyBytes);
  std::printf("%-22s %10s %10s %10s %14s %16s %10s %10s %8s\n", "master", "median ms", "min ms", "max ms",
              "median-wire", "median-wire-turn", "fastest", "slowest", "failed");
  for (const Row& r : rows) {
    if (r.runMedians.empty()) {
      std::printf("%-22s %10s\n", r.name.c_str(), "failed to run");
      continue;
    }
    const double m = Median(r.runMedians);
    std::printf("%-22s %10.3f %10.3f %10.3f %14.3f %16.3f %10.3f %10.3f %8d\n", r.name.c_str(), m,
                Minimum(r.runMedians), Maximum(r.runMedians), m - wire, m - wire - kTurnaroundMs, r.best, r.worst,
                r.failures);
  }
  std::printf("(median/min/max: over the runs' medians; fastest/slowest: single transactions over all runs)\n");
  std::printf(
      "(quarnel --fast waits the 1.75 ms frame gap after each reply before the next request, inside the\n"
      " time of the next transaction; libmodbus sends the next request at once)\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: quarnel-bench-link [--runs N] [--count N] [--no-fast] [--no-libmodbus] [--only-libmodbus]\n");
    return 2;
  }
  TDeviceConfig config = DefaultDeviceConfig();
  config.LineTiming = true;
  config.TurnaroundMs = kTurnaroundMs;
  TDeviceSimulator sim(config);
  std::string error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "quarnel-bench-link: no pseudo-terminal: %s\n", error.c_str());
    return 1;
  }

  struct Master {
    std::string name;
    std::function<std::vector<double>(int*)> run;
  };
  std::vector<Master> masters;
  std::unique_ptr<OurLink> ours, oursFast;
  if (o.ours) {
    ours = std::make_unique<OurLink>(sim.SlavePath(), false);
    masters.push_back({"quarnel (default end)", [&](int* f) { return ours->Run(o.count, f); }});
  }
  if (o.fast) {
    oursFast = std::make_unique<OurLink>(sim.SlavePath(), true);
    masters.push_back({"quarnel --fast", [&](int* f) { return oursFast->Run(o.count, f); }});
  }
  if (o.libmodbus)
    masters.push_back({"libmodbus 3.1", [&](int* f) { return RunLibmodbus(sim.SlavePath(), o.count, f); }});

  std::vector<Row> rows(masters.size());
  for (size_t m = 0; m < masters.size(); ++m) rows[m].name = masters[m].name;
  // Runs interleave the masters, so that a slow spell of the machine hits all of them.
  for (int run = 0; run < o.runs; ++run) {
    for (size_t m = 0; m < masters.size(); ++m) {
      int failures = 0;
      const std::vector<double> samples = masters[m].run(&failures);
      rows[m].failures += failures;
      if (samples.empty()) continue;
      rows[m].runMedians.push_back(Median(samples));
      rows[m].best = std::min(rows[m].best, Minimum(samples));
      rows[m].worst = std::max(rows[m].worst, Maximum(samples));
      std::fprintf(stderr, "run %d %-22s median %.3f ms\n", run + 1, masters[m].name.c_str(), Median(samples));
    }
  }
  PrintTable(rows, o);
  sim.Stop();
  return 0;
}
