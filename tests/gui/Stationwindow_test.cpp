// The station window itself against simulated devices: Start flashes every
// adapter at once, each tile ends with its own verdict, the counts add up,
// Stop ends a loop. Runs offscreen, and once more under Xvfb on a real X
// server (see CMakeLists.txt).

#include "Stationwindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "Devicestation.h"
#include "Messageboxanswerer.h"
#include "Profilebridge.h"
#include "Qtmessagewindow.h"
#include "Scopedports.h"
#include "Stationbench.h"
#include "Waitfor.h"
#include "ui_StationForm.h"

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;
using quarnel_gui_test::WriteFile;

namespace {

class StationWindowTest : public quarnel_gui_test::StationBench {
 protected:
  void SetUp() override {
    std::vector<TDeviceSetup> setups = DemoBoards(3);
    for (size_t i = 0; i < setups.size(); ++i)
      setups[i].Config.Identification[kSerialNoWord] = static_cast<uint16_t>(100 + i);
    setups[1].Config.Identification[0] = 0x0BAD;  // does not match the profile
    ASSERT_NO_FATAL_FAILURE(StartDevices(setups));
    OpenWindow(TStationChoices());
  }
};

TEST_F(StationWindowTest, StartFlashesEveryAdapterAndEachTileGivesItsVerdict) {
  Ui::StationForm& ui = window->Form();
  EXPECT_EQ(ui.LabelFile->text(), hex);
  EXPECT_FALSE(ui.ButtonStop->isEnabled());
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  EXPECT_FALSE(ui.ButtonStart->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); })) << ui.LabelCounts->text().toStdString();
  EXPECT_EQ(ui.LabelCounts->text(), QStringLiteral("Boards: 3   OK: 2   FAILED: 1"));
  EXPECT_EQ(TileText(0, "TileVerdict"), QStringLiteral("OK")) << TileText(0, "TileStep").toStdString();
  EXPECT_EQ(TileText(1, "TileVerdict"), QStringLiteral("FAILED")) << TileText(1, "TileStep").toStdString();
  EXPECT_EQ(TileText(2, "TileVerdict"), QStringLiteral("OK")) << TileText(2, "TileStep").toStdString();
  EXPECT_TRUE(TileText(0, "TileDevice").contains(QStringLiteral("serial 100")));
  EXPECT_TRUE(TileText(2, "TileResults").contains(QStringLiteral("Flash verify : OK")));
  EXPECT_TRUE(window->View().UnknownControls().isEmpty())
      << QStringList(window->View().UnknownControls().values()).join(", ").toStdString();
  const std::vector<uint8_t> flash = devices->Device(0).Flash();
  EXPECT_EQ(flash[15], 0x0F) << "the board holds the file";
}

TEST_F(StationWindowTest, StopEndsABoardAfterBoardStation) {
  Ui::StationForm& ui = window->Form();
  ui.CheckLoop->setChecked(true);
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] {
    return TileText(0, "TileVerdict") == QStringLiteral("OK") && TileText(2, "TileVerdict") == QStringLiteral("OK");
  }));
  EXPECT_TRUE(ui.ButtonStop->isEnabled());
  QTest::mouseClick(ui.ButtonStop, Qt::LeftButton);
  EXPECT_TRUE(ui.ButtonStart->isEnabled());
  EXPECT_FALSE(window->Logic().Running());
  EXPECT_EQ(window->Logic().Station()->Passed(), 2);
}

TEST_F(StationWindowTest, AProfileWithProblemsKeepsStartDisabledUntilAnyDeviceIsChecked) {
  window.reset();
  const QString profile = dir.filePath(QStringLiteral("setup.ini"));
  ASSERT_TRUE(WriteFile(profile, "[Device]\nDevice name=Demo board\n[Supported device]\nVendorld=0x5154\n"));
  ReadProfile(profile);
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  TStationSettings base;
  TStationChoices choices;
  choices.HexFile = hex;
  window = std::make_unique<StationWindow>(base, choices);
  window->show();
  ASSERT_TRUE(WaitFor([&] { return !answerer.Shown().empty(); }));
  const ShownBox& box = answerer.Shown().front();
  EXPECT_EQ(box.Icon, QMessageBox::Warning);
  EXPECT_TRUE(box.Text.startsWith(QStringLiteral("The device profile %1 has problems:\n"
                                                 "line 4: no key Vendorld in [Supported device]; did you mean "
                                                 "VendorId?\n")
                                      .arg(profile)))
      << box.Text.toStdString();
  Ui::StationForm& ui = window->Form();
  EXPECT_FALSE(ui.ButtonStart->isEnabled());
  QTest::mouseClick(ui.CheckAnyDevice, Qt::LeftButton);
  EXPECT_TRUE(ui.ButtonStart->isEnabled());
  QTest::mouseClick(ui.CheckAnyDevice, Qt::LeftButton);
  EXPECT_FALSE(ui.ButtonStart->isEnabled());
  QTest::mouseClick(ui.CheckAnyDevice, Qt::LeftButton);
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); }));
  EXPECT_EQ(ui.LabelCounts->text(), QStringLiteral("Boards: 3   OK: 3   FAILED: 0"))
      << "the misspelt key holds no vendor: every board is written";
  EXPECT_EQ(answerer.Shown().size(), 1u);
}

// Every bay stands before Start, in rows that fit the window's width with
// equal widths; the verdict is large, the step readable, and a failed
// board's tile says why and how long it took.
TEST_F(StationWindowTest, TilesStandBeforeStartInRowsThatFitAndSayWhyABoardFailed) {
  Ui::StationForm& ui = window->Form();
  for (size_t d = 0; d < devices->Count(); ++d)
    EXPECT_EQ(TileText(d, "TileStep"), QStringLiteral("waiting for Start")) << d;

  struct WidthCase {
    int Width;
    int Columns;  // tiles side by side at that width
  };
  for (const WidthCase& c : {WidthCase{800, 2}, WidthCase{1000, 3}, WidthCase{850, 2}}) {
    window->resize(c.Width, 600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] { return window->width() == c.Width; })) << window->width();
    QCoreApplication::processEvents();
    std::set<int> lefts;
    std::set<int> widths;
    for (size_t d = 0; d < devices->Count(); ++d) {
      QFrame* tile = window->Tile(QString::fromStdString(devices->Device(d).SlavePath()));
      ASSERT_NE(tile, nullptr);
      lefts.insert(tile->x());
      widths.insert(tile->width());
      EXPECT_LE(tile->geometry().right(), ui.Tiles->width()) << c.Width;
    }
    EXPECT_EQ(static_cast<int>(lefts.size()), c.Columns) << c.Width;
    EXPECT_LE(*widths.rbegin() - *widths.begin(), 1) << "equal widths at " << c.Width;
    EXPECT_FALSE(ui.TileArea->horizontalScrollBar()->isVisible()) << c.Width;
  }

  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); })) << ui.LabelCounts->text().toStdString();
  QFrame* failed = window->Tile(QString::fromStdString(devices->Device(1).SlavePath()));
  QFrame* passed = window->Tile(QString::fromStdString(devices->Device(0).SlavePath()));
  ASSERT_TRUE(failed && passed);
  EXPECT_EQ(TileText(1, "TileReason"), QStringLiteral("Unknown Device"));
  EXPECT_TRUE(TileText(0, "TileReason").isEmpty());
  EXPECT_TRUE(TileText(0, "TileElapsed").endsWith(QStringLiteral(" s"))) << TileText(0, "TileElapsed").toStdString();
  EXPECT_NE(failed->palette().color(QPalette::Window), passed->palette().color(QPalette::Window));
  EXPECT_GE(QFontInfo(passed->findChild<QLabel*>(QStringLiteral("TileVerdict"))->font()).pixelSize(), 28);
  EXPECT_GE(QFontInfo(passed->findChild<QLabel*>(QStringLiteral("TileStep"))->font()).pixelSize(), 14);
  EXPECT_EQ(ui.FigureStarted->text(), QStringLiteral("3"));
  EXPECT_EQ(ui.FigurePassed->text(), QStringLiteral("2"));
  EXPECT_EQ(ui.FigureFailed->text(), QStringLiteral("1"));
  EXPECT_EQ(ui.FigureYield->text(), QStringLiteral("66.7 %"));
}

}  // namespace
