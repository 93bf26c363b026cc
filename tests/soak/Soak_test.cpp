// 200 consecutive flashes in one process through the application logic,
// against the in-process simulated device, with the process's resident
// memory and open descriptors printed at the start, every 50 flashes and at
// the end. Two ways of flashing again: pressing Write on the connected window,
// and starting the whole application (forms, link, device) anew each time.
// Not part of the ordinary test run: tests/soak/soak.sh runs it.

#include <dirent.h>

#include <QFile>
#include <cstdio>
#include <fstream>
#include <string>

#include "Appfixture.h"

namespace {

constexpr uint32_t kEepromBase = 0x00810000;
constexpr int kFlashes = 200;
constexpr int kReportEvery = 50;
// Growth allowed between the first report (after one warm-up flash) and the
// end: allocator and Qt caches settle in the first flashes; a leak of even a
// few hundred bytes a flash over 200 flashes shows beyond this.
constexpr long kRssNoiseKiB = 4096;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

int OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir))
    if (e->d_name[0] != '.') ++n;
  closedir(dir);
  return n - 1;  // the directory being read
}

struct Sample {
  int Flash;
  long RssKiB;
  int Fds;
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed * 13 + i * 7);
  return v;
}

std::vector<uint8_t> Expected(const THexContent& content, uint32_t base, size_t size) {
  std::vector<uint8_t> memory(size, 0xFF);
  for (const auto& [address, bytes] : content)
    for (size_t i = 0; i < bytes.size(); ++i)
      if (address + i >= base && address + i < base + size) memory[address + i - base] = bytes[i];
  return memory;
}

class Soak : public AppFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // Each flash writes another image (the file is written anew), so that a
  // run that writes nothing cannot pass for one that did.
  THexContent ImageFor(int flash) {
    return {{0x0000, Pattern(300, static_cast<uint8_t>(flash))},
            {0x0700, Pattern(64, static_cast<uint8_t>(flash + 1))},
            {kEepromBase + 32, Pattern(20, static_cast<uint8_t>(flash + 2))}};
  }

  void CheckDeviceHolds(const THexContent& content, int flash) {
    const TDeviceConfig c = SmallDevice();
    ASSERT_EQ(Device->Flash(), Expected(content, 0, c.Flash.SizeBytes())) << "flash " << flash;
    ASSERT_EQ(Device->Eeprom(), Expected(content, kEepromBase, c.Eeprom.SizeBytes())) << "flash " << flash;
  }

  void Report(std::vector<Sample>& samples, int flash) {
    samples.push_back({flash, ResidentKiB(), OpenDescriptors()});
    std::printf("soak %-8s after flash %3d: VmRSS %6ld KiB, open descriptors %3d\n", GetParam(), flash,
                samples.back().RssKiB, samples.back().Fds);
    std::fflush(stdout);
  }

  void StartApplication(const THexContent& content) {
    StartDevice();
    WriteSetup(WriteHexFile("firmware.hex", content));
    // The fixture's record of every request would grow by itself.
    Device->SetTrace(nullptr);
    CreateForms();
    ConnectAndWaitAccepted();
  }

  // The recording views keep every caption, status and message; only the
  // last run's are of use here, and keeping all would grow by itself.
  void ForgetRecordings() {
    MainView.CaptionHistory.clear();
    MainView.StatusHistory.clear();
    MainView.Messages.clear();
    SearchView.CaptionHistory.clear();
    SearchView.StatusHistory.clear();
    SearchView.Messages.clear();
    Outcomes.clear();
  }

  void StopApplication() {
    Forms.reset();
    Device->Stop();
    Device.reset();
    Ports.reset();
  }
};

TEST_P(Soak, MemoryAndDescriptorsStayFlat) {
  const bool restart = std::string(GetParam()) == "restart";
  RunApplicationAnswer = TModalResult::mrNo;  // stay connected for the next flash
  std::vector<Sample> samples;
  Report(samples, 0);

  for (int flash = 1; flash <= kFlashes; ++flash) {
    const THexContent content = ImageFor(flash);
    if (restart || flash == 1) {
      StartApplication(content);
      if (HasFatalFailure()) return;
    } else {
      WriteHexFile("firmware.hex", content);
      Main().ButtonWriteClick();
    }
    if (!WaitRunEnded()) {
      std::string seen;
      for (const auto& m : MainView.Messages) seen += " [" + m.Text.toStdString() + "]";
      FAIL() << "flash " << flash << " did not end; state " << Main().GetState() << ", messages" << seen;
    }
    ASSERT_EQ(Outcomes.back(), TRunOutcome::Succeeded) << "flash " << flash;
    CheckDeviceHolds(content, flash);
    if (HasFatalFailure()) return;
    if (restart) StopApplication();
    ForgetRecordings();
    if (flash == 1 || flash % kReportEvery == 0) Report(samples, flash);
  }

  // The first flash opens what stays open (the device, the link, Qt's own
  // descriptors); from there on nothing may grow.
  const Sample& warm = samples[1];
  const Sample& last = samples.back();
  EXPECT_EQ(last.Fds, warm.Fds) << "descriptors leak";
  EXPECT_LT(last.RssKiB - warm.RssKiB, kRssNoiseKiB) << "resident memory grows";
}

INSTANTIATE_TEST_SUITE_P(Ways, Soak, ::testing::Values("write", "restart"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
