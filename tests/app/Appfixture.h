#pragma once
// A running application without windows: the three forms with recording
// views, an in-process simulated device on a pseudo-terminal as the only
// adapter (unless a test lists others), a setup.ini and HEX files in a
// temporary directory, and a record of every request the device received.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application.h"
#include "Devicesimulator.h"
#include "Recordingview.h"
#include "Scopedports.h"

// Bytes by absolute address, written into an Intel HEX file.
using THexContent = std::map<uint32_t, std::vector<uint8_t>>;

std::string IntelHex(const THexContent& content);

// A small device: 16 flash pages of 256 bytes at 0, 8 EEPROM pages of 32
// bytes at kEepromBase, no line timing.
constexpr uint32_t kEepromBase = 0x00810000;
TDeviceConfig SmallDevice();

// `n` bytes of file content, counting from `seed` in steps of 7.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed);

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulated device; `extraPortsBefore` are listed ahead of it.
  void StartDevice(const TDeviceConfig& config = SmallDevice(), const TDeviceFaults& faults = {},
                   const std::vector<std::string>& extraPortsBefore = {});
  // Writes setup.ini: the device name, the firmware file, and the given
  // "Supported device" keys (by default the device's VendorId and Model).
  void WriteSetup(const QString& firmwareFile, std::map<std::string, std::string> supported = {});
  QString WriteHexFile(const QString& name, const THexContent& content);
  QString WriteTextFile(const QString& name, const std::string& text);
  QString TempPath(const QString& name) const;

  // Creates the forms, gives them their views and runs FormCreate.
  void CreateForms();
  // The first activation: the port search runs, and "OK" is pressed as
  // soon as it offers it (unless PressOkWhenFound is false).
  void Activate();
  // Activates and waits until the main window is connected.
  void ConnectAndWaitAccepted();
  // Waits until the run has ended (the window reports a result).
  bool WaitRunEnded(int timeoutMs = 60000);

  // The requests the device received, decoded to short tokens:
  // "R4128x4" read, "W4165x2" write, "C2s0p3" page command, "F" file
  // record write, "I" identification objects.
  std::vector<std::string> RequestTokens();
  void ClearRequests();

  TMainForm& Main() { return *Forms->MainForm; }
  TPortSearchForm& Search() { return *Forms->PortSearchForm; }
  TAboutForm& About() { return *Forms->AboutForm; }

  QTemporaryDir Dir;
  std::unique_ptr<TDeviceSimulator> Device;
  std::unique_ptr<quarnel_test::ScopedPorts> Ports;
  std::unique_ptr<TApplicationForms> Forms;
  TRecordingView MainView;
  TRecordingView SearchView;
  TRecordingView AboutView;
  bool PressOkWhenFound = true;
  bool CancelWhenNotFound = true;  // press "Cancel" when the search offers "Retry"
  int SearchActivations = 0;
  // Answers of the main window's questions.
  TModalResult StartUpdateAnswer = TModalResult::mrYes;
  TModalResult RunApplicationAnswer = TModalResult::mrYes;
  TModalResult CloseConnectionAnswer = TModalResult::mrYes;
  // "... Write the rest?": No, the box's default.
  TModalResult UnwrittenDataAnswer = TModalResult::mrNo;
  std::vector<TRunOutcome> Outcomes;
  std::vector<TRunPhaseMove> PhaseMoves;  // every move of the main window's run, in order

 private:
  std::mutex FTraceMutex;
  std::vector<std::vector<uint8_t>> FRequests;
};
