// The station window's serial-number and log fields against simulated
// devices: a counter typed into the fields gives every board its own number
// (in the device's flash, on its tile), the fields come back at the next
// start without a log URL's password, and a bad field, or a number over the
// file's own data unless its box is checked, is refused in a box before any
// port is opened. Runs offscreen and on the real X displays, as
// the other station window tests do.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <set>

#include "Devicestation.h"
#include "Messageboxanswerer.h"
#include "Profilebridge.h"
#include "Qtmessagewindow.h"
#include "Scopedports.h"
#include "Stationbench.h"
#include "Stationmemory.h"
#include "Stationwindow.h"
#include "Waitfor.h"
#include "ui_StationForm.h"

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;
using quarnel_gui_test::WriteFile;

namespace {

constexpr uint32_t kNumberAddress = 0x10;  // in the file's one page

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StationSerialWindowTest : public quarnel_gui_test::StationBench {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartDevices(DemoBoards(2)));
    OpenWindow(TStationChoices());
    window->ShowSettings(true);
  }
  // Types a counter into the fields, as an operator would.
  void ChooseCounter(const QString& address, const QString& start) {
    Ui::StationForm& ui = window->Form();
    ui.ComboSerialSource->setCurrentIndex(1);
    ui.EditSerialAddress->setText(address);
    ui.SpinSerialBytes->setValue(4);
    ui.ComboSerialFormat->setCurrentIndex(0);
    ui.EditSerialCounter->setText(counter);
    ui.EditSerialStart->setText(start);
  }
  uint32_t NumberIn(size_t device, uint32_t at = kNumberAddress) {
    const std::vector<uint8_t> flash = devices->Device(device).Flash();
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | flash.at(at + static_cast<uint32_t>(i));
    return v;
  }
  QString TileDevice(size_t device) { return TileText(device, "TileDevice"); }

  QString counter = dir.filePath(QStringLiteral("serial.counter"));
};

TEST_F(StationSerialWindowTest, ACounterInTheFieldsGivesEveryBoardItsOwnNumberOnItsTile) {
  Ui::StationForm& ui = window->Form();
  ChooseCounter(QStringLiteral("0x10"), QStringLiteral("500"));
  // The name alone makes it an SQLite file.
  ui.EditLog->setText(dir.filePath(QStringLiteral("units.sqlite")));
  EXPECT_EQ(ui.LabelLogKind->text(), QStringLiteral("an SQLite file"));
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(window->Logic().Running()) << ui.LabelStatus->text().toStdString();
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); })) << Figures().toStdString();
  EXPECT_EQ(Figures(), QStringLiteral("2 2 0"));
  const std::set<uint32_t> numbers{NumberIn(0), NumberIn(1)};
  EXPECT_EQ(numbers, (std::set<uint32_t>{500, 501})) << "each device holds its own number";
  for (size_t d = 0; d < 2; ++d)
    EXPECT_TRUE(TileDevice(d).contains(QStringLiteral("number %1").arg(NumberIn(d)))) << TileDevice(d).toStdString();
  EXPECT_TRUE(ReadFile(counter).startsWith("next 502\n")) << ReadFile(counter).toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("units.sqlite")))) << "the log of the kind chosen";
}

TEST_F(StationSerialWindowTest, TheFieldsComeBackAtTheNextStartWithoutALogPassword) {
  Ui::StationForm& ui = window->Form();
  ui.ComboSerialSource->setCurrentIndex(2);
  ui.EditSerialAddress->setText(QStringLiteral("0x8000"));
  ui.SpinSerialBytes->setValue(8);
  ui.ComboSerialFormat->setCurrentIndex(2);
  ui.EditSerialList->setText(QStringLiteral("/srv/line3/numbers.txt"));
  ui.CheckSerialOverData->setChecked(true);
  ui.EditLog->setText(QStringLiteral("postgresql://line3:s3cret@db.example:5433/units"));
  window->close();
  OpenWindow(RecallStationChoices(TStationChoices()));
  window->ShowSettings(true);
  Ui::StationForm& again = window->Form();
  EXPECT_EQ(again.ComboSerialSource->currentIndex(), 2);
  EXPECT_EQ(again.EditSerialAddress->text(), QStringLiteral("0x8000"));
  EXPECT_EQ(again.SpinSerialBytes->value(), 8);
  EXPECT_EQ(again.ComboSerialFormat->currentIndex(), 2);
  EXPECT_EQ(again.EditSerialList->text(), QStringLiteral("/srv/line3/numbers.txt"));
  EXPECT_TRUE(again.CheckSerialOverData->isChecked());
  EXPECT_EQ(again.LabelLogKind->text(), QStringLiteral("a PostgreSQL database"));
  EXPECT_EQ(again.EditLog->text(), QStringLiteral("postgresql://line3@db.example:5433/units"));
  // Only the chosen source's fields are in view.
  EXPECT_TRUE(again.EditSerialList->isVisible());
  EXPECT_FALSE(again.EditSerialCounter->isVisible());
  EXPECT_FALSE(again.EditSerialStart->isVisible());
  again.ComboSerialSource->setCurrentIndex(0);
  EXPECT_FALSE(again.EditSerialList->isVisible());
  EXPECT_FALSE(again.ButtonSerialFile->isVisible());
  EXPECT_FALSE(again.EditSerialAddress->isEnabled());
  EXPECT_FALSE(again.CheckSerialOverData->isEnabled());
  again.ComboSerialSource->setCurrentIndex(1);
  EXPECT_TRUE(again.EditSerialCounter->isVisible());
  EXPECT_TRUE(again.EditSerialStart->isVisible());
  EXPECT_TRUE(again.EditSerialAddress->isEnabled());
}

// A bad field is refused in a box that names the field as the window
// calls it, never a command-line option, before any port is opened.
TEST_F(StationSerialWindowTest, ABadFieldIsRefusedInABoxThatNamesItBeforeAnyPortIsOpened) {
  struct BadField {
    const char* Name;
    std::function<void(Ui::StationForm&)> Fill;
    QString Refusal;
  };
  const BadField cases[] = {
      {"address", [this](Ui::StationForm&) { ChooseCounter(QStringLiteral("0x10zz"), QStringLiteral("500")); },
       QStringLiteral("Number per board: the address \"0x10zz\" is no 32-bit number")},
      {"start", [this](Ui::StationForm&) { ChooseCounter(QStringLiteral("0x10"), QStringLiteral("five")); },
       QStringLiteral("Start: \"five\" is no number (decimal or 0x hex)")},
      {"no counter file",
       [this](Ui::StationForm& ui) {
         ChooseCounter(QStringLiteral("0x10"), QStringLiteral("500"));
         ui.EditSerialCounter->clear();
       },
       QStringLiteral("File: choose the counter file")},
      {"start too large",
       [this](Ui::StationForm& ui) {
         ChooseCounter(QStringLiteral("0x10"), QStringLiteral("5000000000"));
         ui.SpinSerialBytes->setValue(2);
       },
       QStringLiteral("Number per board: the number 5000000000 from Start does not fit in 2 bytes")},
      {"skip without a log", [](Ui::StationForm& ui) { ui.CheckSkipPassed->setChecked(true); },
       QStringLiteral("Skip boards already written: it needs a log file to look the boards up in")},
      {"a URL of no database", [](Ui::StationForm& ui) { ui.EditLog->setText(QStringLiteral("http://db/units")); },
       QStringLiteral("Log file: http://db/units is a URL, but only a postgresql:// URL names a database")},
  };
  for (const BadField& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenWindow(TStationChoices());
    window->ShowSettings(true);
    Ui::StationForm& ui = window->Form();
    MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
    c.Fill(ui);
    QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !answerer.Shown().empty(); }));
    EXPECT_EQ(answerer.Shown().front().Icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.Shown().front().Text, c.Refusal);
    EXPECT_FALSE(window->Logic().Running());
    EXPECT_TRUE(ui.ButtonStart->isEnabled());
    EXPECT_FALSE(QFile::exists(counter));
    EXPECT_EQ(devices->Device(0).Counters().FramesIn, 0u);
  }
}

TEST_F(StationSerialWindowTest, ANumberOverTheFilesDataIsRefusedUnlessItsBoxIsChecked) {
  Ui::StationForm& ui = window->Form();
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  // 0x0c-0x0f are the last bytes of the file's one record.
  constexpr uint32_t kOverData = 0x0c;
  ChooseCounter(QStringLiteral("0x0c"), QStringLiteral("500"));
  ASSERT_FALSE(ui.CheckSerialOverData->isChecked());
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !answerer.Shown().empty(); }));
  EXPECT_EQ(answerer.Shown().front().Icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.Shown().front().Text.startsWith(
      QStringLiteral("Number per board: the number's bytes at 0xc-0xf would be written over the firmware file's own "
                     "data")))
      << answerer.Shown().front().Text.toStdString();
  EXPECT_TRUE(answerer.Shown().front().Text.endsWith(QStringLiteral("or check \"Also over the file's data\"")))
      << answerer.Shown().front().Text.toStdString();
  EXPECT_FALSE(window->Logic().Running());
  EXPECT_EQ(devices->Device(0).Counters().FramesIn, 0u);
  EXPECT_TRUE(ReadFile(counter).startsWith("next 500\n")) << "no number was spent";
  // Asked for, the number goes over the file's bytes.
  ui.CheckSerialOverData->setChecked(true);
  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(window->Logic().Running()) << ui.LabelStatus->text().toStdString();
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); })) << Figures().toStdString();
  EXPECT_EQ(Figures(), QStringLiteral("2 2 0"));
  EXPECT_EQ((std::set<uint32_t>{NumberIn(0, kOverData), NumberIn(1, kOverData)}), (std::set<uint32_t>{500, 501}));
}

}  // namespace
