#include "Stationbench.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLocale>

#include "Profilebridge.h"
#include "Qtmessagewindow.h"
#include "ui_StationForm.h"

namespace quarnel_gui_test {

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

ScopedGerman::ScopedGerman() {
  FLoaded = FTranslator.load(QLocale(QStringLiteral("de")), QStringLiteral("quarnel"), QStringLiteral("_"),
                             QStringLiteral(":/translations"));
  if (FLoaded) QCoreApplication::installTranslator(&FTranslator);
}

ScopedGerman::~ScopedGerman() {
  if (FLoaded) QCoreApplication::removeTranslator(&FTranslator);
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

QString StationBench::Port(size_t device) const { return QString::fromStdString(devices->Device(device).SlavePath()); }

QString StationBench::Figures() const {
  Ui::StationForm& ui = window->Form();
  return QStringList{ui.FigureStarted->text(), ui.FigurePassed->text(), ui.FigureFailed->text()}.join(
      QLatin1Char(' '));
}

void StationBench::WritePages(int pages) {
  // Intel HEX records of 16 bytes, no byte 0xFF, so that every page is sent.
  QByteArray text;
  const int bytes = pages * 256;
  for (int at = 0; at < bytes; at += 16) {
    QByteArray record;
    record.append(char(16)).append(char((at >> 8) & 0xFF)).append(char(at & 0xFF)).append(char(0));
    for (int i = 0; i < 16; ++i) record.append(char((at + i) % 0xFE));
    unsigned sum = 0;
    for (char c : record) sum += static_cast<uint8_t>(c);
    record.append(char((0x100 - (sum & 0xFF)) & 0xFF));
    text += ':' + record.toHex().toUpper() + '\n';
  }
  text += ":00000001FF\n";
  ASSERT_TRUE(WriteFile(hex, text));
}

QString StationBench::TileText(size_t device, const char* name) {
  QFrame* tile = window->Tile(QString::fromStdString(devices->Device(device).SlavePath()));
  if (!tile) return QStringLiteral("(no tile)");
  return tile->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

}  // namespace quarnel_gui_test
