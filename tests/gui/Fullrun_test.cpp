// The real Qt windows against the simulated device the --simulator option
// starts: the operator's way through the port search, the write and verify
// run and its report, and the About window. Message boxes are answered by
// pressing their buttons, as the operator would.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "Messageboxanswerer.h"
#include "Qstringprint.h"
#include "Realwindows.h"
#include "Waitfor.h"
#include "ui_AboutForm.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::EepromByte;
using quarnel_gui_test::EveryTick;
using quarnel_gui_test::FlashByte;
using quarnel_gui_test::kEepromBytes;
using quarnel_gui_test::kFlashBytes;
using quarnel_gui_test::kRunDeadlineMs;
using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

class RealWindowsTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  void SetUp() override {
    quarnel_gui_test::RealWindowsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
  }
};

TEST_F(RealWindowsTest, FindsTheDeviceWritesAndVerifiesAndStartsTheApplication) {
  // The results as the window shows them when it reports; closing the window
  // afterwards resets them.
  QStringList resultsAtReport;
  QString vendorAtReport;
  QStringList detailsAtReport;
  QString barsAtReport;
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text.startsWith(QStringLiteral("Write successful")) && resultsAtReport.isEmpty()) {
      for (const char* result : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
        resultsAtReport << Caption(result);
      vendorAtReport = Caption("Label1");
      detailsAtReport = box.Details.split(QLatin1Char('\n'));
      barsAtReport = windows->Main().Form().ProgressBar1->text();
    }
    return box.Buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
  });
  // The operator presses "OK" as soon as the search shows the device.
  Ui::PortSearchForm& search = windows->PortSearch().Form();
  bool searchShowedDevice = false;
  EveryTick pressOk([&] {
    if (!windows->PortSearch().isVisible() || search.Button1->text() != QStringLiteral("OK")) return false;
    searchShowedDevice = search.Label2->text() == QStringLiteral("The Demo board is connected. ");
    search.Button1->click();
    return true;
  });

  windows->Show();  // no window manager here: the first activation must come all the same

  ASSERT_TRUE(WaitFor([&] { return !windows->Main().isVisible(); }, kRunDeadlineMs))
      << "the window did not close after the run; status: " << Status(0).toStdString();
  EXPECT_TRUE(searchShowedDevice);
  EXPECT_EQ(resultsAtReport, QStringList({"OK", "OK", "OK", "OK"}));
  EXPECT_TRUE(answerer.Saw(QStringLiteral("Do you want to start update device?")));
  EXPECT_TRUE(answerer.Saw(QStringLiteral("Write successful. Would you like to run application ?")));
  for (const ShownBox& box : answerer.Shown()) {
    EXPECT_NE(box.Icon, QMessageBox::Critical) << box.Text.toStdString();
    EXPECT_NE(box.Icon, QMessageBox::Warning) << box.Text.toStdString();
  }
  EXPECT_EQ(vendorAtReport, QStringLiteral("Quarnel Devices"));
  // What the question tells behind its text: three flash pages of 256 bytes, two EEPROM pages of 32.
  ASSERT_EQ(detailsAtReport.size(), 4) << detailsAtReport.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(detailsAtReport[0], QStringLiteral("File: ") + dir.filePath(QStringLiteral("board.hex")));
  EXPECT_EQ(detailsAtReport[1], QStringLiteral("Flash written: 3 pages, 768 bytes"));
  EXPECT_EQ(detailsAtReport[2], QStringLiteral("EEPROM written: 2 pages, 64 bytes"));
  EXPECT_TRUE(detailsAtReport[3].startsWith(QStringLiteral("Time taken: "))) << detailsAtReport[3].toStdString();
  EXPECT_TRUE(barsAtReport.contains(QStringLiteral(" / "))) << barsAtReport.toStdString();

  // The device holds what the file holds.
  const std::vector<uint8_t> flash = device->FlashMemory();
  const std::vector<uint8_t> eeprom = device->EepromMemory();
  ASSERT_GE(flash.size(), static_cast<size_t>(kFlashBytes));
  ASSERT_GE(eeprom.size(), static_cast<size_t>(kEepromBytes));
  for (int a = 0; a < kFlashBytes; ++a) ASSERT_EQ(flash[a], FlashByte(a)) << "flash at " << a;
  for (int a = 0; a < kEepromBytes; ++a) ASSERT_EQ(eeprom[a], EepromByte(a)) << "EEPROM at " << a;
  ExpectNoUnknownControls();
}

TEST_F(RealWindowsTest, CancelDuringTheCountdownDoesNotConnect) {
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  Ui::PortSearchForm& search = windows->PortSearch().Form();
  EveryTick pressCancel([&] {
    if (!windows->PortSearch().isVisible() || search.Button1->text() != QStringLiteral("OK")) return false;
    search.Button2->click();
    return true;
  });
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return pressCancel.Done() && !windows->PortSearch().isVisible(); }));
  // Let the main window's status timer run past a tick.
  ASSERT_TRUE(WaitFor([&] { return Status(0) == QStringLiteral("Disconnected"); }));
  bool settled = false;
  QTimer::singleShot(1500, [&] { settled = true; });
  ASSERT_TRUE(WaitFor([&] { return settled; }));
  EXPECT_EQ(windows->Main().Form().Button1->text(), QStringLiteral("Connect"));
  EXPECT_EQ(Status(0), QStringLiteral("Disconnected"));
  EXPECT_FALSE(windows->Main().Form().ButtonWrite->isEnabled());
  EXPECT_TRUE(answerer.Shown().empty());
  ExpectNoUnknownControls();
}

// A profile with a mistake: the window says so in a warning box before the
// port search opens, once, and the search then runs as the file reads.
class ProfileWithAMistakeTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  void SetUp() override {
    quarnel_gui_test::RealWindowsTest::SetUp();
    ASSERT_TRUE(quarnel_gui_test::WriteFile(dir.filePath(QStringLiteral("setup.ini")),
                                            QStringLiteral("[Device]\nDevice name=Demo board\n"
                                                           "[Supported devce]\nVendorId=4369\n")));
    windows = std::make_unique<QtWindows>(dir.filePath(QStringLiteral("setup.ini")));
  }
};

TEST_F(ProfileWithAMistakeTest, TheWarningBoxComesBeforeThePortSearch) {
  bool searchOpenAtTheBox = true;
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text.startsWith(QStringLiteral("The device profile")))
      searchOpenAtTheBox = windows->PortSearch().isVisible();
    return QMessageBox::Ok;
  });
  Ui::PortSearchForm& search = windows->PortSearch().Form();
  EveryTick pressCancel([&] {
    if (!windows->PortSearch().isVisible() || search.Button1->text() != QStringLiteral("OK")) return false;
    search.Button2->click();
    return true;
  });
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return pressCancel.Done() && !windows->PortSearch().isVisible(); }));
  ASSERT_EQ(answerer.Shown().size(), 1u);
  const ShownBox& box = answerer.Shown().front();
  EXPECT_EQ(box.Icon, QMessageBox::Warning);
  EXPECT_EQ(box.Text, QStringLiteral("The device profile %1 has problems:\n"
                                     "line 3: no section [Supported devce]; did you mean [Supported device]?\n"
                                     "Devices are compared as if those lines were not there.")
                          .arg(dir.filePath(QStringLiteral("setup.ini"))));
  EXPECT_FALSE(searchOpenAtTheBox);
  EXPECT_TRUE(pressCancel.Done()) << "the search found the device: the misspelt section holds no vendor";
}

TEST_F(RealWindowsTest, AboutShowsProductAndVersionEveryTime) {
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  Ui::AboutForm& about = windows->About().Form();
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    QString product, version;
    // Each activation must fill the labels again, not show what the last one left.
    about.Label2->clear();
    about.Label4->setText(QStringLiteral("Version"));
    EveryTick readAndClose([&] {
      if (!windows->About().isVisible() || about.Label4->text() == QStringLiteral("Version")) return false;
      product = about.Label2->text();
      version = about.Label4->text();
      about.Button1->click();
      return true;
    });
    // The menu item opens the window modally; the reader above closes it.
    QTimer::singleShot(0, windows->Main().Form().About1, &QAction::trigger);
    ASSERT_TRUE(WaitFor([&] { return readAndClose.Done() && !windows->About().isVisible(); }));
    EXPECT_EQ(product, QStringLiteral("Quarnel"));
    EXPECT_EQ(version, QStringLiteral("Version ") + QStringLiteral(QUARNEL_FILE_VERSION));
  }
  EXPECT_EQ(about.Label1->text(), QStringLiteral(QUARNEL_ABOUT_HOST));
  EXPECT_TRUE(answerer.Shown().empty()) << answerer.Shown().front().Text.toStdString();
  ExpectNoUnknownControls();
}

}  // namespace
