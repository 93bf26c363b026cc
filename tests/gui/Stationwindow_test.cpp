// The station window itself against simulated devices: Start flashes every
// adapter at once, each tile ends with its own verdict, the counts add up,
// Stop ends a loop. Runs offscreen, and once more under Xvfb on a real X
// server (see CMakeLists.txt).

#include "Stationwindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include "Desktopdriver.h"
#include "Devicestation.h"
#include "Messageboxanswerer.h"
#include "Profilebridge.h"
#include "Qstringprint.h"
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
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); })) << Figures().toStdString();
  EXPECT_EQ(Figures(), QStringLiteral("3 2 1"));
  EXPECT_EQ(TileText(0, "TileVerdict"), QStringLiteral("OK")) << TileText(0, "TileStep").toStdString();
  EXPECT_EQ(TileText(1, "TileVerdict"), QStringLiteral("FAILED")) << TileText(1, "TileStep").toStdString();
  EXPECT_EQ(TileText(2, "TileVerdict"), QStringLiteral("OK")) << TileText(2, "TileStep").toStdString();
  EXPECT_TRUE(TileText(0, "TileDevice").contains(QStringLiteral("serial 100")));
  EXPECT_TRUE(window->Tile(Port(2))->toolTip().contains(QStringLiteral("Flash verify : OK")))
      << window->Tile(Port(2))->toolTip().toStdString();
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
  window->ShowSettings(true);
  QTest::mouseClick(ui.CheckAnyDevice, Qt::LeftButton);
  EXPECT_TRUE(ui.ButtonStart->isEnabled());
  QTest::mouseClick(ui.CheckAnyDevice, Qt::LeftButton);
  EXPECT_FALSE(ui.ButtonStart->isEnabled());
  QTest::mouseClick(ui.CheckAnyDevice, Qt::LeftButton);
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); }));
  EXPECT_EQ(Figures(), QStringLiteral("3 3 0")) << "the misspelt key holds no vendor: every board is written";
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
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); })) << Figures().toStdString();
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

// Boards that take a while, on a line with its timing: a run is still under
// way when the test acts on it.
class StationRunTest : public quarnel_gui_test::StationBench {
 protected:
  void SetUp() override {
    std::vector<TDeviceSetup> setups = DemoBoards(3);
    for (size_t i = 0; i < setups.size(); ++i) {
      setups[i].Config.LineTiming = true;
      setups[i].Config.Identification[kSerialNoWord] = static_cast<uint16_t>(200 + i);
      setups[i].Faults.AnswerLateMs = 20;
    }
    ASSERT_NO_FATAL_FAILURE(StartDevices(setups));
    ASSERT_NO_FATAL_FAILURE(WritePages(24));
    OpenWindow(TStationChoices());
  }
  bool AllBeingWritten() { return window->Logic().BoardsBeingWritten() == static_cast<int>(devices->Count()); }
  // Makes the window the active one, so that its shortcuts reach it.
  void Activate() {
    window->activateWindow();
    window->raise();
    // A display without a window manager (and the offscreen one) may never
    // hand the focus over: the application is told itself.
    if (!WaitFor([&] { return window->isActiveWindow(); }, 5000)) QApplication::setActiveWindow(window.get());
  }
};

QString LogText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A close while boards are being written asks first, with Cancel as the
// default; the close box, the window manager's close and Ctrl+Q ask alike.
// Stop ends every run as SIGINT does on the command line, each board logged,
// then the window closes. A close with nothing under way asks nothing.
TEST_F(StationRunTest, ACloseDuringARunAsksFirstAndStopEndsEveryBoardLoggedThenCloses) {
  Ui::StationForm& ui = window->Form();
  const QString log = dir.filePath(QStringLiteral("units.jsonl"));
  ui.EditLog->setText(log);
  std::vector<QMessageBox::StandardButton> answers;
  MessageBoxAnswerer answerer([&](const ShownBox&) {
    const QMessageBox::StandardButton a = answers.empty() ? QMessageBox::Cancel : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  });
  EXPECT_TRUE(window->close()) << "nothing runs: no question";
  EXPECT_TRUE(answerer.Shown().empty());
  window->show();

  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return AllBeingWritten(); })) << window->Logic().BoardsBeingWritten();
  answers = {QMessageBox::Cancel};
  EXPECT_FALSE(window->close());
  ASSERT_EQ(answerer.Shown().size(), 1u);
  const ShownBox box = answerer.Shown().front();
  EXPECT_EQ(box.Text, QStringLiteral("3 boards are being written. Stop them and close?"));
  EXPECT_EQ(box.Default, QMessageBox::Cancel);
  EXPECT_EQ(box.Icon, QMessageBox::Question);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->Logic().Running()) << "Cancel: the boards are written on";

  if (quarnel_gui_test::DisplayKind() == QStringLiteral("openbox")) {
    // The window manager's own close (openbox's Alt+F4) asks the same.
    Activate();
    answers = {QMessageBox::Cancel};
    ASSERT_TRUE(quarnel_gui_test::XdoTool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                           QStringLiteral("alt+F4")}));
    ASSERT_TRUE(WaitFor([&] { return answerer.Shown().size() == 2; }));
    EXPECT_EQ(answerer.Shown().back().Text, box.Text);
    EXPECT_TRUE(window->isVisible());
  }

  const size_t asked = answerer.Shown().size();
  answers = {QMessageBox::Yes};
  Activate();
  QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); })) << "Stop and close";
  EXPECT_EQ(answerer.Shown().size(), asked + 1);
  EXPECT_FALSE(window->Logic().Running());
  const std::vector<TUnitRecord>& records = window->Logic().Station()->Records();
  ASSERT_EQ(records.size(), 3u);
  for (const TUnitRecord& r : records) {
    EXPECT_EQ(r.Outcome, QStringLiteral("interrupted")) << r.Port.toStdString();
    EXPECT_EQ(r.Message, QStringLiteral("the station was stopped"));
  }
  const QString logged = LogText(log);
  EXPECT_EQ(logged.count(QLatin1Char('\n')), 3) << logged.toStdString();
  EXPECT_EQ(logged.count(QStringLiteral("\"interrupted\"")), 3) << logged.toStdString();
}

// Every setting holds still while a run is under way; Open too. After the
// run they take changes again.
TEST_F(StationRunTest, EverySettingIsDisabledWhileARunIsUnderWay) {
  Ui::StationForm& ui = window->Form();
  window->ShowSettings(true);
  const QList<QWidget*> settings = ui.SettingsPanel->findChildren<QWidget*>();
  ASSERT_GT(settings.size(), 15);
  // The controls an operator changes, and which of them take a change now
  // (the number's address only with a source of numbers).
  auto controls = [&] {
    QStringList enabled;
    for (QWidget* w : settings)
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
          qobject_cast<QComboBox*>(w))
        if (w->isVisibleTo(window.get()) && w->isEnabled()) enabled << w->objectName();
    if (ui.ButtonFile->isEnabled()) enabled << ui.ButtonFile->objectName();
    if (ui.ActionOpen->isEnabled()) enabled << ui.ActionOpen->objectName();
    return enabled;
  };
  const QStringList before = controls();
  EXPECT_GT(before.size(), 10) << before.join(QLatin1Char(' ')).toStdString();
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return AllBeingWritten(); }));
  EXPECT_EQ(controls().join(QLatin1Char(' ')), QString()) << "enabled during the run";
  QTest::mouseClick(ui.ButtonStop, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !window->Logic().Running(); }));
  EXPECT_EQ(controls().join(QLatin1Char(' ')), before.join(QLatin1Char(' '))) << "after the run";
}

// The menu bar, its mnemonics and shortcuts, and access keys on every button
// and check box, none given twice where they stand side by side.
TEST_F(StationRunTest, TheMenuAndTheKeysStartAndStopTheStation) {
  QMenuBar* bar = window->MenuBar();
  ASSERT_NE(bar, nullptr);
  struct MenuCase {
    const char* Menu;
    std::vector<std::pair<const char*, const char*>> Actions;  // text, shortcut
  };
  const MenuCase menus[] = {{"&File", {{"&Open...", "Ctrl+O"}, {"&Quit", "Ctrl+Q"}}},
                            {"&Station", {{"&Start", "F5"}, {"S&top", "Esc"}}},
                            {"&Help", {{"&About", "F1"}}}};
  const QList<QAction*> top = bar->actions();
  ASSERT_EQ(top.size(), 3);
  for (size_t m = 0; m < 3; ++m) {
    EXPECT_EQ(top[static_cast<int>(m)]->text(), QString::fromLatin1(menus[m].Menu));
    QList<QAction*> items;
    for (QAction* a : top[static_cast<int>(m)]->menu()->actions())
      if (!a->isSeparator()) items << a;
    ASSERT_EQ(items.size(), static_cast<int>(menus[m].Actions.size())) << menus[m].Menu;
    for (size_t i = 0; i < menus[m].Actions.size(); ++i) {
      EXPECT_EQ(items[static_cast<int>(i)]->text(), QString::fromLatin1(menus[m].Actions[i].first));
      EXPECT_EQ(items[static_cast<int>(i)]->shortcut(), QKeySequence(QString::fromLatin1(menus[m].Actions[i].second)));
    }
  }
  Ui::StationForm& ui = window->Form();
  EXPECT_TRUE(ui.ActionStop->shortcuts().contains(QKeySequence(QStringLiteral("Shift+F5"))));
  // Access keys: one each, and no two alike in the window's controls, in
  // English and in German.
  auto accessKeys = [&] {
    window->ShowSettings(true);
    QSet<QChar> keys;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (b->window() != window.get()) continue;  // the About window's own
      if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QCheckBox*>(b) && b != window->Form().ButtonSettings)
        continue;
      const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
      ASSERT_GE(amp, 0) << b->objectName().toStdString() << " has no access key";
      const QChar key = b->text().at(amp + 1).toLower();
      EXPECT_FALSE(keys.contains(key)) << b->objectName().toStdString() << " repeats " << b->text().toStdString();
      keys.insert(key);
    }
  };
  accessKeys();
  {
    quarnel_gui_test::ScopedGerman german;
    ASSERT_TRUE(german.Loaded());
    OpenWindow(TStationChoices());
    EXPECT_EQ(window->Form().ButtonSettings->text(), QStringLiteral("Einstellun&gen"));
    accessKeys();
  }
  OpenWindow(TStationChoices());
  window->ShowSettings(false);

  Activate();
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return AllBeingWritten(); })) << "F5 starts";
  QTest::keyClick(window.get(), Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !window->Logic().Running(); })) << "Esc stops";
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return window->Logic().Running(); })) << "F5 starts again";
  QTest::keyClick(window.get(), Qt::Key_F5, Qt::ShiftModifier);
  ASSERT_TRUE(WaitFor([&] { return !window->Logic().Running(); })) << "Shift+F5 stops";
}

}  // namespace
