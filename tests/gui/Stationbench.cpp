#include "Stationbench.h"

#include <QFile>
#include <QFrame>
#include <QLabel>

#include "Profilebridge.h"
#include "Qtmessagewindow.h"

namespace quarnel_gui_test {

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

std::vector<TDeviceSetup> StationBench::DemoBoards(size_t count) {
  std::vector<TDeviceSetup> setups(count);
  for (auto& s : setups) {
    s.Config = DefaultDeviceConfig();
    s.Config.LineTiming = false;
  }
  return setups;
}

void StationBench::StartDevices(const std::vector<TDeviceSetup>& setups) {
  ASSERT_TRUE(dir.isValid());
  hex = dir.filePath(QStringLiteral("board.hex"));
  ASSERT_TRUE(WriteFile(hex, ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n"));
  const QString profile = dir.filePath(QStringLiteral("setup.ini"));
  ASSERT_TRUE(WriteFile(profile, "[Device]\nDevice name=Demo board\n[Supported device]\nVendorId=0x5154\n"));
  ReadProfile(profile);
  InstallQtMessageWindows();
  devices = std::make_unique<TDeviceStation>(setups);
  std::string error;
  ASSERT_TRUE(devices->Start(&error)) << error;
  std::vector<std::string> paths;
  for (size_t i = 0; i < devices->Count(); ++i) paths.push_back(devices->Device(i).SlavePath());
  ports = std::make_unique<quarnel_test::ScopedPorts>(paths);
}

void StationBench::OpenWindow(TStationChoices choices) {
  window.reset();
  choices.HexFile = hex;
  TStationSettings base;
  window = std::make_unique<StationWindow>(base, choices);
  window->show();
}

void StationBench::TearDown() {
  window.reset();
  if (devices) devices->Stop();
  ports.reset();
  UninstallQtMessageWindows();
}

QString StationBench::TileText(size_t device, const char* name) {
  QFrame* tile = window->Tile(QString::fromStdString(devices->Device(device).SlavePath()));
  if (!tile) return QStringLiteral("(no tile)");
  return tile->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

}  // namespace quarnel_gui_test
