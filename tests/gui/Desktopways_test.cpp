// The main window the way a desktop user meets it: a file named at start,
// dropped or chosen again from Open Recent, the keyboard, the names a screen
// reader gives, and the title and Write at a disconnect.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "Messageboxanswerer.h"
#include "Profilebridge.h"
#include "Qstringprint.h"
#include "Realwindows.h"
#include "Recentfiles.h"
#include "Waitfor.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::EveryTick;
using quarnel_gui_test::ImageHex;
using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;
using quarnel_gui_test::WriteFile;

const QString kDash = QStringLiteral(" \u2014 ");

class DesktopWaysTest : public quarnel_gui_test::RealWindowsTest {
 protected:
  void SetUp() override {
    quarnel_gui_test::RealWindowsTest::SetUp();
    // Each test starts as on a fresh account: nothing remembered.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel"))
        .clear();
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
  }
  Ui::MainForm& Ui() { return windows->Main().Form(); }
  // A file in the test's folder; `text` empty writes a HEX image.
  QString MakeFile(const QString& name, const QString& text = QString()) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(WriteFile(path, text.isEmpty() ? ImageHex() : text));
    return path;
  }
  // The file panel's whole path (its text is elided to the panel's width).
  QString FilePanel() { return windows->Main().findChild<QLabel*>(QtFormView::StatusPanelName(1))->toolTip(); }
  QStringList RecentItems() {
    QStringList texts;
    for (QAction* item : Ui().OpenRecent1->actions())
      if (item->objectName().startsWith(QStringLiteral("Recent"))) texts << item->text();
    return texts;
  }
};

// ---------------------------------------------------------------- quarnel FILE

TEST_F(DesktopWaysTest, TheFileNamedAtStartIsChosenInPlaceOfTheProfiles) {
  const QString file = MakeFile(QStringLiteral("other/firmware.hex"));
  QString error;
  ASSERT_TRUE(windows->StartWithFile(file, &error)) << error.toStdString();
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), file);
  EXPECT_EQ(FilePanel(), file);
  EXPECT_EQ(ProfileFirmwareFile(), file) << "the profile's own file would be offered at acceptance";
  EXPECT_EQ(windows->Main().windowTitle(), QStringLiteral("firmware.hex") + kDash + QStringLiteral("Quarnel"));
  // The first tick adds the state.
  ASSERT_TRUE(WaitFor([&] { return Status(0) == QStringLiteral("Disconnected"); }));
  EXPECT_EQ(windows->Main().windowTitle(), QStringLiteral("firmware.hex") + kDash + QStringLiteral("Disconnected") +
                                               kDash + QStringLiteral("Quarnel"));
  EXPECT_EQ(RecentFiles().Files(), QStringList{file});
}

struct UnusableStartRow {
  const char* Name;
  const char* Path;  // in the test's folder
  const char* Reason;
};

void PrintTo(const UnusableStartRow& row, std::ostream* os) { *os << row.Name; }

class UnusableStartFileTest : public DesktopWaysTest, public ::testing::WithParamInterface<UnusableStartRow> {};

TEST_P(UnusableStartFileTest, IsRefusedWithItsReasonAndChangesNothing) {
  const UnusableStartRow& row = GetParam();
  QDir(dir.path()).mkdir(QStringLiteral("a-folder.hex"));
  const QString profileFile = ProfileFirmwareFile();
  const QString path = dir.filePath(QString::fromLatin1(row.Path));
  QString error;
  EXPECT_FALSE(windows->StartWithFile(path, &error));
  EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
  EXPECT_TRUE(error.contains(QString::fromLatin1(row.Reason))) << error.toStdString();
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), QString());
  EXPECT_EQ(FilePanel(), QString());
  EXPECT_EQ(ProfileFirmwareFile(), profileFile);
  EXPECT_TRUE(RecentFiles().Files().isEmpty());
}

const UnusableStartRow kUnusableStarts[] = {
    {"Missing", "missing.hex", "no such file"},
    {"Folder", "a-folder.hex", "not a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Files, UnusableStartFileTest, ::testing::ValuesIn(kUnusableStarts),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesktopWaysTest, AnUnusableStartFileIsSaidBeforeTheSearchOpens) {
  const QString missing = dir.filePath(QStringLiteral("missing.hex"));
  ASSERT_FALSE(windows->StartWithFile(missing, nullptr));
  bool searchUnderTheBox = false;
  MessageBoxAnswerer answerer([&](const ShownBox&) {
    searchUnderTheBox = searchUnderTheBox || windows->PortSearch().isVisible();
    return QMessageBox::Ok;
  });
  EveryTick cancel([&] {
    if (!windows->PortSearch().isVisible() || QApplication::activeModalWidget() != &windows->PortSearch()) return false;
    windows->PortSearch().Form().Button2->click();
    return true;
  });
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return cancel.Done() && !windows->PortSearch().isVisible(); }));
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown().front().Icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.Shown().front().Text.contains(missing + QStringLiteral(": there is no such file")))
      << answerer.Shown().front().Text.toStdString();
  EXPECT_FALSE(searchUnderTheBox) << "the search opened under the warning";
  windows->Main().close();
}

// ---------------------------------------------------------------- drop

struct DropRow {
  const char* Name;
  QStringList Files;    // made in the test's folder; "folder/" makes a folder
  const char* Content;  // null: a HEX image
  bool Chosen;
};

void PrintTo(const DropRow& row, std::ostream* os) { *os << row.Name; }

class DropTest : public DesktopWaysTest, public ::testing::WithParamInterface<DropRow> {};

// Drags the files over the window and drops them: whether the window takes them.
bool Drop(QWidget& window, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint centre = window.rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(&window, &drop);
  EXPECT_EQ(enter.isAccepted(), drop.isAccepted()) << "the drag promised what the drop did not keep";
  return drop.isAccepted();
}

TEST_P(DropTest, ChoosesOneHexFileAsOpenDoes) {
  const DropRow& row = GetParam();
  QList<QUrl> urls;
  for (const QString& name : row.Files) {
    if (name.endsWith(QLatin1Char('/'))) {
      QDir(dir.path()).mkpath(name);
      urls << QUrl::fromLocalFile(dir.filePath(name.chopped(1)));
    } else if (name.startsWith(QStringLiteral("http"))) {
      urls << QUrl(name);
    } else {
      urls << QUrl::fromLocalFile(MakeFile(name, row.Content ? QString::fromLatin1(row.Content) : QString()));
    }
  }
  EXPECT_EQ(Drop(windows->Main(), urls), row.Chosen);
  const QString chosen = row.Chosen ? QFileInfo(urls.front().toLocalFile()).absoluteFilePath() : QString();
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), chosen);
  EXPECT_EQ(FilePanel(), chosen);
}

const DropRow kDrops[] = {
    {"HexFile", {"board.hex"}, nullptr, true},
    {"IhxInCapitals", {"BOARD.IHX"}, nullptr, true},
    {"HexByItsColon", {"board.txt"}, nullptr, true},
    {"TextFile", {"notes.txt"}, "not a firmware image\n", false},
    {"TwoFiles", {"a.hex", "b.hex"}, nullptr, false},
    {"Folder", {"images.hex/"}, nullptr, false},
    {"RemoteAddress", {"https://example.org/board.hex"}, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Drops, DropTest, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesktopWaysTest, NoFileIsTakenWhileTheFileMenuIsDisabled) {
  // A run disables the File menu: no way in may change the file under it.
  windows->MainView().SetEnabled(TControl::File1, false);
  EXPECT_FALSE(Drop(windows->Main(), {QUrl::fromLocalFile(MakeFile(QStringLiteral("board.hex")))}));
  windows->Forms().MainForm->ChooseHexFile(MakeFile(QStringLiteral("recent.hex")));
  windows->Forms().MainForm->SetHexFileName(QString());
  Ui().OpenRecent1->actions().front()->trigger();
  int dialogs = 0;
  EveryTick countDialogs([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QFileDialog*>(w) && w->isVisible()) {
        ++dialogs;
        static_cast<QFileDialog*>(w)->reject();
      }
    return false;
  });
  Ui().Open1->trigger();  // as Ctrl+O does
  // The loop turns: a dialog would be open by now.
  bool turned = false;
  QTimer::singleShot(200, [&] { turned = true; });
  ASSERT_TRUE(WaitFor([&] { return turned; }));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), QString());
}

// ---------------------------------------------------------------- Open Recent

TEST_F(DesktopWaysTest, OpenRecentKeepsTheFiveLatestNewestFirstAcrossStarts) {
  EXPECT_FALSE(Ui().OpenRecent1->menuAction()->isEnabled()) << "nothing to offer on a fresh account";
  QStringList files;
  for (int i = 1; i <= 7; ++i) files << MakeFile(QStringLiteral("f%1/image%1.hex").arg(i));
  for (const QString& f : files) windows->Forms().MainForm->ChooseHexFile(f);
  windows->Forms().MainForm->ChooseHexFile(files[3]);  // chosen again: first, once

  const QStringList expected = {files[3], files[6], files[5], files[4], files[2]};
  EXPECT_EQ(RecentFiles().Files(), expected);
  EXPECT_EQ(RecentFiles().LastFolder(), QFileInfo(files[3]).absolutePath());
  ASSERT_EQ(RecentItems().size(), 5);
  EXPECT_EQ(RecentItems().front(),
            QStringLiteral("&1 image4.hex [%1]").arg(QDir::toNativeSeparators(QFileInfo(files[3]).absolutePath())));
  EXPECT_TRUE(RecentItems()[1].startsWith(QStringLiteral("&2 image7.hex ")));
  // In the user's configuration folder, which the tests point elsewhere.
  EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/quarnel/quarnel.conf")));

  // The next start offers the same, and an item chooses its file.
  windows.reset();
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  ASSERT_EQ(RecentItems().size(), 5);
  Ui().OpenRecent1->actions()[2]->trigger();
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), files[5]);
  EXPECT_EQ(RecentFiles().Files().front(), files[5]);
}

TEST_F(DesktopWaysTest, ARecentFileThatIsGoneIsSaidAndTakenOffTheList) {
  const QString kept = MakeFile(QStringLiteral("kept.hex"));
  const QString gone = MakeFile(QStringLiteral("gone.hex"));
  windows->Forms().MainForm->ChooseHexFile(kept);
  windows->Forms().MainForm->ChooseHexFile(gone);
  windows->Forms().MainForm->SetHexFileName(kept);
  ASSERT_TRUE(QFile::remove(gone));
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  Ui().OpenRecent1->actions().front()->trigger();
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown().front().Icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.Shown().front().Text.contains(gone)) << answerer.Shown().front().Text.toStdString();
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), kept) << "the file in use stays chosen";
  EXPECT_EQ(RecentFiles().Files(), QStringList{kept});
  EXPECT_EQ(RecentItems().size(), 1);

  Ui().OpenRecent1->findChild<QAction*>(QStringLiteral("ClearRecent1"))->trigger();
  EXPECT_TRUE(RecentFiles().Files().isEmpty());
  EXPECT_FALSE(Ui().OpenRecent1->menuAction()->isEnabled());
}

TEST_F(DesktopWaysTest, OpenStartsInTheLastFolderChosenFrom) {
  const QString file = MakeFile(QStringLiteral("deep/er/board.hex"));
  windows->Forms().MainForm->ChooseHexFile(file);
  QString shownFolder;
  EveryTick look([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
        return true;
      }
    return false;
  });
  Ui().Open1->trigger();
  ASSERT_TRUE(WaitFor([&] { return look.Done(); }));
  EXPECT_EQ(shownFolder, QFileInfo(file).absolutePath());
  EXPECT_EQ(windows->Forms().MainForm->HexFileName(), file) << "a cancelled dialog keeps the file";
}

// ---------------------------------------------------------------- keyboard and names

struct ShortcutRow {
  const char* Action;
  const char* Text;
  const char* Keys;
};

void PrintTo(const ShortcutRow& row, std::ostream* os) { *os << row.Action; }

class ShortcutTest : public DesktopWaysTest, public ::testing::WithParamInterface<ShortcutRow> {};

TEST_P(ShortcutTest, EveryItemHasItsMnemonicAndKeys) {
  auto* action = windows->Main().findChild<QAction*>(QString::fromLatin1(GetParam().Action));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QString::fromLatin1(GetParam().Text));
  EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(GetParam().Keys)));
  EXPECT_TRUE(action->isEnabled());
}

const ShortcutRow kShortcuts[] = {
    {"Open1", "&Open...", "Ctrl+O"},
    {"Quit1", "&Quit", "Ctrl+Q"},
    {"About1", "&About...", "F1"},
};

INSTANTIATE_TEST_SUITE_P(Items, ShortcutTest, ::testing::ValuesIn(kShortcuts),
                         [](const auto& info) { return std::string(info.param.Action); });

TEST_F(DesktopWaysTest, QuitClosesTheWindowAsItsCloseBoxDoes) {
  windows->Main().show();
  ASSERT_TRUE(WaitFor([&] { return windows->Main().isVisible(); }));
  // The first activation opens the search; the operator cancels it.
  EveryTick cancel([&] {
    if (!windows->PortSearch().isVisible()) return false;
    windows->PortSearch().Form().Button2->click();
    return true;
  });
  ASSERT_TRUE(WaitFor([&] { return cancel.Done() && !windows->PortSearch().isVisible(); }));
  Ui().Quit1->trigger();
  EXPECT_FALSE(windows->Main().isVisible());
  EXPECT_FALSE(windows->Forms().MainForm->StatusTimer()->isActive()) << "closing ran as with the close box";
}

TEST_F(DesktopWaysTest, TabGoesFromConnectToWriteAndBack) {
  Ui().ButtonWrite->setEnabled(true);
  // The widgets Tab stops at, in order, from Connect on.
  QList<QWidget*> stops;
  QWidget* w = Ui().Button1;
  do {
    if (w->isVisibleTo(&windows->Main()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops << w;
    w = w->nextInFocusChain();
  } while (w != Ui().Button1 && stops.size() < 50);
  ASSERT_GE(stops.size(), 2);
  EXPECT_EQ(stops[0], Ui().Button1);
  EXPECT_EQ(stops[1], Ui().ButtonWrite);
  EXPECT_EQ(stops.size(), 2) << "Tab stops at nothing the operator does not see";
}

struct AccessibleRow {
  const char* Control;
  const char* Name;
};

void PrintTo(const AccessibleRow& row, std::ostream* os) { *os << row.Control; }

class AccessibleNameTest : public DesktopWaysTest, public ::testing::WithParamInterface<AccessibleRow> {};

TEST_P(AccessibleNameTest, AScreenReaderNamesTheControl) {
  auto* widget = windows->Main().findChild<QWidget*>(QString::fromLatin1(GetParam().Control));
  ASSERT_NE(widget, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(GetParam().Name));
}

const AccessibleRow kAccessibleNames[] = {
    {"ProgressBar1", "Flash write progress"},
    {"ProgressBar2", "Eeprom write progress"},
    {"ProgressBar3", "Flash verify progress"},
    {"ProgressBar4", "Eeprom verify progress"},
    {"ResultFlashWrite", "Flash write result"},
    {"ResultEepromWrite", "Eeprom write result"},
    {"ResultFlashVerify", "Flash verify result"},
    {"ResultEepromVerify", "Eeprom verify result"},
    {"Label1", "Vendor name"},
    {"Label7", "Application"},
    {"StatusPanel0", "Connection state"},
    {"StatusPanel1", "Firmware file"},
};

INSTANTIATE_TEST_SUITE_P(Controls, AccessibleNameTest, ::testing::ValuesIn(kAccessibleNames),
                         [](const auto& info) { return std::string(info.param.Control); });

// ---------------------------------------------------------------- title and disconnect

struct TitleRow {
  const char* Name;
  const char* File;
  const char* State;
  const char* Title;
};

void PrintTo(const TitleRow& row, std::ostream* os) { *os << row.Name; }

class TitleTest : public ::testing::TestWithParam<TitleRow> {};

TEST_P(TitleTest, NamesFileStateAndApplication) {
  MainWindow window;
  window.ShowTitle(QString::fromUtf8(GetParam().File), QString::fromUtf8(GetParam().State));
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8(GetParam().Title));
}

const TitleRow kTitles[] = {
    {"Nothing", "", "", "Quarnel"},
    {"StateOnly", "", "Connecting...", "Connecting... \u2014 Quarnel"},
    {"FileAndState", "/home/op/fw/firmware.hex", "Connected", "firmware.hex \u2014 Connected \u2014 Quarnel"},
    {"FileOnly", "rel/board.ihx", "", "board.ihx \u2014 Quarnel"},
};

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesktopWaysTest, ADisconnectTakesWriteAwayAtOnceAndTheTitleFollows) {
  // The profile's file is offered at acceptance; the operator declines the
  // update, then disconnects.
  MessageBoxAnswerer answerer([](const ShownBox& box) {
    if (box.Text.startsWith(QStringLiteral("Do you want to start update"))) return QMessageBox::No;
    return box.Buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
  });
  EveryTick pressOk([&] {
    Ui::PortSearchForm& search = windows->PortSearch().Form();
    if (!windows->PortSearch().isVisible() || search.Button1->text() != QStringLiteral("OK")) return false;
    search.Button1->click();
    return true;
  });
  windows->Show();
  ASSERT_TRUE(WaitFor([&] { return Status(0) == QStringLiteral("Connected") && Ui().ButtonWrite->isEnabled(); },
                      quarnel_gui_test::kRunDeadlineMs));
  ASSERT_TRUE(WaitFor([&] { return answerer.Saw(QStringLiteral("Do you want to start update device?")); }));
  EXPECT_EQ(windows->Main().windowTitle(),
            QStringLiteral("board.hex") + kDash + QStringLiteral("Connected") + kDash + QStringLiteral("Quarnel"));

  Ui().Button1->click();  // "Disconnect", and Yes to the question
  EXPECT_TRUE(answerer.Saw(QStringLiteral("Process in progress. Do you really want to close connection?")));
  EXPECT_EQ(Ui().Button1->text(), QStringLiteral("Connect"));
  EXPECT_FALSE(Ui().ButtonWrite->isEnabled()) << "Write with no device connected";
  EXPECT_EQ(Status(0), QStringLiteral("Abort by user"));
  EXPECT_EQ(windows->Main().windowTitle(),
            QStringLiteral("board.hex") + kDash + QStringLiteral("Abort by user") + kDash + QStringLiteral("Quarnel"));
  ASSERT_TRUE(WaitFor([&] { return Status(0) == QStringLiteral("Disconnected"); }));
  EXPECT_FALSE(Ui().ButtonWrite->isEnabled());
  windows->Main().close();
}

}  // namespace
