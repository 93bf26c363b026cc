// The station window's "Signed releases only": a plain firmware file and a
// package no trusted key signed are refused before the first board; a
// trusted package is written, its release named in each board's record,
// and the choice is kept for the next start.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "Messageboxanswerer.h"
#include "Qstringprint.h"
#include "Releasekit.h"
#include "Stationbench.h"
#include "Stationmemory.h"
#include "Waitfor.h"
#include "ui_StationForm.h"

namespace {

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::PackageFault;
using quarnel_gui_test::ReleaseKit;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

void ClearKept() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel"))
      .remove(QStringLiteral("station"));
}

class StationReleaseTest : public quarnel_gui_test::StationBench {
 protected:
  void SetUp() override {
    ClearKept();
    ASSERT_NO_FATAL_FAILURE(StartDevices(DemoBoards(1)));
    kit = std::make_unique<ReleaseKit>(dir.filePath(QStringLiteral("keys")));
    ASSERT_TRUE(kit->Error().isEmpty()) << kit->Error().toStdString();
    OpenWindow(TStationChoices());
  }
  void TearDown() override {
    quarnel_gui_test::StationBench::TearDown();
    kit.reset();
    ClearKept();
  }
  QString Package(const QString& name, PackageFault fault) {
    QFile file(hex);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString path = dir.filePath(name);
    const QString error = kit->MakePackage(path, QStringLiteral("board.hex"), file.readAll(), 0x5154, "2.0.1", fault);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
  }
  // Start with `file`: the box it was refused with, or nothing once the station ran.
  QString StartWith(const QString& file) {
    Ui::StationForm& ui = window->Form();
    ui.LabelFile->setText(file);
    MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
    QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !answerer.Shown().empty() || window->Logic().Station(); }));
    if (!answerer.Shown().empty()) return answerer.Shown().front().Text;
    EXPECT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); }));
    return QString();
  }

  std::unique_ptr<ReleaseKit> kit;
};

TEST_F(StationReleaseTest, SignedReleasesOnlyWritesATrustedPackageAndNothingElse) {
  Ui::StationForm& ui = window->Form();
  const QString log = dir.filePath(QStringLiteral("units.jsonl"));
  ui.EditLog->setText(log);
  ui.CheckRequireSigned->setChecked(true);

  const QString plain = StartWith(hex);
  EXPECT_TRUE(plain.contains(QStringLiteral("Signed releases only: ")) && plain.contains(QStringLiteral("plain firmware file")))
      << plain.toStdString();
  const QString untrusted = StartWith(Package(QStringLiteral("stranger.qpkg"), PackageFault::Untrusted));
  EXPECT_TRUE(untrusted.contains(QStringLiteral("the check of the signature failed"))) << untrusted.toStdString();
  EXPECT_EQ(window->Logic().Station(), nullptr) << "a station started on a refused file";
  EXPECT_EQ(devices->Device(0).Flash()[15], 0xFF) << "a refused file reached the board";

  const QString package = Package(QStringLiteral("release.qpkg"), PackageFault::None);
  EXPECT_EQ(StartWith(package), QString());
  EXPECT_EQ(TileText(0, "TileVerdict"), QStringLiteral("OK")) << TileText(0, "TileStep").toStdString();
  EXPECT_EQ(devices->Device(0).Flash()[15], 0x0F) << "the board holds the package's firmware";
  QFile records(log);
  ASSERT_TRUE(records.open(QIODevice::ReadOnly));
  const QString record = QString::fromUtf8(records.readAll());
  EXPECT_TRUE(record.contains(QStringLiteral("\"version\":\"2.0.1\"")) &&
              record.contains(kit->Fingerprint()) && record.contains(package))
      << record.toStdString();
  EXPECT_TRUE(RecallStationChoices(TStationChoices()).RequireSigned) << "the choice is not kept";
}

}  // namespace
