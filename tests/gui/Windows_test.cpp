// The Qt windows as the operator sees them: every control of the window's
// form with its object name, caption, visibility and place; fonts where the
// windows name them; the frames fixed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <cmath>
#include <memory>
#include <optional>

#include "Aboutdialog.h"
#include "Controls.h"
#include "Layoutfonts.h"
#include "Logo.h"
#include "Mainwindow.h"
#include "Portsearchdialog.h"
#include "Qstringprint.h"
#include "Qtformview.h"
#include "Verdictcolours.h"
#include "Waitfor.h"
#include "ui_PortSearchForm.h"

namespace {

using quarnel_gui_test::WaitFor;

enum class Win { Main, PortSearch, About };

struct ControlRow {
  Win Window;
  const char* Name;
  const char* Caption;  // null: not a captioned control, or caption not checked
  bool Visible;
  std::optional<QRect> Geometry;  // in the window's client area
  // A right-aligned caption keeps its right edge and its top; it may start
  // further left when the font standing in for Tahoma is wider.
  bool KeepsRightEdge = false;
};

void PrintTo(const ControlRow& row, std::ostream* os) { *os << row.Name; }

// The three windows, shown once for all rows (creating them per row adds
// nothing: the rows only read). They go before the QApplication does.
class Windows {
 public:
  static Windows& Get() {
    if (!Instance()) Instance().reset(new Windows);
    return *Instance();
  }
  static void Release() { Instance().reset(); }
  QWidget* Of(Win w) {
    switch (w) {
      case Win::Main: return &Main;
      case Win::PortSearch: return &PortSearch;
      case Win::About: return &About;
    }
    return nullptr;
  }
  MainWindow Main;
  PortSearchDialog PortSearch;
  AboutDialog About;

 private:
  static std::unique_ptr<Windows>& Instance() {
    static std::unique_ptr<Windows> instance;
    return instance;
  }
  Windows() {
    Main.show();
    PortSearch.show();
    About.show();
    WaitFor([this] { return Main.isVisible() && PortSearch.isVisible() && About.isVisible(); });
  }
};

class WindowsEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { Windows::Release(); }
};
[[maybe_unused]] const ::testing::Environment* const kWindowsEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowsEnvironment);

QString CaptionOf(QObject* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* action = qobject_cast<QAction*>(control)) return action->text();
  if (auto* menu = qobject_cast<QMenu*>(control)) return menu->title();
  return QStringLiteral("<no caption>");
}

// Position relative to the window's client area: below the menu bar for the
// main window, the window's own origin for the dialogs.
QRect ClientGeometry(QWidget* window, QWidget* control) {
  QWidget* client = window;
  if (auto* main = qobject_cast<QMainWindow*>(window)) client = main->centralWidget();
  const QPoint topLeft = control->mapTo(client, QPoint(0, 0));
  return QRect(topLeft, control->size());
}

class ControlTest : public ::testing::TestWithParam<ControlRow> {};

TEST_P(ControlTest, ExistsWithCaptionVisibilityAndPlace) {
  const ControlRow& row = GetParam();
  QWidget* window = Windows::Get().Of(row.Window);
  QObject* control = window->findChild<QObject*>(QString::fromLatin1(row.Name));
  ASSERT_NE(control, nullptr) << row.Name << " is missing";
  if (row.Caption) {
    EXPECT_EQ(CaptionOf(control), QString::fromUtf8(row.Caption));
  }
  if (auto* widget = qobject_cast<QWidget*>(control)) {
    EXPECT_EQ(widget->isVisible(), row.Visible);
    if (row.Geometry && row.KeepsRightEdge) {
      const QRect box = ClientGeometry(window, widget);
      EXPECT_EQ(box.right(), row.Geometry->right());
      EXPECT_EQ(box.top(), row.Geometry->top());
      EXPECT_LE(box.left(), row.Geometry->left());
      auto* label = qobject_cast<QLabel*>(widget);
      ASSERT_NE(label, nullptr);
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), box.width()) << "caption cut off";
      EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    } else if (row.Geometry) {
      EXPECT_EQ(ClientGeometry(window, widget), *row.Geometry);
    }
  }
}

const ControlRow kMainControls[] = {
    {Win::Main, "Button1", "Connect", true, QRect(24, 71, 80, 20)},
    {Win::Main, "ButtonWrite", "Write", true, QRect(24, 200, 80, 20)},
    {Win::Main, "CaptionVendorName", "Vendor name :", true, QRect(170, 24, 70, 14), true},
    {Win::Main, "CaptionProductCode", "Product code :", true, QRect(171, 47, 69, 14), true},
    {Win::Main, "Label8", "Revision :", true, QRect(194, 68, 46, 14), true},
    {Win::Main, "Label9", "URL :", true, QRect(213, 90, 27, 14), true},
    {Win::Main, "Pro", "Product name :", true, QRect(169, 111, 71, 14), true},
    {Win::Main, "Label10", "Model name :", true, QRect(177, 133, 63, 14), true},
    {Win::Main, "Label11", "Application :", true, QRect(183, 155, 57, 14), true},
    {Win::Main, "Label1", "", true, QRect(247, 25, 280, 14)},
    {Win::Main, "Label4", "", true, QRect(247, 89, 280, 14)},
    {Win::Main, "Label7", "", true, QRect(247, 155, 280, 14)},
    {Win::Main, "CaptionFlashWrite", "Flash write :", true, QRect(182, 207, 58, 14), true},
    {Win::Main, "Label21", "Eeprom write :", true, QRect(171, 232, 69, 14), true},
    {Win::Main, "Label22", "Flash verify :", true, QRect(178, 259, 62, 14), true},
    {Win::Main, "Label23", "Eeprom verify :", true, QRect(167, 285, 73, 14), true},
    {Win::Main, "ProgressBar1", nullptr, true, QRect(247, 200, 234, 20)},
    {Win::Main, "ProgressBar2", nullptr, true, QRect(247, 226, 234, 20)},
    {Win::Main, "ProgressBar3", nullptr, true, QRect(247, 252, 234, 20)},
    {Win::Main, "ProgressBar4", nullptr, true, QRect(247, 278, 234, 20)},
    {Win::Main, "ResultFlashWrite", "---", true, QRect(487, 207, 44, 14)},
    {Win::Main, "ResultEepromWrite", "---", true, QRect(487, 232, 44, 14)},
    {Win::Main, "ResultFlashVerify", "---", true, QRect(487, 259, 44, 14)},
    {Win::Main, "ResultEepromVerify", "---", true, QRect(487, 285, 44, 14)},
    {Win::Main, "StatusBar1", nullptr, true, std::nullopt},
    {Win::Main, "StatusPanel0", "", true, std::nullopt},
    {Win::Main, "StatusPanel1", "", true, std::nullopt},
    // Menus are visible only while open; '&' marks the mnemonic the menu underlines.
    {Win::Main, "File1", "&File", false, std::nullopt},
    {Win::Main, "Open1", "&Open...", true, std::nullopt},
    {Win::Main, "OpenRecent1", "Open &Recent", false, std::nullopt},
    {Win::Main, "Quit1", "&Quit", true, std::nullopt},
    {Win::Main, "About1", "&About...", true, std::nullopt},
    // Controls the operator never sees.
    {Win::Main, "Label12", "Device address:", false, QRect(27, 111, 80, 14)},
    {Win::Main, "ComboBox1", nullptr, false, QRect(27, 130, 80, 21)},
    {Win::Main, "Button11", "EraseAll", false, std::nullopt},
    {Win::Main, "Button4", "Verify", false, QRect(24, 226, 80, 20)},
    {Win::Main, "Button12", "Goto app.", false, QRect(24, 283, 80, 20)},
    {Win::Main, "Panel1", nullptr, false, QRect(330, 8, 185, 155)},
    {Win::Main, "LabPage", "LabPage", false, std::nullopt},
    {Win::Main, "LabRetries", "FileWriteRetries", false, std::nullopt},
    {Win::Main, "LabStatus", "LabFalse", false, std::nullopt},
    {Win::Main, "LabErrRetries", "ErrorReadRetries", false, std::nullopt},
};

const ControlRow kDialogControls[] = {
    {Win::PortSearch, "Label2", "", true, std::nullopt},
    {Win::PortSearch, "Label3", "", true, std::nullopt},
    {Win::PortSearch, "Button1", "Start", true, std::nullopt},
    {Win::PortSearch, "Button2", "Cancel", true, std::nullopt},
    {Win::About, "Image1", nullptr, true, QRect(0, 0, 288, 91)},
    {Win::About, "Label1", QUARNEL_ABOUT_HOST, true, std::nullopt},
    {Win::About, "Label2", nullptr, true, std::nullopt},
    {Win::About, "Label4", "Version", true, std::nullopt},
    {Win::About, "Label3", nullptr, true, std::nullopt},
    {Win::About, "Button1", "OK", true, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, ControlTest, ::testing::ValuesIn(kMainControls),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Dialogs, ControlTest, ::testing::ValuesIn(kDialogControls), [](const auto& info) {
  return std::string(info.param.Window == Win::About ? "About_" : "PortSearch_") + info.param.Name;
});

// The controls the logic shows something in, window by window as Controls.h
// lists them: each is a widget of its window under the name the view looks for.
struct ControlSpan {
  Win Window;
  TControl First;
  TControl Last;
};

const ControlSpan kLogicControls[] = {
    {Win::Main, TControl::Button1, TControl::LabErrRetries},
    {Win::PortSearch, TControl::SearchButton, TControl::SearchDetails},
    {Win::About, TControl::AboutWebAddress, TControl::AboutVersion},
};

TEST(LogicControls, EachIsAWidgetOfItsWindow) {
  for (const ControlSpan& span : kLogicControls) {
    QWidget* window = Windows::Get().Of(span.Window);
    for (int c = static_cast<int>(span.First); c <= static_cast<int>(span.Last); ++c) {
      const QString name = ControlObjectName(static_cast<TControl>(c));
      EXPECT_NE(window->findChild<QObject*>(name), nullptr)
          << window->objectName().toStdString() << " has no " << name.toStdString();
    }
  }
}

TEST(WindowFrames, CaptionsSizesAndFixedBorders) {
  Windows& w = Windows::Get();
  EXPECT_EQ(w.Main.windowTitle(), QStringLiteral("Quarnel"));
  EXPECT_EQ(w.PortSearch.windowTitle(), QStringLiteral("Port Search"));
  EXPECT_EQ(w.About.windowTitle(), QStringLiteral("About"));

  // The main window's client area, menu bar apart: controls plus the status bar.
  EXPECT_EQ(w.Main.centralWidget()->size(), QSize(534, 375));
  EXPECT_EQ(w.Main.statusBar()->height(), 23);
  EXPECT_EQ(w.Main.centralWidget()->height() + w.Main.statusBar()->height(), 398);
  EXPECT_EQ(w.PortSearch.size(), QSize(390, 126));
  EXPECT_EQ(w.About.size(), QSize(288, 261));

  for (QWidget* window :
       {static_cast<QWidget*>(&w.Main), static_cast<QWidget*>(&w.PortSearch), static_cast<QWidget*>(&w.About)}) {
    SCOPED_TRACE(window->objectName().toStdString());
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the operator must not resize it";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  }
  EXPECT_FALSE(w.PortSearch.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.About.windowFlags() & Qt::WindowMinimizeButtonHint);

  // The status bar's state panel has its width; the file panel takes the rest.
  auto* panel0 = w.Main.findChild<QLabel*>(QStringLiteral("StatusPanel0"));
  ASSERT_NE(panel0, nullptr);
  EXPECT_EQ(panel0->width(), 120);
}

// The port search's details stay folded, and the window at its size, until
// the operator asks for them; with nothing to tell there is no button.
TEST(PortSearchDetails, FoldedUntilAskedForAndGoneWhenEmpty) {
  PortSearchDialog dialog;
  QtFormView view(&dialog);
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
  Ui::PortSearchForm& ui = dialog.Form();
  EXPECT_FALSE(ui.DetailsButton->isVisible());
  view.SetCaption(TControl::SearchDetails, QStringLiteral("Profile: ./setup.ini\nAdapters found: none"));
  EXPECT_TRUE(ui.DetailsButton->isVisible());
  EXPECT_FALSE(ui.Details->isVisible());
  EXPECT_EQ(dialog.size(), QSize(390, 126));

  ui.DetailsButton->click();
  ASSERT_TRUE(WaitFor([&] { return ui.Details->isVisible(); }));
  EXPECT_EQ(ui.Details->toPlainText(), QStringLiteral("Profile: ./setup.ini\nAdapters found: none"));
  EXPECT_EQ(dialog.width(), 390);
  EXPECT_GT(dialog.height(), ui.Details->geometry().bottom()) << "the area lies inside the window";
  EXPECT_TRUE(ui.Details->isReadOnly());

  ui.DetailsButton->click();
  ASSERT_TRUE(WaitFor([&] { return !ui.Details->isVisible(); }));
  EXPECT_EQ(dialog.size(), QSize(390, 126));

  // A new search clears them: the button goes, and the area folds with it.
  ui.DetailsButton->click();
  view.SetCaption(TControl::SearchDetails, QString());
  EXPECT_FALSE(ui.DetailsButton->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !ui.Details->isVisible(); }));
  EXPECT_EQ(dialog.size(), QSize(390, 126));
}

TEST(WindowFonts, AsTheWindowsNameThem) {
  Windows& w = Windows::Get();
  EXPECT_EQ(w.Main.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(w.Main.font().pointSize(), 8);

  const QFont headline = w.PortSearch.findChild<QLabel*>(QStringLiteral("Label2"))->font();
  EXPECT_EQ(headline.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(headline.pixelSize(), 16);
  EXPECT_TRUE(headline.bold());
  const QFont detail = w.PortSearch.findChild<QLabel*>(QStringLiteral("Label3"))->font();
  EXPECT_EQ(detail.pixelSize(), 13);
  EXPECT_TRUE(detail.italic());

  auto* address = w.About.findChild<QLabel*>(QStringLiteral("Label1"));
  EXPECT_EQ(address->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(address->font().pixelSize(), 16);
  EXPECT_TRUE(address->font().bold());
  EXPECT_TRUE(address->font().underline());
  EXPECT_EQ(address->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(address->palette().color(address->foregroundRole()), QColor(Qt::blue));
  for (const char* name : {"Label2", "Label3", "Label4"}) {
    const QFont line = w.About.findChild<QLabel*>(QString::fromLatin1(name))->font();
    EXPECT_EQ(line.family(), QStringLiteral("Arial")) << name;
    EXPECT_EQ(line.pixelSize(), 13) << name;
    EXPECT_TRUE(line.bold()) << name;
  }

  // The logo is drawn, not left empty.
  const QPixmap logo = w.About.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(288, 91));
  const QImage image = logo.toImage();
  QSet<QRgb> colours;
  for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, image.height() / 2));
  EXPECT_GT(colours.size(), 2) << "the logo looks blank";
  EXPECT_FALSE(w.About.windowIcon().isNull());
}

QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2e));
  dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x22));
  dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
  dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  return dark;
}

// The About window on a dark theme: the address takes the palette's link
// colour (plain blue hardly reads there), the banner its background; back
// on a light palette both are as before.
TEST(WindowLook, TheAboutWindowFollowsALightAndADarkPalette) {
  AboutDialog about;
  auto* address = about.findChild<QLabel*>(QStringLiteral("Label1"));
  auto* banner = about.findChild<QLabel*>(QStringLiteral("Image1"));
  const auto bannerCorner = [&] { return banner->pixmap().toImage().pixelColor(2, 2); };
  EXPECT_EQ(address->palette().color(address->foregroundRole()), QColor(Qt::blue));
  EXPECT_GT(bannerCorner().lightness(), 200);

  about.setPalette(DarkPalette());
  EXPECT_EQ(address->palette().color(address->foregroundRole()), DarkPalette().color(QPalette::Link));
  EXPECT_LT(bannerCorner().lightness(), 80) << "a white banner on a dark window";
  EXPECT_TRUE(address->font().bold() && address->font().underline()) << "still looks like a link";

  about.setPalette(QPalette());
  EXPECT_EQ(address->palette().color(address->foregroundRole()), QColor(Qt::blue));
  EXPECT_GT(bannerCorner().lightness(), 200);
}

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A verdict reads on its window whatever the theme: at least the 4.5 to 1
// that text needs, on the light palette and on a dark one.
TEST(WindowLook, VerdictsReadOnALightAndADarkWindow) {
  for (const QPalette& palette : {QPalette(), DarkPalette()}) {
    const QColor window = palette.color(QPalette::Window);
    SCOPED_TRACE(window.name().toStdString());
    EXPECT_GE(Contrast(PassedColour(palette), window), 4.5);
    EXPECT_GE(Contrast(FailedColour(palette), window), 4.5);
  }
}

// Drawn at the screen's pixels: at a scale of 2 the banner has four times the
// pixels and still lays out as 288 x 91.
TEST(WindowLook, TheLogoIsDrawnAtTheDevicePixelRatio) {
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    const QPixmap logo = DrawLogo(QSize(288, 91), QPalette(), ratio);
    EXPECT_EQ(logo.size(), (QSizeF(288, 91) * ratio).toSize());
    EXPECT_EQ(logo.devicePixelRatio(), ratio);
    EXPECT_EQ(logo.deviceIndependentSize().toSize(), QSize(288, 91));
  }
}

// The port search's headline is bold Tahoma: Tahoma's own outlines, not
// another face that happens to be installed as its bold.
TEST(WindowFonts, TheBoldHeadlineIsTahomasOwnOutlinesEmboldened) {
  for (const QString& file : TahomaFaceFiles())
    if (!QFileInfo::exists(file)) GTEST_SKIP() << file.toStdString() << " is not installed (fonts-wine)";
  const QFont headline = Windows::Get().PortSearch.findChild<QLabel*>(QStringLiteral("Label2"))->font();
  QFont regular = headline;
  regular.setBold(false);
  const QString text = QStringLiteral("The Quarnel demo board is connected. ");
  // Tahoma's shapes: the advances are those of its regular face...
  EXPECT_EQ(QFontMetrics(headline).horizontalAdvance(text), QFontMetrics(regular).horizontalAdvance(text));
  // ...drawn with heavier strokes.
  const auto ink = [&](const QFont& font) {
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 4, QFontMetrics(font).height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += 255 - qGray(image.pixel(x, y));
    return dark;
  };
  EXPECT_GT(ink(headline), ink(regular) * 5 / 4) << "the headline does not read bold";
}

// With the metric-compatible faces installed, the captions stand where the
// layout table puts them: the text of a right-aligned caption starts within a
// few pixels of the table's left edge (Wine's Tahoma differs from the original
// by up to four pixels per caption; DejaVu Sans, the fallback, by up to 13).
TEST(WindowFonts, CompatibleFacesKeepTheCaptionsInTheirPlaces) {
  for (const QString& file : TahomaFaceFiles())
    if (!QFileInfo::exists(file)) GTEST_SKIP() << file.toStdString() << " is not installed (fonts-wine)";
  if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
    GTEST_SKIP() << "Liberation Sans is not installed (fonts-liberation2)";
  Windows& w = Windows::Get();
  EXPECT_EQ(QFontInfo(w.Main.font()).family(), QStringLiteral("Tahoma"));
  const QFont headline = w.PortSearch.findChild<QLabel*>(QStringLiteral("Label2"))->font();
  EXPECT_EQ(QFontInfo(headline).family(), QStringLiteral("Tahoma"));
  EXPECT_TRUE(QFontInfo(headline).bold());
  const QFont address = w.About.findChild<QLabel*>(QStringLiteral("Label1"))->font();
  EXPECT_EQ(QFontInfo(address).family(), QStringLiteral("Liberation Sans"));

  constexpr int kTolerancepx = 4;
  for (const ControlRow& row : kMainControls) {
    if (!row.KeepsRightEdge) continue;
    SCOPED_TRACE(row.Name);
    auto* label = w.Main.findChild<QLabel*>(QString::fromLatin1(row.Name));
    ASSERT_NE(label, nullptr);
    const QRect box = ClientGeometry(&w.Main, label);
    const int textStart = box.right() + 1 - label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_LE(std::abs(textStart - row.Geometry->left()), kTolerancepx)
        << "starts at x " << textStart << ", the layout puts it at " << row.Geometry->left();
  }
}

}  // namespace
