// What the station window shows fits where it stands, at any scale and in
// every shipped language: its minimum size fits a 1280x720 screen, sixteen
// tiles a maximized window on 1280x800, every verdict its tile, and no text
// of a tile is a log's key or drawn over another. Geometry and text widths,
// not pixels. Runs offscreen and on the real displays; CMakeLists.txt runs it
// once more at QT_SCALE_FACTOR=2 on a 1280x720 screen and on a 1280x800 one.
// With QUARNEL_SCREENSHOTS=DIR it saves the screen of each case there, in
// German with QUARNEL_SCREENSHOTS_LANGUAGE=de (the English texts' checks then
// fail).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Desktopdriver.h"
#include "Messageboxanswerer.h"
#include "Qstringprint.h"
#include "Stationbench.h"
#include "Stationtile.h"
#include "Waitfor.h"
#include "ui_StationForm.h"

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ScopedGerman;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

namespace {

constexpr size_t kMismatching = 1;  // its VendorId is none the profile accepts
constexpr size_t kSilent = 2;       // hangs up after its first page

// Saves the whole screen, window manager's frames included, when asked to.
void Screenshot(const QString& name) {
  const QString dir = qEnvironmentVariable("QUARNEL_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  QCoreApplication::processEvents();
  const QString language = qEnvironmentVariable("QUARNEL_SCREENSHOTS_LANGUAGE", QStringLiteral("en"));
  const QString file = QStringLiteral("%1/%2-%3-scale%4.png")
                           .arg(dir, name, language)
                           .arg(qRound(QGuiApplication::primaryScreen()->devicePixelRatio()));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << file.toStdString();
}

bool Inside(const QRect& inner, const QRect& outer) { return outer.contains(inner); }

class StationFitTest : public quarnel_gui_test::StationBench {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("QUARNEL_SCREENSHOTS_LANGUAGE") == QStringLiteral("de"))
      screenshotLanguage = std::make_unique<ScopedGerman>();
  }
  void TearDown() override {
    StationBench::TearDown();
    screenshotLanguage.reset();
  }
  std::unique_ptr<ScopedGerman> screenshotLanguage;
  // `count` boards, one refused by the profile and one that goes silent.
  void StartBoards(size_t count, bool slow = false) {
    std::vector<TDeviceSetup> setups = DemoBoards(count);
    for (size_t i = 0; i < setups.size(); ++i) {
      setups[i].Config.Identification[kSerialNoWord] = static_cast<uint16_t>(300 + i);
      setups[i].Config.LineTiming = slow;
    }
    setups[kMismatching].Config.Identification[0] = 0x0BAD;
    setups[kSilent].Faults.HangUpAfterPages = 1;
    ASSERT_NO_FATAL_FAILURE(StartDevices(setups));
    if (slow) {
      ASSERT_NO_FATAL_FAILURE(WritePages(16));
    }
    OpenWindow(TStationChoices());
    ASSERT_TRUE(WaitFor([&] { return window->isVisible() && TileText(count - 1, "TileStep") != "(no tile)"; }));
  }
  void RunToTheEnd() {
    Ui::StationForm& ui = window->Form();
    QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
    ASSERT_TRUE(window->Logic().Running());
    ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); }, 180000)) << Figures().toStdString();
  }
  // The frame the window manager draws around the window, 0 without one.
  QSize FrameMargins() const { return window->frameGeometry().size() - window->geometry().size(); }
  // Every tile lies whole in the tiles' area, none behind a scroll bar.
  int TilesInView() const {
    QScrollArea* area = window->Form().TileArea;
    const QRect view = area->viewport()->rect();
    int inView = 0;
    for (size_t d = 0; d < devices->Count(); ++d) {
      QFrame* tile = window->Tile(Port(d));
      if (tile && Inside(QRect(tile->mapTo(area->viewport(), QPoint(0, 0)), tile->size()), view)) ++inView;
    }
    return inView;
  }
  bool Maximize() {
    // Without a window manager nobody maximizes: the window takes the room a
    // maximized one would.
    if (quarnel_gui_test::DisplayKind() == QStringLiteral("bare"))
      window->setGeometry(window->screen()->availableGeometry());
    else
      window->showMaximized();
    const QSize room = window->screen()->availableGeometry().size();
    return WaitFor([&] { return window->frameGeometry().height() >= room.height() - 40; }, 10000);
  }
};

// At every scale the window's minimum size, frame included, fits a 1280x720
// screen, with the settings folded and unfolded; at that size its buttons
// and figures are in the window and no figure runs into the next.
TEST_F(StationFitTest, TheMinimumSizeFitsA1280x720ScreenAndKeepsEveryControlInView) {
  ASSERT_NO_FATAL_FAILURE(StartBoards(4));
  Ui::StationForm& ui = window->Form();
  // The widest figures a day on a line gives.
  ui.FigureStarted->setText(QStringLiteral("9999"));
  ui.FigurePassed->setText(QStringLiteral("9999"));
  ui.FigureFailed->setText(QStringLiteral("9999"));
  ui.FigureYield->setText(QStringLiteral("100.0 %"));
  ui.FigureRate->setText(QStringLiteral("9999"));
  ui.FigureMean->setText(QStringLiteral("999.9 s"));
  const double scale = window->devicePixelRatioF();
  for (bool settings : {false, true}) {
    SCOPED_TRACE(settings ? "settings shown" : "settings folded");
    window->ShowSettings(settings);
    QCoreApplication::processEvents();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize()) + FrameMargins();
    EXPECT_LE(minimum.width() * scale, 1280) << minimum.width() << " at scale " << scale;
    EXPECT_LE(minimum.height() * scale, 720) << minimum.height() << " at scale " << scale;
    window->resize(window->minimumSizeHint());
    ASSERT_TRUE(WaitFor([&] { return window->width() <= window->minimumSizeHint().width() + 1; }, 10000))
        << window->width();
    QCoreApplication::processEvents();
    const QRect inWindow = window->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{ui.ButtonStart, ui.ButtonStop, ui.ButtonFile, ui.ButtonSettings,
                                                       ui.Figures, ui.TileArea, ui.LabelStatus})
      EXPECT_TRUE(Inside(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()), inWindow))
          << w->objectName().toStdString();
    std::vector<QRect> boxes;
    for (QLabel* figure :
         {ui.FigureStarted, ui.FigurePassed, ui.FigureFailed, ui.FigureYield, ui.FigureRate, ui.FigureMean}) {
      EXPECT_LE(figure->fontMetrics().horizontalAdvance(figure->text()), figure->width())
          << figure->objectName().toStdString();
      boxes.emplace_back(figure->parentWidget()->mapTo(window.get(), QPoint(0, 0)), figure->parentWidget()->size());
    }
    for (size_t a = 0; a < boxes.size(); ++a)
      for (size_t b = a + 1; b < boxes.size(); ++b) EXPECT_FALSE(boxes[a].intersects(boxes[b])) << a << " and " << b;
    Screenshot(settings ? QStringLiteral("station-minimum-settings") : QStringLiteral("station-minimum"));
  }
}

// A verdict fits its tile at the tile's narrowest in English and German,
// the band in the verdict's colour; the step line and the reason are
// sentences, never a log's key.
TEST_F(StationFitTest, EveryVerdictFitsItsTileAndNoTileTextIsALogKeyInEnglishAndGerman) {
  ASSERT_NO_FATAL_FAILURE(StartBoards(4));
  ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    std::unique_ptr<ScopedGerman> language;
    if (german) {
      language = std::make_unique<ScopedGerman>();
      ASSERT_TRUE(language->Loaded());
    }
    const struct {
      TBayVerdict Verdict;
      const char* English;
      const char* German;
    } verdicts[] = {{TBayVerdict::Passed, "OK", "OK"},
                    {TBayVerdict::Failed, "FAILED", "FEHLGESCHLAGEN"},
                    {TBayVerdict::AlreadyWritten, "already written", "bereits geschrieben"}};
    for (const auto& v : verdicts) {
      TBayDisplay d;
      d.Port = QStringLiteral("/dev/ttyUSB15");
      d.Verdict = v.Verdict;
      window->BayAdded(1000, d);
      QFrame* tile = window->Tile(d.Port);
      ASSERT_NE(tile, nullptr);
      // The tile at its narrowest.
      tile->setFixedWidth(StationTile::kMinimumWidth);
      tile->adjustSize();
      QCoreApplication::processEvents();
      auto* band = tile->findChild<QLabel*>(QStringLiteral("TileVerdict"));
      const QString word = band->text();
      EXPECT_EQ(word, QString::fromLatin1(german ? v.German : v.English));
      EXPECT_LE(band->fontMetrics().horizontalAdvance(word), band->contentsRect().width()) << word.toStdString();
      EXPECT_GE(QFontInfo(band->font()).pixelSize(), 14) << word.toStdString() << " still reads";
      window->BayRemoved(1000, d.Port);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The boards that failed say why, in words, not by the log's key.
  for (size_t d : {kMismatching, kSilent}) {
    QFrame* tile = window->Tile(Port(d));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(TileText(d, "TileVerdict"), QStringLiteral("FAILED"));
    const QString reason = TileText(d, "TileReason");
    EXPECT_FALSE(reason.isEmpty());
    for (QLabel* label : tile->findChildren<QLabel*>()) {
      const QString text = label->isVisibleTo(tile) ? label->text() : QString();
      EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[a-z]_[a-z]|mismatch|FAILED:"))))
          << label->objectName().toStdString() << ": " << text.toStdString();
    }
  }
  EXPECT_EQ(TileText(kMismatching, "TileReason"), QStringLiteral("Unknown Device"));
  EXPECT_EQ(TileText(kSilent, "TileReason"), QStringLiteral("Device not respond"));
  Screenshot(QStringLiteral("station-4-boards"));
}

// The default size shows four tiles whole; a maximized window on a screen of
// 1280x800 or more all sixteen, without scrolling. The four step results are
// in a tile's tooltip, not on its face.
TEST_F(StationFitTest, TheDefaultSizeShowsFourTilesAndAMaximizedWindowSixteen) {
  ASSERT_NO_FATAL_FAILURE(StartBoards(16));
  ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
  QCoreApplication::processEvents();
  const QSize screen = window->screen()->availableGeometry().size();
  // Where the screen holds the default size (at scale 2 on a small one it
  // takes the screen's).
  if (screen.width() >= 900 && screen.height() >= 640) {
    EXPECT_GE(TilesInView(), 4) << window->size().width() << "x" << window->size().height();
  }
  if (quarnel_gui_test::DisplayKind().isEmpty() || screen.width() < 1280 || screen.height() < 770)
    GTEST_SKIP() << "a maximized window needs a display of 1280x800 or more, not " << screen.width() << "x"
                 << screen.height();
  ASSERT_TRUE(Maximize());
  QCoreApplication::processEvents();
  EXPECT_EQ(TilesInView(), 16) << window->size().width() << "x" << window->size().height();
  EXPECT_FALSE(window->Form().TileArea->verticalScrollBar()->isVisible());
  QFrame* passed = window->Tile(Port(0));
  EXPECT_TRUE(passed->toolTip().contains(QStringLiteral("Flash verify : OK"))) << passed->toolTip().toStdString();
  for (QLabel* label : passed->findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisibleTo(passed) && label->text().contains(QStringLiteral("verify :")))
        << label->objectName().toStdString();
  Screenshot(QStringLiteral("station-16-boards"));
}

// While a board runs its line says the step and the pages sent of the pages
// to send; the bar draws no text over itself.
TEST_F(StationFitTest, TheStepLineCountsThePagesAndTheBarDrawsNoText) {
  ASSERT_NO_FATAL_FAILURE(StartBoards(4, true));
  QTest::mouseClick(window->Form().ButtonStart, Qt::LeftButton);
  // "Flash write: 3 of 16 pages", in the window's language.
  const QString line = QCoreApplication::translate("StationTile", "%1: %2 of %3 pages")
                           .arg(QCoreApplication::translate("StationTile", "Flash write"), QStringLiteral("PAGE"),
                                QStringLiteral("16"));
  const QRegularExpression counting(
      QLatin1Char('^') + QRegularExpression::escape(line).replace(QStringLiteral("PAGE"), QStringLiteral("[1-9][0-9]*")) +
      QLatin1Char('$'));
  ASSERT_TRUE(WaitFor([&] { return counting.match(TileText(0, "TileStep")).hasMatch(); }))
      << TileText(0, "TileStep").toStdString();
  QFrame* tile = window->Tile(Port(0));
  auto* bar = tile->findChild<QProgressBar*>(QStringLiteral("TileProgress"));
  EXPECT_FALSE(bar->isTextVisible());
  auto* step = tile->findChild<QLabel*>(QStringLiteral("TileStep"));
  EXPECT_FALSE(step->geometry().intersects(bar->geometry()));
  EXPECT_LE(step->fontMetrics().horizontalAdvance(step->text()), step->width());
  Screenshot(QStringLiteral("station-running"));
  // The close question, seen as the operator sees it.
  MessageBoxAnswerer answerer([](const ShownBox&) {
    Screenshot(QStringLiteral("station-close-question"));
    return QMessageBox::Cancel;
  });
  window->close();
  ASSERT_EQ(answerer.Shown().size(), 1u);
  window->Logic().ButtonStopClick();
}

}  // namespace
