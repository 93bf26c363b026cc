#include "Mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>

#include "Elidedlabel.h"
#include "Releasefirmware.h"
#include "Qtformview.h"
#include "Windowframe.h"
#include "ui_MainForm.h"

namespace {

// A panel that stretches cuts its text to the room it gets (from the left:
// a path keeps its file name), whenever that room changes.
QLabel* AddStatusPanel(QStatusBar* bar, int panel, int width, int stretch) {
  QLabel* label = stretch ? new ElidedLabel(Qt::ElideLeft, bar) : new QLabel(bar);
  label->setObjectName(QtFormView::StatusPanelName(panel));
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setMinimumWidth(width);
  // Long texts must not widen a window of fixed size.
  label->setSizePolicy(stretch ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
  if (!stretch) label->setFixedWidth(width);
  bar->addWidget(label, stretch);
  return label;
}

// The window was laid out for Tahoma. The application loads a compatible face
// where it is installed (Layoutfonts.h); its captions come within a few pixels
// of the original widths. A wider stand-in would cut right-aligned captions
// off on the left: such a caption keeps its right edge, where it meets its
// value, and grows to the left.
void KeepCaptionsWhole(QWidget* client) {
  for (QLabel* label : client->findChildren<QLabel*>()) {
    if (!(label->alignment() & Qt::AlignRight) || label->parentWidget() != client) continue;
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed <= label->width()) continue;
    const QRect box = label->geometry();
    label->setGeometry(box.right() + 1 - needed, box.top(), needed, box.height());
  }
}

// What a screen reader calls the controls whose captions stand beside them.
void NameForScreenReaders(Ui::MainForm& ui) {
  const struct {
    QWidget* Widget;
    const char* Name;
  } names[] = {
      {ui.Label1, QT_TRANSLATE_NOOP("MainWindow", "Vendor name")},
      {ui.Label2, QT_TRANSLATE_NOOP("MainWindow", "Product code")},
      {ui.Label3, QT_TRANSLATE_NOOP("MainWindow", "Revision")},
      {ui.Label4, QT_TRANSLATE_NOOP("MainWindow", "URL")},
      {ui.Label5, QT_TRANSLATE_NOOP("MainWindow", "Product name")},
      {ui.Label6, QT_TRANSLATE_NOOP("MainWindow", "Model name")},
      {ui.Label7, QT_TRANSLATE_NOOP("MainWindow", "Application")},
      {ui.ProgressBar1, QT_TRANSLATE_NOOP("MainWindow", "Flash write progress")},
      {ui.ProgressBar2, QT_TRANSLATE_NOOP("MainWindow", "Eeprom write progress")},
      {ui.ProgressBar3, QT_TRANSLATE_NOOP("MainWindow", "Flash verify progress")},
      {ui.ProgressBar4, QT_TRANSLATE_NOOP("MainWindow", "Eeprom verify progress")},
      {ui.ResultFlashWrite, QT_TRANSLATE_NOOP("MainWindow", "Flash write result")},
      {ui.ResultEepromWrite, QT_TRANSLATE_NOOP("MainWindow", "Eeprom write result")},
      {ui.ResultFlashVerify, QT_TRANSLATE_NOOP("MainWindow", "Flash verify result")},
      {ui.ResultEepromVerify, QT_TRANSLATE_NOOP("MainWindow", "Eeprom verify result")},
  };
  for (const auto& n : names) n.Widget->setAccessibleName(MainWindow::tr(n.Name));
  // Each caption labels its value for assistive tools.
  const struct {
    QLabel* Caption;
    QWidget* Value;
  } buddies[] = {{ui.CaptionVendorName, ui.Label1},
                 {ui.CaptionProductCode, ui.Label2},
                 {ui.Label8, ui.Label3},
                 {ui.Label9, ui.Label4},
                 {ui.Pro, ui.Label5},
                 {ui.Label10, ui.Label6},
                 {ui.Label11, ui.Label7},
                 {ui.CaptionFlashWrite, ui.ProgressBar1},
                 {ui.Label21, ui.ProgressBar2},
                 {ui.Label22, ui.ProgressBar3},
                 {ui.Label23, ui.ProgressBar4}};
  for (const auto& b : buddies) b.Caption->setBuddy(b.Value);
}

// A HEX file, or a release package (checked once it is chosen).
bool LooksLikeFirmware(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  if (IsPackagePath(path)) return true;
  const QString suffix = info.suffix().toLower();
  if (suffix == QLatin1String("hex") || suffix == QLatin1String("ihx")) return true;
  // Intel HEX whatever its name: the first record's colon.
  QFile file(path);
  char first = 0;
  return file.open(QIODevice::ReadOnly) && file.getChar(&first) && first == ':';
}

// "&1 firmware.hex [/home/op/fw]": a menu shows '&' as a mnemonic unless doubled.
QString RecentItemText(int index, const QString& path) {
  const QFileInfo info(path);
  QString text = QStringLiteral("%1 [%2]").arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral("&%1 ").arg(index + 1) + text;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), FUi(std::make_unique<Ui::MainForm>()) {
  FUi->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  AddStatusPanel(FUi->StatusBar1, 0, 120, 0)->setAccessibleName(tr("Connection state"));
  // The file panel shows a path; it reads from the right so the name stays in view.
  QLabel* file = AddStatusPanel(FUi->StatusBar1, 1, 50, 1);
  file->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The controls the operator never sees stay hidden whatever the style does.
  for (QWidget* hidden : {static_cast<QWidget*>(FUi->Label12), static_cast<QWidget*>(FUi->ComboBox1),
                          static_cast<QWidget*>(FUi->Button11), static_cast<QWidget*>(FUi->Button4),
                          static_cast<QWidget*>(FUi->Button12), static_cast<QWidget*>(FUi->Panel1)})
    hidden->hide();

  KeepCaptionsWhole(FUi->centralwidget);
  NameForScreenReaders(*FUi);
  file->setAccessibleName(tr("Firmware file"));
  // The bars show the pages done of the step's pages once a page is done (Qtformview.cpp).
  for (QProgressBar* bar : {FUi->ProgressBar1, FUi->ProgressBar2, FUi->ProgressBar3, FUi->ProgressBar4})
    bar->setFormat(QStringLiteral("%v / %m"));
  // From the keyboard: Connect, then Write; the operator starts at Connect.
  setTabOrder(FUi->Button1, FUi->ButtonWrite);
  FUi->Button1->setFocus(Qt::OtherFocusReason);
  // Quit's keys close the window as its close box does, also while a run
  // has the File menu disabled.
  addAction(FUi->Quit1);
  setAcceptDrops(true);
  SetRecentFiles({});
  FixWindowSize(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
  emit Closing();
  event->accept();
}

void MainWindow::SetRecentFiles(const QStringList& files) {
  QMenu* menu = FUi->OpenRecent1;
  menu->clear();
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    QAction* item = menu->addAction(RecentItemText(i, path));
    item->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, path] { emit RecentFileChosen(path); });
  }
  if (!files.isEmpty()) {
    menu->addSeparator();
    QAction* clear = menu->addAction(tr("&Clear List"));
    clear->setObjectName(QStringLiteral("ClearRecent1"));
    connect(clear, &QAction::triggered, this, [this] { emit RecentFilesCleared(); });
  }
  menu->menuAction()->setEnabled(!files.isEmpty());
}

void MainWindow::ShowTitle(const QString& hexFile, const QString& state, const QString& release) {
  QStringList parts;
  if (!hexFile.isEmpty())
    parts << (release.isEmpty() ? QFileInfo(hexFile).fileName()
                                : QStringLiteral("%1 (%2)").arg(QFileInfo(hexFile).fileName(), release));
  if (!state.isEmpty()) parts << state;
  parts << QStringLiteral("Quarnel");
  setWindowTitle(parts.join(QStringLiteral(" \u2014 ")));
}

QString MainWindow::DroppableFile(const QMimeData* data) const {
  // A file is chosen as with Open: not while a run has the File menu disabled.
  if (!data || !FUi->File1->isEnabled() || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  const QString path = urls.front().toLocalFile();
  return LooksLikeFirmware(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppableFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppableFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  emit FileDropped(path);
}
