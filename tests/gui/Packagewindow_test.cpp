// The main window with a signed release package for its firmware: a
// package named at start is checked before it counts as chosen, its
// version and signer stand in the title and in the success question's
// details, and one that fails a check (signature, digest, container,
// product) is refused with a box that says which, and writes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <vector>

#include "Messageboxanswerer.h"
#include "Qstringprint.h"
#include "Realwindows.h"
#include "Recentfiles.h"
#include "Releasekit.h"
#include "Waitfor.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::EveryTick;
using quarnel_gui_test::FlashByte;
using quarnel_gui_test::ImageHex;
using quarnel_gui_test::kFlashBytes;
using quarnel_gui_test::kRunDeadlineMs;
using quarnel_gui_test::kSimulatedVendorId;
using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::PackageFault;
using quarnel_gui_test::ReleaseKit;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

const QString kDash = QStringLiteral(" \u2014 ");

// Drags the file over the window and drops it: whether the window takes it.
bool Drop(QWidget& window, const QString& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const QPoint centre = window.rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(&window, &drop);
  return enter.isAccepted() && drop.isAccepted();
}

class PackageWindowTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  void SetUp() override {
    quarnel_gui_test::RealWindowsTest::SetUp();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel"))
        .clear();
    kit = std::make_unique<ReleaseKit>(dir.filePath(QStringLiteral("keys")));
    ASSERT_TRUE(kit->Error().isEmpty()) << kit->Error().toStdString();
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
  }
  void TearDown() override {
    quarnel_gui_test::RealWindowsTest::TearDown();
    kit.reset();
  }
  QString Package(uint16_t vendorId = kSimulatedVendorId, PackageFault fault = PackageFault::None) {
    const QString path = dir.filePath(QStringLiteral("release.qpkg"));
    const QString error =
        kit->MakePackage(path, QStringLiteral("board.hex"), ImageHex().toLatin1(), vendorId, "1.2.0", fault);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
  }
  QString Release() const { return QStringLiteral("version 1.2.0, signer ") + kit->Fingerprint().left(16); }
  // Presses OK in the search as soon as it shows a device.
  std::unique_ptr<EveryTick> PressOkInTheSearch() {
    return std::make_unique<EveryTick>([this] {
      Ui::PortSearchForm& search = windows->PortSearch().Form();
      if (!windows->PortSearch().isVisible() || search.Button1->text() != QStringLiteral("OK")) return false;
      search.Button1->click();
      return true;
    });
  }
  bool FlashErased() {
    const std::vector<uint8_t> flash = device->FlashMemory();
    for (int a = 0; a < kFlashBytes; ++a)
      if (flash[static_cast<size_t>(a)] != 0xFF) return false;
    return true;
  }

  std::unique_ptr<ReleaseKit> kit;
};

TEST_F(PackageWindowTest, ASignedPackageIsWrittenWithItsVersionAndSignerInTheTitleAndTheQuestion) {
  const QString package = Package();
  QString error;
  ASSERT_TRUE(windows->StartWithFile(package, &error)) << error.toStdString();
  EXPECT_EQ(windows->Forms().MainForm->ChosenFileName(), package);
  EXPECT_EQ(windows->Main().windowTitle(),
            QStringLiteral("release.qpkg (%1)").arg(Release()) + kDash + QStringLiteral("Quarnel"));
  EXPECT_EQ(RecentFiles().Files(), QStringList{package}) << "the package is what Open Recent offers again";

  QStringList details;
  MessageBoxAnswerer answerer([&](const ShownBox& box) {
    if (box.Text.startsWith(QStringLiteral("Write successful"))) details = box.Details.split(QLatin1Char('\n'));
    return box.Buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
  });
  const auto pressOk = PressOkInTheSearch();
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return !windows->Main().isVisible(); }, kRunDeadlineMs))
      << "the window did not close after the run; status: " << Status(0).toStdString();
  EXPECT_TRUE(answerer.Saw(QStringLiteral("Do you want to start update device?")));
  ASSERT_GE(details.size(), 2) << details.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(details[0], QStringLiteral("File: ") + package);
  EXPECT_EQ(details[1], QStringLiteral("Release: ") + Release());
  const std::vector<uint8_t> flash = device->FlashMemory();
  for (int a = 0; a < kFlashBytes; ++a) ASSERT_EQ(flash[a], FlashByte(a)) << "flash at " << a;
}

struct RefusedRow {
  const char* Name;
  PackageFault Fault;
  const char* Check;  // as the box names it
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.Name; }

class RefusedPackageTest : public PackageWindowTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedPackageTest, IsRefusedWithABoxThatNamesTheCheckAndNothingIsChosen) {
  const QString package = Package(kSimulatedVendorId, GetParam().Fault);
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  QString error;
  EXPECT_FALSE(windows->StartWithFile(package, &error));
  ASSERT_TRUE(WaitFor([&] { return !answerer.Shown().empty(); }));
  const ShownBox& box = answerer.Shown().front();
  EXPECT_EQ(box.Icon, QMessageBox::Warning);
  EXPECT_TRUE(box.Text.contains(QStringLiteral("is refused: the check of %1 failed").arg(GetParam().Check)))
      << box.Text.toStdString();
  EXPECT_TRUE(box.Details.startsWith(QStringLiteral("Package: %1\n").arg(package))) << box.Details.toStdString();
  EXPECT_EQ(windows->Forms().MainForm->ChosenFileName(), QString());
  // The status timer may have put the state in the title by now; no file stands there.
  EXPECT_FALSE(windows->Main().windowTitle().contains(QStringLiteral("release.qpkg")))
      << windows->Main().windowTitle().toStdString();
  EXPECT_TRUE(RecentFiles().Files().isEmpty());
}

const RefusedRow kRefused[] = {
    {"UntrustedSigner", PackageFault::Untrusted, "the signature"},
    {"ChangedFirmware", PackageFault::FirmwareByte, "the firmware's digest"},
    {"TruncatedZip", PackageFault::Truncated, "the container (zip)"},
};

INSTANTIATE_TEST_SUITE_P(Packages, RefusedPackageTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PackageWindowTest, APackageForAnotherProductIsRefusedAtTheIdentification) {
  const QString package = Package(0x1234);
  QString error;
  ASSERT_TRUE(windows->StartWithFile(package, &error)) << error.toStdString();
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  // The search is modal: it is cancelled from inside its loop once it has told of the board.
  EveryTick cancel([&] {
    if (answerer.Shown().empty() || QApplication::activeModalWidget() != &windows->PortSearch()) return false;
    windows->PortSearch().Form().Button2->click();
    return true;
  });
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return cancel.Done() && !windows->PortSearch().isVisible(); }));
  ASSERT_FALSE(answerer.Shown().empty());
  const ShownBox& box = answerer.Shown().front();
  EXPECT_TRUE(box.Details.contains(QStringLiteral("VendorId (register 4112): release package 0x1234 (mask 0xFFFF), "
                                                  "device 0x5154")))
      << box.Details.toStdString();
  EXPECT_NE(windows->Main().Form().Button1->text(), QStringLiteral("Disconnect")) << "another product was accepted";
  EXPECT_TRUE(FlashErased()) << "something was written for another product";
}

TEST_F(PackageWindowTest, APackageDroppedOnAConnectedBoardOfAnotherProductIsRefused) {
  // Connected with the profile's plain file; the operator declines the question.
  MessageBoxAnswerer answerer([](const ShownBox& box) {
    return box.Buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
  });
  const auto pressOk = PressOkInTheSearch();
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return answerer.Saw(QStringLiteral("Do you want to start update device?")); }));
  const QString plain = windows->Forms().MainForm->ChosenFileName();
  const QString package = Package(0x1234);
  EXPECT_TRUE(Drop(windows->Main(), package));
  ASSERT_TRUE(WaitFor([&] { return answerer.Shown().size() >= 2; }));
  const ShownBox& box = answerer.Shown().back();
  EXPECT_TRUE(box.Text.contains(QStringLiteral("is refused: the check of the product failed"))) << box.Text.toStdString();
  EXPECT_TRUE(box.Details.contains(QStringLiteral("release package 0x1234 (mask 0xFFFF), device 0x5154")))
      << box.Details.toStdString();
  EXPECT_EQ(windows->Forms().MainForm->ChosenFileName(), plain) << "the file chosen before stays";

  // A package for this product, dropped the same way, is chosen.
  const QString good = Package();
  EXPECT_TRUE(Drop(windows->Main(), good));
  EXPECT_EQ(windows->Forms().MainForm->ChosenFileName(), good);
  EXPECT_TRUE(windows->Main().windowTitle().startsWith(QStringLiteral("release.qpkg (%1)").arg(Release())))
      << windows->Main().windowTitle().toStdString();
  EXPECT_TRUE(FlashErased());
  windows->Main().close();
}

}  // namespace
