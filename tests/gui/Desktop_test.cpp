// The windows on a real X display, bare and with a window manager, driven
// through the X server: what the operator's clicks and the window manager's
// focus do that the offscreen platform never shows.

#include <gtest/gtest.h>

#include "Qstringprint.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Portsearch.h"

#include "Desktopdriver.h"
#include "Realwindows.h"
#include "Waitfor.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::ClickAt;
using quarnel_gui_test::DisplayKind;
using quarnel_gui_test::kRunDeadlineMs;
using quarnel_gui_test::OtherProgram;
using quarnel_gui_test::Scenario;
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
  QObject::connect(windows->Forms().PortSearchForm.get(), &TPortSearchForm::SearchFinished,
                   [&](bool) { ++searches; });
  PortSearchDialog& dialog = windows->PortSearch();
  Ui::PortSearchForm& search = dialog.Form();
  const auto notFound = [&] {
    return dialog.isVisible() && search.Button1->text() == QStringLiteral("Retry") && search.Button1->isEnabled();
  };
  OtherProgram other;
  ASSERT_TRUE(other.Started());

  Scenario scenario;
  // The operator answers the warning once it has the focus, as a person does.
  scenario.Then("the warning, with the focus", [&] { return OpenBox() && OpenBox()->isActiveWindow(); },
                [&] { return OpenBox()->text() == warning && PressOk(OpenBox()); });
  scenario.Then("the search ends in not-found", [&] { return notFound(); });
  // The window gets its focus back from the closed warning: from the window
  // manager or, on a bare server, by asking for it. That starts nothing.
  scenario.Then("the search window has its focus back", [&] { return dialog.isActiveWindow(); });
  scenario.Pause("no search after the focus came back", 1000);
  scenario.Then("still one search, and not-found", [&] { return true; },
                [&] { return searches == 1 && !OpenBox() && notFound(); });
  // The operator goes to another program and comes back: a new search.
  scenario.Then("the operator clicks another program", [] { return true; }, [&] { return other.Click(); });
  scenario.Then("the other program has the focus", [&] { return !dialog.isActiveWindow(); },
                [&] { return searches == 1; });
  scenario.Then("the operator clicks the search window", [] { return true; },
                [&] { return ClickAt(&dialog, QPoint(8, 8)); });
  scenario.Then("the return to the window searches again", [&] { return OpenBox() && OpenBox()->isActiveWindow(); },
                [&] { return OpenBox()->text() == warning && PressOk(OpenBox()); });
  scenario.Then("that search ends in not-found too", [&] { return notFound(); });
  Run(scenario);
  EXPECT_EQ(searches, 2);
}

}  // namespace
