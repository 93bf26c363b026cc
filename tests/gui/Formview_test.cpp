// The Qt view of a window: the logic's control names reach the widgets of the
// .ui file; message boxes are modal, answer with the button pressed and keep
// the event loop running; file dialog filters; activation on show.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "Activationwatcher.h"
#include "Dialogfilter.h"
#include "Mainwindow.h"
#include "Messageboxanswerer.h"
#include "Qstringprint.h"
#include "Qtformview.h"
#include "Waitfor.h"

namespace {

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

class FormViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(WaitFor([this] { return window.isVisible(); }));
  }
  template <typename T>
  T* Control(const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
  }

  MainWindow window;
  QtFormView view{&window};
};

TEST_F(FormViewTest, CaptionsReachEveryKindOfControl) {
  view.SetCaption(TControl::Button1, "Disconnect");
  view.SetCaption(TControl::ResultFlashWrite, "OK");
  view.SetCaption(TControl::File1, "Datei");
  view.SetCaption(TControl::LabPage, "12");  // hidden controls take captions too
  EXPECT_EQ(Control<QPushButton>("Button1")->text(), "Disconnect");
  EXPECT_EQ(Control<QLabel>("ResultFlashWrite")->text(), "OK");
  EXPECT_EQ(Control<QMenu>("File1")->title(), "Datei");
  EXPECT_EQ(Control<QLabel>("LabPage")->text(), "12");
  EXPECT_FALSE(Control<QLabel>("LabPage")->isVisible());
  EXPECT_TRUE(view.UnknownControls().isEmpty());
}

TEST_F(FormViewTest, EnabledFlagsIncludeTheFileMenu) {
  view.SetEnabled(TControl::ButtonWrite, true);
  EXPECT_TRUE(Control<QPushButton>("ButtonWrite")->isEnabled());
  view.SetEnabled(TControl::File1, false);
  EXPECT_FALSE(Control<QMenu>("File1")->menuAction()->isEnabled());
  view.SetEnabled(TControl::File1, true);
  EXPECT_TRUE(Control<QMenu>("File1")->menuAction()->isEnabled());
}

TEST_F(FormViewTest, ProgressStatusPanelsAndCursor) {
  view.SetProgressRange(TControl::ProgressBar3, 0, 40);
  view.SetProgressPosition(TControl::ProgressBar3, 17);
  EXPECT_EQ(Control<QProgressBar>("ProgressBar3")->maximum(), 40);
  EXPECT_EQ(Control<QProgressBar>("ProgressBar3")->value(), 17);
  // A section without pages: Qt draws a 0..0 range as its busy animation.
  auto* empty = Control<QProgressBar>("ProgressBar4");
  view.SetProgressRange(TControl::ProgressBar4, 0, 0);
  view.SetProgressPosition(TControl::ProgressBar4, 0);
  EXPECT_LT(empty->minimum(), empty->maximum()) << "a 0..0 range is shown busy";
  EXPECT_EQ(empty->value(), empty->minimum());
  view.SetProgressRange(TControl::ProgressBar4, 0, 5);
  view.SetProgressPosition(TControl::ProgressBar4, 5);
  EXPECT_EQ(empty->maximum(), 5);
  EXPECT_EQ(empty->value(), 5);

  view.SetStatusText(0, "Connecting...");
  EXPECT_EQ(Control<QLabel>("StatusPanel0")->text(), "Connecting...");
  // A path longer than the panel keeps its end, the file name, in view.
  const QString path = "/home/operator/firmware/releases/2026/a-rather-long-folder-name/device-image.hex";
  view.SetStatusText(1, path);
  auto* file = Control<QLabel>("StatusPanel1");
  EXPECT_TRUE(file->text().endsWith("device-image.hex")) << file->text().toStdString();
  EXPECT_EQ(file->toolTip(), path);
  EXPECT_LE(file->fontMetrics().horizontalAdvance(file->text()), file->width());

  view.SetCursor(TCursor::crHourGlass);
  EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
  view.SetCursor(TCursor::crDefault);
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

// A bar reads its pages as "done / all" once a page of its step is done; a
// bar set back to its start, or one without pages, shows no figures.
struct BarTextRow {
  const char* Name;
  int Maximum;  // of the range 0..Maximum; 0 is a section without pages
  int Position;
  bool Shown;
  const char* Text;
};

void PrintTo(const BarTextRow& row, std::ostream* os) { *os << row.Name; }

class BarTextTest : public FormViewTest, public ::testing::WithParamInterface<BarTextRow> {};

TEST_P(BarTextTest, ShowsThePagesDone) {
  const BarTextRow& row = GetParam();
  // A step before left the bar full: what this one shows must be its own.
  view.SetProgressRange(TControl::ProgressBar2, 0, 9);
  view.SetProgressPosition(TControl::ProgressBar2, 9);
  view.SetProgressRange(TControl::ProgressBar2, 0, row.Maximum);
  view.SetProgressPosition(TControl::ProgressBar2, row.Position);
  auto* bar = Control<QProgressBar>("ProgressBar2");
  EXPECT_EQ(bar->isTextVisible(), row.Shown);
  if (row.Shown) {
    EXPECT_EQ(bar->text(), QString::fromLatin1(row.Text));
  }
}

const BarTextRow kBarTexts[] = {
    {"PageDone", 40, 12, true, "12 / 40"},
    {"AllDone", 40, 40, true, "40 / 40"},
    {"NoneYet", 40, 0, false, ""},
    {"NoPages", 0, 0, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Pages, BarTextTest, ::testing::ValuesIn(kBarTexts),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormViewTest, ABarSetBackShowsNoFiguresOfTheRunBefore) {
  view.SetProgressRange(TControl::ProgressBar1, 0, 40);
  view.SetProgressPosition(TControl::ProgressBar1, 40);
  ASSERT_TRUE(Control<QProgressBar>("ProgressBar1")->isTextVisible());
  view.SetProgressPosition(TControl::ProgressBar1, 0);  // the window's progress reset
  EXPECT_FALSE(Control<QProgressBar>("ProgressBar1")->isTextVisible());
}

TEST_F(FormViewTest, MessageDetailsAreBehindTheTextNotInIt) {
  MessageBoxAnswerer answerer(
      [](const ShownBox& box) { return box.Buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok; });
  const TFormMessage question =
      FormMessage(TMessageId::RunApplicationQuestion).WithDetails("File: /tmp/board.hex\nTime taken: 1.2 s");
  view.MessageBox(question, "", TMsgIcon::Question, mbYes | mbNo, mbYes);
  view.MessageBox(FormMessage(TMessageId::DeviceNotRespond), "", TMsgIcon::None, mbOK, mbOK);
  ASSERT_EQ(answerer.Shown().size(), 2u);
  EXPECT_EQ(answerer.Shown()[0].Text, "Write successful. Would you like to run application ?");
  EXPECT_EQ(answerer.Shown()[0].Details, "File: /tmp/board.hex\nTime taken: 1.2 s");
  EXPECT_EQ(answerer.Shown()[1].Details, "") << "a box without details has no details button";
}

TEST_F(FormViewTest, FillingTheAddressListIsNotAChange) {
  auto* combo = Control<QComboBox>("ComboBox1");
  QSignalSpy changes(combo, &QComboBox::currentIndexChanged);
  QStringList items;
  for (int i = 0; i < 248; ++i) items << QString::asprintf("0x%02X", i);
  view.SetItems(TControl::ComboBox1, items, 247);
  EXPECT_EQ(combo->currentText(), "0xF7");
  EXPECT_EQ(combo->itemText(10), "0x0A");
  EXPECT_TRUE(changes.isEmpty());
  combo->setCurrentIndex(3);  // the operator's choice is one
  EXPECT_FALSE(changes.isEmpty());
}

// Controls of another window.
TEST_F(FormViewTest, UnknownNamesAreNotedAndChangeNothing) {
  view.SetCaption(TControl::FigureMean, "x");
  view.SetEnabled(TControl::ActionStop, false);
  view.SetProgressPosition(TControl::ResultFlashWrite, 5);  // not a progress bar: nothing happens
  view.SetStatusText(7, "x");
  EXPECT_TRUE(view.UnknownControls().contains("FigureMean"));
  EXPECT_TRUE(view.UnknownControls().contains("ActionStop"));
  EXPECT_TRUE(view.UnknownControls().contains("StatusPanel7"));
  EXPECT_EQ(Control<QLabel>("ResultFlashWrite")->text(), "---");
}

TEST_F(FormViewTest, ActiveControlTakesFocus) {
  window.activateWindow();
  view.SetActiveControl(TControl::Button1);
  EXPECT_TRUE(WaitFor([this] { return Control<QPushButton>("Button1")->hasFocus(); }));
}

struct BoxRow {
  const char* Name;
  unsigned Buttons;
  TMsgButton Default;
  QMessageBox::StandardButton Press;
  TModalResult Expected;
  TMsgIcon Icon;
  QMessageBox::Icon QtIcon;
};

void PrintTo(const BoxRow& row, std::ostream* os) { *os << row.Name; }

class MessageBoxTest : public FormViewTest, public ::testing::WithParamInterface<BoxRow> {};

TEST_P(MessageBoxTest, AnswersWithTheButtonPressed) {
  const BoxRow& row = GetParam();
  MessageBoxAnswerer answerer([&row](const ShownBox&) { return row.Press; });
  // A timer that fires while the box is open shows the loop keeps dispatching.
  bool tickedUnderBox = false;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget()) tickedUnderBox = true;
  });
  tick.start(5);

  const TModalResult answer = view.MessageBox({TMessageId::CloseConnectionQuestion, "Process in progress?"}, "",
                                              row.Icon, row.Buttons, row.Default);
  EXPECT_EQ(answer, row.Expected);
  ASSERT_EQ(answerer.Shown().size(), 1u);
  const ShownBox& shown = answerer.Shown().front();
  EXPECT_EQ(shown.Text, "Process in progress?");
  EXPECT_EQ(shown.Title, "Quarnel") << "an empty caption means the application's title";
  EXPECT_EQ(shown.Icon, row.QtIcon);
  EXPECT_TRUE(tickedUnderBox);
}

const BoxRow kBoxes[] = {
    {"Ok", mbOK, mbOK, QMessageBox::Ok, TModalResult::mrOk, TMsgIcon::None, QMessageBox::NoIcon},
    {"Yes", mbYes | mbNo | mbCancel, mbYes, QMessageBox::Yes, TModalResult::mrYes, TMsgIcon::Question,
     QMessageBox::Question},
    {"No", mbYes | mbNo | mbCancel, mbYes, QMessageBox::No, TModalResult::mrNo, TMsgIcon::Question,
     QMessageBox::Question},
    {"Cancel", mbYes | mbNo | mbCancel, mbNo, QMessageBox::Cancel, TModalResult::mrCancel, TMsgIcon::Warning,
     QMessageBox::Warning},
    {"ErrorOk", mbOK, mbOK, QMessageBox::Ok, TModalResult::mrOk, TMsgIcon::Error, QMessageBox::Critical},
    {"InfoYesNo", mbYes | mbNo, mbNo, QMessageBox::No, TModalResult::mrNo, TMsgIcon::Information,
     QMessageBox::Information},
};

INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormViewTest, MessageBoxShowsTheButtonsAskedForAndItsCaption) {
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::No; });
  view.MessageBox(FormMessage(TMessageId::StartUpdateQuestion), "Confirm", TMsgIcon::Question, mbYes | mbNo, mbNo);
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown().front().Title, "Confirm");
  EXPECT_EQ(answerer.Shown().front().Buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(answerer.Shown().front().Default, QMessageBox::No);
}

struct FilterRow {
  const char* Name;
  const char* Pairs;
  const char* Qt;
};

class FileFilterTest : public ::testing::TestWithParam<FilterRow> {};

TEST_P(FileFilterTest, BecomesQtsForm) {
  EXPECT_EQ(ToQtFileFilter(QString::fromLatin1(GetParam().Pairs)).toStdString(), GetParam().Qt);
}

const FilterRow kFilters[] = {
    {"ProgramFiles", "Program files (*.hex)|*.hex|All files (*.*)|*.*", "Program files (*.hex);;All files (*)"},
    {"DescriptionWithoutPattern", "Images|*.hex", "Images (*.hex)"},
    {"SeveralPatterns", "Firmware (*.hex;*.ihx)|*.hex;*.ihx", "Firmware (*.hex *.ihx)"},
    {"NoDescription", "|*.hex", "*.hex"},
    {"Empty", "", ""},
    {"DanglingDescription", "Program files (*.hex)|*.hex|All files", "Program files (*.hex)"},
    {"EmptyPatternSkipped", "Nothing|| Hex |*.hex", "Hex (*.hex)"},
};

INSTANTIATE_TEST_SUITE_P(Filters, FileFilterTest, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ActivationWatcherTest, EachShowIsOneActivationWithOrWithoutFocus) {
  QWidget window;
  int activations = 0;
  new ActivationWatcher(&window, [&] { ++activations; });

  for (int show = 1; show <= 2; ++show) {
    SCOPED_TRACE(show);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return activations == show; }));
    // Whatever the platform delivers after the show (focus, expose) is the
    // same activation: let it all arrive, behind a marker queued last.
    bool settled = false;
    QTimer::singleShot(100, [&] { settled = true; });
    ASSERT_TRUE(WaitFor([&] { return settled; }));
    EXPECT_EQ(activations, show);
    window.hide();
  }
}

TEST(ActivationWatcherTest, NothingRunsForAWindowHiddenBeforeItsActivation) {
  QWidget window;
  bool activated = false;
  new ActivationWatcher(&window, [&] { activated = true; });
  window.show();
  window.hide();
  bool settled = false;
  QTimer::singleShot(100, [&] { settled = true; });
  ASSERT_TRUE(WaitFor([&] { return settled; }));
  EXPECT_FALSE(activated);
}

}  // namespace
