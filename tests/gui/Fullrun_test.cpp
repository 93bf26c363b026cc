// The real Qt windows against the simulated device the --simulator option
// starts: the operator's way through the port search, the write and verify
// run and its report, and the About window. Message boxes are answered by
// pressing their buttons, as the operator would.

#include <gtest/gtest.h>

#include "Qstringprint.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "Builtinsimulator.h"
#include "Messageboxanswerer.h"
#include "Qtmessagewindow.h"
#include "Qtwindows.h"
#include "Scopedports.h"
#include "Waitfor.h"
#include "ui_AboutForm.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

// The simulated board's memories as the image under test fills them.
constexpr int kFlashBytes = 600;     // three pages of 256, the last one partly
constexpr uint32_t kEepromBase = 0x00810000;
constexpr int kEepromBytes = 40;     // two pages of 32

uint8_t FlashByte(int address) { return static_cast<uint8_t>(address * 7 + 1); }
uint8_t EepromByte(int address) { return static_cast<uint8_t>(0xA0 + address); }

QString HexRecord(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  bytes.push_back(static_cast<uint8_t>(-sum));
  QString line = QStringLiteral(":");
  for (uint8_t b : bytes) line += QString::asprintf("%02X", b);
  return line + QLatin1Char('\n');
}

QString ImageHex() {
  QString hex;
  for (int a = 0; a < kFlashBytes; a += 16) {
    std::vector<uint8_t> data;
    for (int i = a; i < std::min(a + 16, kFlashBytes); ++i) data.push_back(FlashByte(i));
    hex += HexRecord(static_cast<uint16_t>(a), 0, data);
  }
  hex += HexRecord(0, 4, {static_cast<uint8_t>(kEepromBase >> 24), static_cast<uint8_t>(kEepromBase >> 16)});
  for (int a = 0; a < kEepromBytes; a += 16) {
    std::vector<uint8_t> data;
    for (int i = a; i < std::min(a + 16, kEepromBytes); ++i) data.push_back(EepromByte(i));
    hex += HexRecord(static_cast<uint16_t>(a), 0, data);
  }
  return hex + QStringLiteral(":00000001FF\n");
}

bool WriteFile(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// Runs `step` on every turn of the event loop, also inside modal windows,
// until it returns true.
class EveryTick : public QObject {
 public:
  explicit EveryTick(std::function<bool()> step) : FStep(std::move(step)) {
    connect(&FTimer, &QTimer::timeout, this, [this] {
      if (FStep()) FTimer.stop();
    });
    FTimer.start(10);
  }
  bool Done() const { return !FTimer.isActive(); }

 private:
  std::function<bool()> FStep;
  QTimer FTimer;
};

class RealWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("board.hex"));
    ASSERT_TRUE(WriteFile(image, ImageHex()));
    // The simulated board's vendor must match for the search to accept it.
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("setup.ini")),
                          QStringLiteral("[Device]\nDevice name=Demo board\n[Firmware]\nFile name=%1\n"
                                         "[Supported device]\nVendorId=%2\n")
                              .arg(image)
                              .arg(0x5154)));
    InstallQtMessageWindows();
    device = StartBuiltInSimulator(/*lineTiming=*/false);
    ASSERT_NE(device, nullptr) << "no pseudo-terminal for the simulated device";
    windows = std::make_unique<QtWindows>(dir.filePath(QStringLiteral("setup.ini")));
  }
  void TearDown() override {
    windows.reset();
    device.reset();
    UninstallQtMessageWindows();
  }

  QString Caption(const char* label) {
    return windows->Main().findChild<QLabel*>(QString::fromLatin1(label))->text();
  }
  QString Status(int panel) {
    return windows->Main().findChild<QLabel*>(QtFormView::StatusPanelName(panel))->text();
  }
  void ExpectNoUnknownControls() {
    for (QtFormView* view : {&windows->MainView(), &windows->PortSearchView(), &windows->AboutView()})
      EXPECT_TRUE(view->UnknownControls().isEmpty())
          << "the logic names controls the window lacks: "
          << QStringList(view->UnknownControls().values()).join(", ").toStdString();
  }

  QTemporaryDir dir;
  // The machine's own adapters stay out of the way; the simulated one is added.
  quarnel_test::ScopedPorts noMachineAdapters{{}};
  std::unique_ptr<TBuiltInSimulator> device;
  std::unique_ptr<QtWindows> windows;
};

constexpr int kRunDeadlineMs = 180000;  // a whole run, also under sanitizers on a busy machine

TEST_F(RealWindowsTest, FindsTheDeviceWritesAndVerifiesAndStartsTheApplication) {
  // The results as the window shows them when it reports; closing the window
  // afterwards resets them.
  QStringList resultsAtReport;
  QString vendorAtReport;
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text.startsWith(QStringLiteral("Write successful")) && resultsAtReport.isEmpty()) {
      for (const char* result : {"Label14", "Label15", "Label16", "Label17"}) resultsAtReport << Caption(result);
      vendorAtReport = Caption("Label1");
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
