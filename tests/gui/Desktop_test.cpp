// The windows on a real X display, bare and with a window manager, driven
// through the X server: what the operator's clicks and the window manager's
// focus do that the offscreen platform never shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "Desktopdriver.h"
#include "Messageboxanswerer.h"
#include "Portsearch.h"
#include "Qstringprint.h"
#include "Realwindows.h"
#include "Waitfor.h"
#include "ui_AboutForm.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::ClickAt;
using quarnel_gui_test::DisplayKind;
using quarnel_gui_test::kRunDeadlineMs;
using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::OtherProgram;
using quarnel_gui_test::Scenario;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

// The message box open over the windows, if any.
QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  return nullptr;
}

bool PressOk(QMessageBox* box) {
  if (!box || !box->button(QMessageBox::Ok)) return false;
  box->button(QMessageBox::Ok)->click();
  return true;
}

class DesktopTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  void SetUp() override {
    if (DisplayKind().isEmpty()) GTEST_SKIP() << "needs the real display of run-on-display.sh";
    quarnel_gui_test::RealWindowsTest::SetUp();
  }
  // Runs `scenario` from the windows' own loops, from the first activation on,
  // until it has finished and every window it left open is closed.
  void Run(Scenario& scenario) {
    scenario.Start([this] {
      if (QMessageBox* box = OpenBox()) box->reject();
      if (windows->PortSearch().isVisible()) windows->PortSearch().reject();
      if (windows->Main().isVisible()) windows->Main().close();
    });
    windows->Show();
    ASSERT_TRUE(WaitFor([&] { return scenario.Finished() && !windows->Main().isVisible(); }, kRunDeadlineMs));
    EXPECT_EQ(scenario.Failure(), QString());
  }
};

TEST_F(DesktopTest, ClosingTheSearchsOwnWarningStartsNoSearchButTheOperatorsReturnDoes) {
  ASSERT_NO_FATAL_FAILURE(MakeWindows(/*vendorId=*/0x1111));  // the simulated board is not this one
  const QString warning = QStringLiteral("Unknown Device");
  // Each search ends in found or not-found; the scenario presses the boxes' buttons.
  int searches = 0;
  QObject::connect(windows->Forms().PortSearchForm.get(), &TPortSearchForm::SearchFinished, [&](bool) { ++searches; });
  PortSearchDialog& dialog = windows->PortSearch();
  Ui::PortSearchForm& search = dialog.Form();
  const auto notFound = [&] {
    return dialog.isVisible() && search.Button1->text() == QStringLiteral("Retry") && search.Button1->isEnabled();
  };
  OtherProgram other;
  ASSERT_TRUE(other.Started());

  Scenario scenario;
  // The operator answers the warning once it has the focus, as a person does.
  scenario.Then(
      "the warning, with the focus", [&] { return OpenBox() && OpenBox()->isActiveWindow(); },
      [&] { return OpenBox()->text() == warning && PressOk(OpenBox()); });
  scenario.Then("the search ends in not-found", [&] { return notFound(); });
  // The window gets its focus back from the closed warning: from the window
  // manager or, on a bare server, by asking for it. That starts nothing.
  scenario.Then("the search window has its focus back", [&] { return dialog.isActiveWindow(); });
  scenario.Pause("no search after the focus came back", 1000);
  scenario.Then(
      "still one search, and not-found", [&] { return true; },
      [&] { return searches == 1 && !OpenBox() && notFound(); });
  // The operator goes to another program and comes back: a new search.
  scenario.Then(
      "the operator clicks another program", [] { return true; }, [&] { return other.Click(); });
  scenario.Then(
      "the other program has the focus", [&] { return !dialog.isActiveWindow(); }, [&] { return searches == 1; });
  scenario.Then(
      "the operator clicks the search window", [] { return true; }, [&] { return ClickAt(&dialog, QPoint(8, 8)); });
  // Its warning is answered as it shows: whether the window manager gives it
  // the focus at once or not does not matter any more.
  scenario.Then(
      "the return to the window searches again", [&] { return OpenBox() && OpenBox()->isVisible(); },
      [&] { return OpenBox()->text() == warning && PressOk(OpenBox()); });
  scenario.Then("that search ends in not-found too", [&] { return notFound(); });
  Run(scenario);
  EXPECT_EQ(searches, 2);
}

TEST_F(DesktopTest, DoubleClickOnWriteGivesOneRun) {
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  Ui::MainForm& ui = windows->Main().Form();
  int runs = 0;
  QObject::connect(windows->Forms().MainForm.get(), &TMainForm::RunStarted, [&] { ++runs; });
  QStringList resultsAtReport;
  // The operator declines the offer made at acceptance, double-clicks Write
  // instead, and stays connected after the report.
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text == QStringLiteral("Write successful. Would you like to run application ?")) {
      for (QLabel* label : {ui.ResultFlashWrite, ui.ResultEepromWrite, ui.ResultFlashVerify, ui.ResultEepromVerify})
        resultsAtReport << label->text();
      return QMessageBox::No;
    }
    return box.Buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
  });
  Ui::PortSearchForm& search = windows->PortSearch().Form();

  Scenario scenario;
  scenario.Then(
      "the search finds the board",
      [&] { return windows->PortSearch().isVisible() && search.Button1->text() == QStringLiteral("OK"); },
      [&] {
        search.Button1->click();
        return true;
      });
  scenario.Then(
      "Write is enabled once connected",
      [&] { return !windows->PortSearch().isVisible() && ui.ButtonWrite->isEnabled() && !OpenBox(); },
      [&] {
        // Two clicks 60 ms apart, through the X server.
        const QPoint centre = ui.ButtonWrite->mapTo(&windows->Main(), ui.ButtonWrite->rect().center());
        return ClickAt(&windows->Main(), centre, 2, 60);
      });
  scenario.Then("the report", [&] { return !resultsAtReport.isEmpty() && !OpenBox(); });
  scenario.Pause("no second run after the report", 1000);
  Run(scenario);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(resultsAtReport, QStringList({"OK", "OK", "OK", "OK"}));
  for (const ShownBox& box : answerer.Shown()) {
    EXPECT_NE(box.Icon, QMessageBox::Critical) << box.Text.toStdString();
    EXPECT_NE(box.Icon, QMessageBox::Warning) << box.Text.toStdString();
  }
  EXPECT_FALSE(answerer.Saw(QStringLiteral("Data transfer error")));
}

// The windows as the X server draws them on a light and on a dark palette:
// the window's own background, the About address in its link colour, the
// results and bars readable. With QUARNEL_SCREENSHOT_DIR set, each step's
// screen is saved there to be looked at (also under QT_SCALE_FACTOR=2).
struct LookRow {
  const char* Name;
  bool Dark;
};

void PrintTo(const LookRow& row, std::ostream* os) { *os << row.Name; }

class LookTest : public DesktopTest, public ::testing::WithParamInterface<LookRow> {
 protected:
  void TearDown() override {
    QApplication::setPalette(QPalette());
    DesktopTest::TearDown();
  }
  // The screen now; saved as NAME.png when screenshots are asked for.
  QImage Screen(const char* name) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
      image.save(
          QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(GetParam().Name), QLatin1String(name))));
    return image;
  }
  // The screen's colour at a point of `widget`, in the screen's own pixels.
  static QColor At(const QImage& screen, QWidget* widget, QPoint point) {
    const qreal ratio = screen.devicePixelRatio();
    const QPoint global = widget->mapToGlobal(point) * ratio;
    return screen.pixelColor(global);
  }
};

QPalette Dark() {
  QPalette dark(QColor(0x2d, 0x2d, 0x30), QColor(0x25, 0x25, 0x28));
  dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
  dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
  dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xc4));
  dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  return dark;
}

TEST_P(LookTest, TheWindowsReadOnTheirPalette) {
  if (GetParam().Dark) QApplication::setPalette(Dark());
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  Ui::MainForm& ui = windows->Main().Form();
  Ui::PortSearchForm& search = windows->PortSearch().Form();
  Ui::AboutForm& about = windows->About().Form();
  QImage mainAfterRun, aboutShown;
  // The success question waits a moment to be drawn, shows its details, is
  // taken, and is answered No so the window stays with its results.
  QElapsedTimer questionOpen;
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text != QStringLiteral("Write successful. Would you like to run application ?"))
      return box.Buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    if (!questionOpen.isValid()) {
      questionOpen.start();
      if (QMessageBox* open = OpenBox())
        for (QAbstractButton* b : open->buttons())
          if (open->buttonRole(b) == QMessageBox::ActionRole) b->click();  // "Show Details..."
    }
    if (questionOpen.elapsed() < 500) return QMessageBox::NoButton;
    Screen("question");
    return QMessageBox::No;
  });

  Scenario scenario;
  scenario.Then(
      "the search finds the board",
      [&] { return windows->PortSearch().isVisible() && search.Button1->text() == QStringLiteral("OK"); },
      [&] {
        Screen("search");
        search.Button1->click();
        return true;
      });
  scenario.Then("the run's report is answered", [&] {
    return answerer.Saw(QStringLiteral("Write successful. Would you like to run application ?")) && !OpenBox() &&
           ui.ResultEepromVerify->text() == QStringLiteral("OK");
  });
  scenario.Pause("the window is drawn", 300);
  scenario.Then(
      "the main window after the run", [] { return true; },
      [&] {
        mainAfterRun = Screen("main");
        QTimer::singleShot(0, ui.About1, &QAction::trigger);
        return true;
      });
  scenario.Then("the About window is open", [&] { return windows->About().isVisible(); });
  scenario.Pause("the About window is drawn", 300);
  scenario.Then(
      "the About window", [] { return true; },
      [&] {
        aboutShown = Screen("about");
        about.Button1->click();
        return true;
      });
  Run(scenario);
  ASSERT_FALSE(mainAfterRun.isNull());
  ASSERT_FALSE(aboutShown.isNull());

  const QColor background = At(mainAfterRun, ui.centralwidget, QPoint(8, 8));
  if (GetParam().Dark)
    EXPECT_LT(background.lightness(), 90) << "the window is not drawn on the dark palette";
  else
    EXPECT_GT(background.lightness(), 180);
  // The address in its colour: some of the label's pixels are the link's.
  const QColor link = GetParam().Dark ? Dark().color(QPalette::Link) : QColor(Qt::blue);
  int linkPixels = 0;
  for (int x = 0; x < about.Label1->width(); ++x)
    for (int y = 0; y < about.Label1->height(); ++y) {
      const QColor c = At(aboutShown, about.Label1, QPoint(x, y));
      if (std::abs(c.red() - link.red()) + std::abs(c.green() - link.green()) + std::abs(c.blue() - link.blue()) < 40)
        ++linkPixels;
    }
  EXPECT_GT(linkPixels, 20) << "the address is not drawn in " << link.name().toStdString();
  EXPECT_EQ(ui.ProgressBar1->text().contains(QStringLiteral(" / ")), true) << ui.ProgressBar1->text().toStdString();
}

const LookRow kLooks[] = {{"light", false}, {"dark", true}};

INSTANTIATE_TEST_SUITE_P(Palettes, LookTest, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
