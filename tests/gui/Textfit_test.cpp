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
#include <QTextEdit>
#include <QToolButton>

#include "Messageboxanswerer.h"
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

}  // namespace
