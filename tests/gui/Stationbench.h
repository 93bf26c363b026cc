#pragma once
// The bench the station window tests share: a demo board's HEX file and
// profile in a folder of their own, simulated devices on pseudo-terminals
// that the window's port list shows, and the window opened on them.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Devicestation.h"
#include "Scopedports.h"
#include "Stationwindow.h"

namespace quarnel_gui_test {

bool WriteFile(const QString& path, const QByteArray& text);

class StationBench : public ::testing::Test {
 protected:
  // `count` devices answering as the demo board does, without line timing.
  static std::vector<TDeviceSetup> DemoBoards(size_t count);

  // Writes the file and the profile, reads the profile, starts `setups` and
  // shows their ports; call from SetUp with ASSERT_NO_FATAL_FAILURE.
  void StartDevices(const std::vector<TDeviceSetup>& setups);
  // A new window on the bench's file with `choices` otherwise.
  void OpenWindow(TStationChoices choices);
  void TearDown() override;
  // The text of the label `name` on the tile of `device`.
  QString TileText(size_t device, const char* name);

  QTemporaryDir dir;
  QString hex;
  std::unique_ptr<TDeviceStation> devices;
  std::unique_ptr<quarnel_test::ScopedPorts> ports;
  std::unique_ptr<StationWindow> window;
};

}  // namespace quarnel_gui_test
