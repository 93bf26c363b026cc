// Texts that fit where they stand: the file name in the status bar cut at
// the panel's width as laid out, and message boxes whose details can be read
// whole, in a box the operator can widen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "Messageboxanswerer.h"
#include "Operatormessages.h"
#include "Portsearchdialog.h"
#include "Qstringprint.h"
#include "Realwindows.h"
#include "Waitfor.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::EveryTick;
using quarnel_gui_test::ImageHex;
using quarnel_gui_test::WaitFor;
using quarnel_gui_test::WriteFile;

class TextFitTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  void SetUp() override {
    quarnel_gui_test::RealWindowsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
  }
  QLabel* FilePanel() { return windows->Main().findChild<QLabel*>(QtFormView::StatusPanelName(1)); }
  // The room a label draws its text in.
  static int Room(QLabel* label) { return label->contentsRect().width() - 2 * label->margin(); }
  static int Advance(QLabel* label) { return label->fontMetrics().horizontalAdvance(label->text()); }
  // Shows the main window and cancels the search its first activation opens.
  void ShowMainAlone() {
    EveryTick cancel([&] {
      if (!windows->PortSearch().isVisible()) return false;
      windows->PortSearch().Form().Button2->click();
      return true;
    });
    windows->Show();
    ASSERT_TRUE(WaitFor([&] { return cancel.Done() && !windows->PortSearch().isVisible(); }));
  }
};

TEST_F(TextFitTest, TheFilePanelShowsAsMuchOfThePathAsItsWidthHoldsAfterEveryResize) {
  // Chosen before the window is laid out, as a file named at start is.
  const QString file = dir.filePath(QStringLiteral("firmware.hex"));
  ASSERT_TRUE(WriteFile(file, ImageHex()));
  ASSERT_TRUE(windows->StartWithFile(file, nullptr));
  ASSERT_NO_FATAL_FAILURE(ShowMainAlone());
  QLabel* panel = FilePanel();
  ASSERT_GE(Room(panel), panel->fontMetrics().horizontalAdvance(file)) << "the test's path is too long for the panel";
  EXPECT_EQ(panel->text(), file) << "cut though the panel has room";

  // Narrower: the path is cut on the left, the file name stays, and the cut
  // text takes the room there is.
  const int narrow = panel->fontMetrics().horizontalAdvance(QStringLiteral("...x/firmware.hex")) + 20;
  panel->resize(narrow, panel->height());
  EXPECT_NE(panel->text(), file);
  EXPECT_TRUE(panel->text().endsWith(QStringLiteral("firmware.hex"))) << panel->text().toStdString();
  EXPECT_LE(Advance(panel), Room(panel));
  EXPECT_GT(Advance(panel), Room(panel) - panel->fontMetrics().horizontalAdvance(QStringLiteral("MM")))
      << panel->text().toStdString();
  // Wide again: whole again.
  panel->resize(panel->fontMetrics().horizontalAdvance(file) + 40, panel->height());
  EXPECT_EQ(panel->text(), file);
  windows->Main().close();
}

// What a box or the search window shows under Details: ten lines, one of
// them longer than the box is wide.
QString TenLinesOfDetails() {
  QStringList lines;
  for (int i = 1; i <= 9; ++i) lines << QStringLiteral("Register %1: 0x%2").arg(4111 + i).arg(i * 4369, 4, 16, QLatin1Char('0'));
  lines << QStringLiteral("Request: Write File Record (function 21), file 0, page 12 of section 0, 256 bytes, 10 attempts");
  return lines.join(QLatin1Char('\n'));
}

bool FixedPitch(const QWidget* widget) { return QFontInfo(widget->font()).fixedPitch(); }

TEST_F(TextFitTest, ABoxsDetailsShowEveryLineMonospacedAndTheBoxCanBeWidened) {
  ASSERT_NO_FATAL_FAILURE(ShowMainAlone());
  QString failure = QStringLiteral("the box was never looked at");
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  EveryTick look([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return false;
    auto* details = box->findChild<QTextEdit*>();
    if (!details) {
      failure = QStringLiteral("no details area");
      box->reject();
      return true;
    }
    if (!details->isVisible()) {
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::ActionRole) b->click();  // "Show Details..."
      return false;
    }
    // Qt lays the unfolded box out, and a window manager sizes it, in their own time.
    WaitFor([&] { return box->maximumWidth() == QWIDGETSIZE_MAX && details->verticalScrollBar()->maximum() == 0; },
            5000);
    if (const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR"); !folder.isEmpty())
      QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/details-box.png"));
    failure.clear();
    // Unfolded, its buttons stay on the screen.
    if (!box->screen()->availableGeometry().contains(box->frameGeometry()))
      failure += QStringLiteral(" off the screen;");
    icon = box->icon();
    if (!FixedPitch(details)) failure += QStringLiteral(" not monospaced;");
    if (details->verticalScrollBar()->maximum() != 0) failure += QStringLiteral(" a line is cut or hidden;");
    if (details->document()->size().height() > details->viewport()->height())
      failure += QStringLiteral(" the last line is cut;");
    const QSize before = box->size();
    box->resize(before.width() + 150, before.height() + 60);
    WaitFor([&] { return box->width() >= before.width() + 150 && box->height() >= before.height() + 60; }, 5000);
    if (box->width() < before.width() + 150 || box->height() < before.height() + 60)
      failure += QStringLiteral(" cannot be widened (%1x%2 stays %3x%4);")
                     .arg(before.width() + 150)
                     .arg(before.height() + 60)
                     .arg(box->width())
                     .arg(box->height());
    else if (details->width() < 150 || details->height() < details->minimumHeight())
      failure += QStringLiteral(" the details do not grow with the box;");
    box->accept();
    return true;
  });
  windows->MainView().MessageBox(FormMessage(TMessageId::DataTransferError).WithDetails(TenLinesOfDetails()), QString(),
                                 TMsgIcon::Warning, mbOK, mbOK);
  ASSERT_TRUE(look.Done());
  EXPECT_EQ(failure, QString());
  EXPECT_EQ(icon, QMessageBox::Warning) << "the box lost its icon";
  windows->Main().close();
}

TEST_F(TextFitTest, ThePortSearchsDetailsShowEveryLineMonospacedAndTheWindowCanBeWidened) {
  // The window alone: no search clears its details meanwhile.
  PortSearchDialog search;
  Ui::PortSearchForm& ui = search.Form();
  search.show();
  ASSERT_TRUE(WaitFor([&] { return search.isVisible(); }));
  ui.Details->setPlainText(TenLinesOfDetails());
  ui.DetailsButton->setChecked(true);
  // A window manager gives the window its new size in its own time.
  EXPECT_TRUE(WaitFor([&] { return ui.Details->isVisible() && search.height() > 126; }));
  EXPECT_TRUE(FixedPitch(ui.Details));
  EXPECT_TRUE(WaitFor([&] { return ui.Details->verticalScrollBar()->maximum() == 0; }, 5000))
      << "not every line is in view";
  const QSize before = search.size();
  const QSize grown(before.width() + 200, before.height() + 80);
  search.resize(grown);
  EXPECT_TRUE(WaitFor([&] { return search.size() == grown; }, 5000))
      << "the unfolded window cannot grow: " << search.width() << "x" << search.height();
  EXPECT_EQ(ui.Details->width(), search.width() - 16) << "the details do not follow the window";
  EXPECT_EQ(ui.Details->geometry().bottom(), search.height() - 9);
  // The buttons stay centred under the texts.
  EXPECT_NEAR(ui.Button1->geometry().center().x() + ui.Button2->geometry().center().x(), search.width(), 4);
  ui.DetailsButton->setChecked(false);
  EXPECT_TRUE(WaitFor([&] { return search.size() == QSize(390, 126); }, 5000))
      << "folded, the window has its own size again";
  search.reject();
}

}  // namespace
