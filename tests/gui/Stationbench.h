#pragma once
// The bench the station window tests share: a demo board's HEX file and
// profile in a folder of their own, simulated devices on pseudo-terminals
// that the window's port list shows, and the window opened on them.

#include <gtest/gtest.h>

#include <QString>
#include <QTranslator>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Devicestation.h"
#include "Scopedports.h"
#include "Stationwindow.h"

namespace quarnel_gui_test {

bool WriteFile(const QString& path, const QByteArray& text);

// The windows' German for as long as it lives; the texts shown before it
// stay as they were.
class ScopedGerman {
 public:
  ScopedGerman();
  ~ScopedGerman();
  bool Loaded() const { return FLoaded; }

 private:
  QTranslator FTranslator;
  bool FLoaded = false;
};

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
  QString Port(size_t device) const;
  // The boards started, passed and failed, as the figures show them: "3 2 1".
  QString Figures() const;
  // Rewrites the bench's file with `pages` full flash pages, so that a run
  // takes a while on devices with line timing.
  void WritePages(int pages);

  QTemporaryDir dir;
  QString hex;
  std::unique_ptr<TDeviceStation> devices;
  std::unique_ptr<quarnel_test::ScopedPorts> ports;
  std::unique_ptr<StationWindow> window;
};

}  // namespace quarnel_gui_test
