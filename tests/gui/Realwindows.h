#pragma once
// What the tests of the real windows share: the image the simulated board is
// written with, a setup.ini for it, the windows against the simulated device
// the --simulator option starts, and a step run on every turn of the loop.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Builtinsimulator.h"
#include "Devicefaults.h"
#include "Devicesimulator.h"
#include "Qtwindows.h"
#include "Scopedports.h"

namespace quarnel_gui_test {

// The simulated board's memories as the image under test fills them.
constexpr int kFlashBytes = 600;  // three pages of 256, the last one partly
constexpr uint32_t kEepromBase = 0x00810000;
constexpr int kEepromBytes = 40;  // two pages of 32
constexpr uint16_t kSimulatedVendorId = 0x5154;

uint8_t FlashByte(int address);
uint8_t EepromByte(int address);
// Flash and EEPROM data as above, in Intel HEX.
QString ImageHex();
bool WriteFile(const QString& path, const QString& text);

// Runs `step` on every turn of the event loop, also inside modal windows,
// until it returns true.
class EveryTick : public QObject {
 public:
  explicit EveryTick(std::function<bool()> step);
  bool Done() const { return !FTimer.isActive(); }

 private:
  std::function<bool()> FStep;
  QTimer FTimer;
};

// Steps run in order from the event loop, also inside modal windows (where a
// test's own code cannot run until they close): each waits until its
// condition holds, then acts. A step whose condition does not come within a
// generous deadline, or whose action fails, ends the scenario with its name.
// From the end on, either way, `finally` runs on every turn of the loop, to
// close whatever is (or comes) open, so the test's own code runs again.
class Scenario : public QObject {
 public:
  using Condition = std::function<bool()>;
  using Action = std::function<bool()>;  // false: the step failed

  void Then(const QString& what, Condition until, Action act = {});
  // The loop runs on for `ms`, to show that something does NOT happen after
  // an earlier step has shown the path to be live.
  void Pause(const QString& what, int ms);
  void Start(std::function<void()> finally);
  bool Finished() const { return FFinished; }
  // Empty when every step ran; else the step that did not.
  const QString& Failure() const { return FFailure; }

 private:
  struct Step {
    QString What;
    Condition Until;
    Action Act;
    int PauseMs = -1;
  };
  void Tick();
  void Finish(const QString& failure);

  std::vector<Step> FSteps;
  size_t FNext = 0;
  QElapsedTimer FStepClock;
  QTimer FTimer;
  std::function<void()> FFinally;
  bool FFinished = false;
  QString FFailure;
};

class RealWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The windows, for a board whose vendor is `vendorId` in setup.ini (the
  // simulated board's by default, so the search accepts it).
  void MakeWindows(uint16_t vendorId = kSimulatedVendorId);
  // The board fails as `faults` say: a simulated device of its own takes
  // the built-in one's place in the adapter list. Call before MakeWindows.
  void UseFailingDevice(const TDeviceFaults& faults);

  QString Caption(const char* label);
  QString Status(int panel);
  void ExpectNoUnknownControls();

  QTemporaryDir dir;
  // The machine's own adapters stay out of the way; the simulated one is added.
  quarnel_test::ScopedPorts noMachineAdapters{{}};
  std::unique_ptr<TBuiltInSimulator> device;
  std::unique_ptr<TDeviceSimulator> failingDevice;
  std::unique_ptr<quarnel_test::ScopedPorts> failingPorts;
  std::unique_ptr<QtWindows> windows;
};

constexpr int kRunDeadlineMs = 180000;  // a whole run, also under sanitizers on a busy machine

}  // namespace quarnel_gui_test
