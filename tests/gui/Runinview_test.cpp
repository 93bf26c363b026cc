// The main window around the end of a run: a run that failed stays in view
// (the title says so, the bars keep the pages they reached), a box never
// opens over another (a question the run wants to ask waits, and an answer
// acts on the window as it is by then), and a close during a write ends the
// run at a transaction's end before the window goes, from the close box and
// from Quit's keys alike. The texts are compared in the windows' language,
// so the screenshots can be taken in German too (QUARNEL_SCREENSHOT_DIR).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "Formstate.h"
#include "Messageboxanswerer.h"
#include "Operatormessages.h"
#include "Qstringprint.h"
#include "Realwindows.h"
#include "Translations.h"
#include "Waitfor.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::EveryTick;
using quarnel_gui_test::kRunDeadlineMs;
using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

const QString kDash = QStringLiteral(" \u2014 ");

QString Shown(const char* text) { return QCoreApplication::translate("MainWindow", text); }
QString Said(TMessageId id) { return FormMessage(id).Text; }

int VisibleBoxes() {
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
  return open;
}

class RunInViewTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  static void SetUpTestSuite() {
    // In the desktop's language only when the screens are to be looked at:
    // the other tests of this program read English.
    if (!qEnvironmentVariableIsEmpty("QUARNEL_SCREENSHOT_DIR")) InstallTranslations(qApp, QLocale::system());
  }
  Ui::MainForm& Ui() { return windows->Main().Form(); }
  TMainForm& Form() { return *windows->Forms().MainForm; }
  // The operator presses OK as soon as the search shows the board.
  void TakeTheFoundBoard() {
    FPressOk = std::make_unique<EveryTick>([this] {
      Ui::PortSearchForm& search = windows->PortSearch().Form();
      if (!windows->PortSearch().isVisible() || search.Button1->text() != QCoreApplication::translate("PortSearch", "OK"))
        return false;
      search.Button1->click();
      return true;
    });
  }
  // The screen, saved as NAME.png when screenshots are asked for.
  void Screenshot(const char* name) {
    const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QLatin1String(name) + ".png"));
  }
  QString Title(const QString& middle) {
    return QStringLiteral("board.hex") + kDash + middle + kDash + QStringLiteral("Quarnel");
  }

  std::unique_ptr<EveryTick> FPressOk;
};

// Every question Yes, every message OK: the update offered at acceptance starts.
QMessageBox::StandardButton YesOrOk(const ShownBox& box) {
  return box.Buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
}

// The board stops answering as the run moves into `Phase` for the second
// time, at its second flash page: the request that phase sends is the first
// one lost.
struct FailureRow {
  const char* Name;
  TRunPhase Phase;
  TRunOutcome Outcome;
  TMessageId Message;
  TConnectionState State;  // what the status bar reads afterwards
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.Name; }

class FailedRunTest : public RunInViewTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(FailedRunTest, StaysInTheTitleAndItsBarsKeepThePagesReached) {
  const FailureRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(UseFailingDevice({}));
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  int entered = 0;
  // Switched before the phase's request is queued, so it is never answered.
  QObject::connect(&Form(), &TMainForm::RunPhaseMoved, [&](TRunPhase, TRunPhase to) {
    if (to == row.Phase && ++entered == 2) failingDevice->UpdateFaults([](TDeviceFaults& f) { f.NeverAnswer = true; });
  });
  std::optional<TRunOutcome> ended;
  QObject::connect(&Form(), &TMainForm::RunEnded, [&](const TRunEnd& end) { ended = end.Outcome; });
  MessageBoxAnswerer answerer(YesOrOk);
  TakeTheFoundBoard();
  windows->Show();

  ASSERT_TRUE(WaitFor([&] { return ended && VisibleBoxes() == 0; }, kRunDeadlineMs));
  EXPECT_EQ(*ended, row.Outcome);
  EXPECT_TRUE(answerer.Saw(Said(row.Message)));
  QTest::qWait(300);  // drawn, for the screenshot
  Screenshot(row.Name);
  // The status and the results as they stand after such a failure; the
  // title says how the run ended, the bar where it stopped.
  EXPECT_EQ(Status(0), StatusText(row.State));
  EXPECT_EQ(windows->Main().windowTitle(), Title(Shown("Write failed")));
  QProgressBar* bar = Ui().ProgressBar1;
  EXPECT_EQ(bar->value(), 1);
  EXPECT_TRUE(bar->isTextVisible());
  EXPECT_EQ(bar->text(), QStringLiteral("1 / %1").arg(bar->maximum()));
  for (const char* result : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
    EXPECT_EQ(Caption(result), "---") << result;

  // The title keeps it through a status tick, and gives it up for the next file.
  QTest::qWait(1200);
  EXPECT_EQ(windows->Main().windowTitle(), Title(Shown("Write failed")));
  Form().ChooseHexFile(dir.filePath(QStringLiteral("board.hex")));
  EXPECT_EQ(windows->Main().windowTitle(), Title(StatusText(Form().GetState())));
  windows->Main().close();
}

const FailureRow kFailures[] = {
    {"PageCommand", TRunPhase::Command, TRunOutcome::CommandFailed, TMessageId::DeviceNotRespond, csConnected},
    {"PageTransfer", TRunPhase::Transfer, TRunOutcome::TransferFailed, TMessageId::DataTransferError, csConnected},
    {"StatusPoll", TRunPhase::Poll, TRunOutcome::DeviceLost, TMessageId::DeviceNotRespond, csDisconnected},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailedRunTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunInViewTest, TheReportWaitsForTheDisconnectQuestionAndAYesAfterTheRunKeepsItsResults) {
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  // The operator presses Disconnect as the first page has gone out, and
  // leaves the question open until the run has sent its last request.
  bool pressed = false;
  QObject::connect(&Form(), &TMainForm::PageDone, [&](int step, int) {
    if (pressed || step != 0) return;
    pressed = true;
    QTimer::singleShot(0, Ui().Button1, &QPushButton::click);
  });
  const QString disconnect = Said(TMessageId::CloseConnectionQuestion);
  const QString success = Said(TMessageId::RunApplicationQuestion);
  QStringList resultsAtYes;
  bool disconnectAnswered = false;
  int mostBoxes = 0;
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    mostBoxes = std::max(mostBoxes, VisibleBoxes());
    if (box.Text == disconnect) {
      const bool runOver = Form().Phase() == TRunPhase::Report || Form().Phase() == TRunPhase::Ended;
      if (!runOver || Form().ModbusConnection1()->TransactionInFlight()) return QMessageBox::NoButton;
      for (const char* result : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
        resultsAtYes << Caption(result);
      disconnectAnswered = true;
      return QMessageBox::Yes;
    }
    if (box.Text == success) return QMessageBox::No;  // the window stays, with its results
    return YesOrOk(box);
  });
  EveryTick count([&] {
    mostBoxes = std::max(mostBoxes, VisibleBoxes());
    return false;
  });
  QList<TConnectionState> states;
  QObject::connect(&Form(), &TMainForm::StateChanged, [&](TConnectionState state) { states << state; });
  std::optional<TRunOutcome> ended;
  QObject::connect(&Form(), &TMainForm::RunEnded, [&](const TRunEnd& end) { ended = end.Outcome; });
  TakeTheFoundBoard();
  windows->Show();

  ASSERT_TRUE(WaitFor([&] { return answerer.Saw(success) && ended && VisibleBoxes() == 0; }, kRunDeadlineMs))
      << "the report never came";
  EXPECT_TRUE(disconnectAnswered);
  EXPECT_EQ(mostBoxes, 1) << "a box opened over another";
  // In the order asked: the operator's question first, the run's after it.
  QStringList order;
  for (const ShownBox& box : answerer.Shown())
    if (box.Text == disconnect || box.Text == success) order << box.Text;
  EXPECT_EQ(order, QStringList({disconnect, success}));
  const QStringList ok(4, StepResultCaption(TStepResult::Passed));
  EXPECT_EQ(resultsAtYes, ok);
  EXPECT_EQ(*ended, TRunOutcome::Succeeded);
  // The finished write keeps its results after the Yes, and is not shown aborted.
  QStringList results;
  for (const char* result : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
    results << Caption(result);
  EXPECT_EQ(results, ok);
  EXPECT_FALSE(states.contains(csAbortByUser)) << "\"Abort by user\" for a write that had finished";
  EXPECT_EQ(Status(0), StatusText(csDisconnected));
  EXPECT_EQ(Ui().Button1->text(), Shown("Connect"));
  EXPECT_FALSE(Form().ModbusConnection1()->Connected());
  EXPECT_EQ(windows->Main().windowTitle(), Title(Shown("Write successful")));
  windows->Main().close();
}

// The hidden Verify after a write that succeeded: its two verify steps pass,
// but the run wrote nothing, so it reports as a Verify on a fresh start does,
// with only its own steps' results in view, not with the earlier write's.
TEST_F(RunInViewTest, AVerifyAfterAWriteIsJudgedByItsOwnStepsOnly) {
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  const QString success = Said(TMessageId::RunApplicationQuestion);
  const QString failed = Said(TMessageId::WriteFailed);
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text == success) return QMessageBox::No;  // the window stays, connected
    return YesOrOk(box);
  });
  std::vector<TRunOutcome> ended;
  QObject::connect(&Form(), &TMainForm::RunEnded, [&](const TRunEnd& end) { ended.push_back(end.Outcome); });
  TakeTheFoundBoard();
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return ended.size() == 1 && VisibleBoxes() == 0; }, kRunDeadlineMs))
      << "the write never ended";
  ASSERT_EQ(ended[0], TRunOutcome::Succeeded);

  Ui().Button4->click();
  ASSERT_TRUE(WaitFor([&] { return ended.size() == 2 && VisibleBoxes() == 0; }, kRunDeadlineMs))
      << "the verify never ended";
  EXPECT_EQ(ended[1], TRunOutcome::StepFailed);
  QStringList reports;
  for (const ShownBox& box : answerer.Shown())
    if (box.Text == success || box.Text == failed) reports << box.Text;
  EXPECT_EQ(reports, QStringList({success, failed}));
  for (int step = 0; step < kRunSteps; ++step) {
    const bool verifyStep = step >= StepIndex(TRunStep::FlashVerify);
    EXPECT_EQ(Form().StepResult(step), verifyStep ? TStepResult::Passed : TStepResult::NotRun) << step;
  }
  windows->Main().close();
}

// Every way of closing the main window during a write does what its close
// box does: the run ends at a transaction's end, then the link closes and
// the window goes, without a question.
struct CloseRow {
  const char* Name;
  void (*Close)(MainWindow& window);
};

void PrintTo(const CloseRow& row, std::ostream* os) { *os << row.Name; }

class CloseDuringAWriteTest : public RunInViewTest, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(CloseDuringAWriteTest, EndsTheRunAtATransactionsEndAndCloses) {
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  // What the link holds as it closes.
  std::optional<bool> inFlightAtClose;
  int pendingAtClose = -1;
  TModbusConnection* link = Form().ModbusConnection1();
  link->OnBeforeClose = [&](TComponent*) {
    if (!link->Connected()) return;
    inFlightAtClose = link->TransactionInFlight();
    pendingAtClose = link->CountPendingTransactions(nullptr);
  };
  std::optional<TRunOutcome> ended;
  QObject::connect(&Form(), &TMainForm::RunEnded, [&](const TRunEnd& end) { ended = end.Outcome; });
  // The operator closes the window as the second flash page goes out.
  bool closing = false;
  QObject::connect(&Form(), &TMainForm::PageDone, [&](int step, int page) {
    if (closing || step != 0 || page < 1) return;
    closing = true;
    QTimer::singleShot(0, &windows->Main(), [&] { GetParam().Close(windows->Main()); });
  });
  MessageBoxAnswerer answerer(YesOrOk);
  TakeTheFoundBoard();
  windows->Show();

  ASSERT_TRUE(WaitFor([&] { return closing; }, kRunDeadlineMs)) << "the run never reached its second page";
  ASSERT_TRUE(WaitFor([&] { return !windows->Main().isVisible(); })) << "the window stayed open";
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, TRunOutcome::Disconnected);
  ASSERT_TRUE(inFlightAtClose.has_value()) << "the link was not closed";
  EXPECT_FALSE(*inFlightAtClose) << "the link closed under the transaction on the line";
  EXPECT_EQ(pendingAtClose, 0) << "requests still queued as the link closed";
  EXPECT_FALSE(link->Connected());
  // No question: the operator saw no box, and the run never went on.
  EXPECT_TRUE(answerer.Shown().size() == 1 && answerer.Shown().front().Text == Said(TMessageId::StartUpdateQuestion))
      << answerer.Shown().size();
  EXPECT_EQ(Caption("ResultFlashWrite"), "---");
  link->OnBeforeClose = nullptr;
}

const CloseRow kCloses[] = {
    {"CloseBox", [](MainWindow& window) { window.close(); }},
    {"QuitItem", [](MainWindow& window) { window.Form().Quit1->trigger(); }},
    {"CtrlQ",
     [](MainWindow& window) {
       // Keys reach the active window; on a bare display it becomes so when asked.
       window.activateWindow();
       WaitFor([&] { return window.isActiveWindow(); }, 5000);
       QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringAWriteTest, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
