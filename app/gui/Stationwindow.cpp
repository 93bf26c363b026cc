#include "Stationwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Stationmemory.h"
#include "Verdictcolours.h"
#include "ui_StationForm.h"

namespace {
// A tile is never narrower than this; the window fits as many across as its
// width takes, in rows, never with a horizontal scroll bar.
constexpr int kTileMinimumWidth = 280;
constexpr int kVerdictPixels = 32;  // reads at two metres
constexpr int kStepPixels = 15;     // the bay's step and page count
constexpr int kFigurePixels = 32;
const char* const kStepCaptions[] = {
    QT_TRANSLATE_NOOP("MainForm", "Flash write :"), QT_TRANSLATE_NOOP("MainForm", "Eeprom write :"),
    QT_TRANSLATE_NOOP("MainForm", "Flash verify :"), QT_TRANSLATE_NOOP("MainForm", "Eeprom verify :")};
}  // namespace

StationWindow::StationWindow(const TStationSettings& base, const TStationChoices& choices, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::StationForm>()) {
  FUi->setupUi(this);
  FView = std::make_unique<QtFormView>(this);
  FLogic = std::make_unique<TStationForm>(base);
  FLogic->SetViews(FView.get(), this);
  FLogic->SetChoices(choices);
  FUi->CheckLoop->setChecked(choices.Loop);
  FUi->SpinSettle->setValue(choices.SettleSeconds);
  FUi->EditLog->setText(choices.LogFile);
  FUi->CheckEraseFirst->setChecked(choices.EraseFirst);
  FUi->CheckVerifyAll->setChecked(choices.VerifyAll);
  FUi->CheckAllowUnwritten->setChecked(choices.AllowUnwritten);
  FUi->CheckAnyDevice->setChecked(choices.AnyDevice);
  FUi->CheckSkipPassed->setChecked(choices.SkipPassed);
  ShowLogAndSerialChoices(choices);
  connect(FUi->ButtonStart, &QPushButton::clicked, this, [this] { FLogic->ButtonStartClick(Choices()); });
  connect(FUi->ButtonStop, &QPushButton::clicked, this, [this] { FLogic->ButtonStopClick(); });
  connect(FUi->ButtonFile, &QPushButton::clicked, this, [this] { FLogic->ButtonFileClick(); });
  connect(FUi->CheckAnyDevice, &QCheckBox::toggled, this,
          [this](bool checked) { FLogic->CheckAnyDeviceClick(checked); });
  // The figures read across the line: large values over small captions.
  for (QLabel* figure :
       {FUi->FigureStarted, FUi->FigurePassed, FUi->FigureFailed, FUi->FigureYield, FUi->FigureRate, FUi->FigureMean}) {
    QFont large = figure->font();
    large.setPixelSize(kFigurePixels);
    large.setBold(true);
    figure->setFont(large);
    figure->setAccessibleName(findChild<QLabel*>(QStringLiteral("Caption") + figure->objectName())->text());
  }
  connect(FUi->ComboSerialSource, &QComboBox::currentIndexChanged, this, [this] { ShowSerialSource(); });
  connect(FUi->ButtonSerialFile, &QToolButton::clicked, this, [this] { ChooseSerialFile(); });
  FUi->TileArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows follow the area's own width, whatever changed it.
  FUi->TileArea->viewport()->installEventFilter(this);
  FElapsedTimer = new QTimer(this);
  FElapsedTimer->setInterval(1000);
  connect(FElapsedTimer, &QTimer::timeout, this, [this] { TickElapsed(); });
  FElapsedTimer->start();
  FLogic->FormCreate();
}

void StationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

bool StationWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FUi->TileArea->viewport() && event->type() == QEvent::Resize) Relayout();
  return QWidget::eventFilter(watched, event);
}

StationWindow::~StationWindow() {
  // The station goes first: its bays report to the tiles until they stop.
  FLogic.reset();
}

TStationChoices StationWindow::Choices() const {
  TStationChoices c;
  c.HexFile = FUi->LabelFile->text();
  c.Loop = FUi->CheckLoop->isChecked();
  c.SettleSeconds = FUi->SpinSettle->value();
  c.LogFile = FUi->EditLog->text().trimmed();
  c.EraseFirst = FUi->CheckEraseFirst->isChecked();
  c.VerifyAll = FUi->CheckVerifyAll->isChecked();
  c.AllowUnwritten = FUi->CheckAllowUnwritten->isChecked();
  c.AnyDevice = FUi->CheckAnyDevice->isChecked();
  c.SkipPassed = FUi->CheckSkipPassed->isChecked();
  c.LogKind = static_cast<TLogKind>(FUi->ComboLogKind->currentIndex());
  TStationSerialChoices& n = c.Serial;
  n.Source = static_cast<TSerialSourceKind>(FUi->ComboSerialSource->currentIndex());
  n.Address = FUi->EditSerialAddress->text().trimmed();
  n.Bytes = FUi->SpinSerialBytes->value();
  n.Format = static_cast<TSerialFormat>(FUi->ComboSerialFormat->currentIndex());
  n.CounterFile = FUi->EditSerialCounter->text().trimmed();
  n.Start = FUi->EditSerialStart->text().trimmed();
  n.Step = FUi->EditSerialStep->text().trimmed();
  n.ListFile = FUi->EditSerialList->text().trimmed();
  return c;
}

void StationWindow::ShowLogAndSerialChoices(const TStationChoices& c) {
  // The combo boxes list the kinds in the order of their enumerations.
  FUi->ComboLogKind->setCurrentIndex(static_cast<int>(c.LogKind));
  const TStationSerialChoices& n = c.Serial;
  FUi->ComboSerialSource->setCurrentIndex(static_cast<int>(n.Source));
  FUi->EditSerialAddress->setText(n.Address);
  FUi->SpinSerialBytes->setValue(n.Bytes);
  FUi->ComboSerialFormat->setCurrentIndex(static_cast<int>(n.Format));
  FUi->EditSerialCounter->setText(n.CounterFile);
  FUi->EditSerialStart->setText(n.Start);
  FUi->EditSerialStep->setText(n.Step);
  FUi->EditSerialList->setText(n.ListFile);
  ShowSerialSource();
}

void StationWindow::ShowSerialSource() {
  // Only the fields of the chosen source are in view; without one, where
  // the number would go is no question.
  const auto source = static_cast<TSerialSourceKind>(FUi->ComboSerialSource->currentIndex());
  const bool counter = source == TSerialSourceKind::Counter;
  const bool list = source == TSerialSourceKind::List;
  FUi->EditSerialCounter->setVisible(counter);
  FUi->EditSerialList->setVisible(list);
  FUi->CaptionSerialFile->setVisible(counter || list);
  FUi->ButtonSerialFile->setVisible(counter || list);
  for (QWidget* w : {static_cast<QWidget*>(FUi->CaptionSerialStart), static_cast<QWidget*>(FUi->EditSerialStart),
                     static_cast<QWidget*>(FUi->CaptionSerialStep), static_cast<QWidget*>(FUi->EditSerialStep)})
    w->setVisible(counter);
  for (QWidget* w : {static_cast<QWidget*>(FUi->CaptionSerialAddress), static_cast<QWidget*>(FUi->EditSerialAddress),
                     static_cast<QWidget*>(FUi->SpinSerialBytes), static_cast<QWidget*>(FUi->ComboSerialFormat)})
    w->setEnabled(counter || list);
}

void StationWindow::ChooseSerialFile() {
  const bool counter =
      static_cast<TSerialSourceKind>(FUi->ComboSerialSource->currentIndex()) == TSerialSourceKind::Counter;
  QLineEdit* edit = counter ? FUi->EditSerialCounter : FUi->EditSerialList;
  // A counter may be new (Start and Step make it); a list must exist.
  const QString chosen = counter ? QFileDialog::getSaveFileName(this, tr("Counter file"), edit->text(), QString(),
                                                                nullptr, QFileDialog::DontConfirmOverwrite)
                                 : QFileDialog::getOpenFileName(this, tr("List file"), edit->text());
  if (!chosen.isEmpty()) edit->setText(chosen);
}

QFrame* StationWindow::Tile(const QString& port) const {
  for (const auto& [id, tile] : FTiles)
    if (tile.Port->text() == port) return tile.Frame;
  return nullptr;
}

void StationWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // From the loop, so that the window is on the screen behind the box.
  if (!FShown) QTimer::singleShot(0, this, [this] { FLogic->FormShow(); });
  FShown = true;
}

void StationWindow::closeEvent(QCloseEvent* event) {
  // What the controls hold now is offered at the next start.
  RememberStationChoices(Choices());
  FLogic->FormClose();
  event->accept();
}

void StationWindow::BayAdded(int bay, const TBayDisplay& display) {
  TTile tile;
  tile.Frame = new QFrame(FUi->Tiles);
  tile.Frame->setObjectName(QStringLiteral("Tile%1").arg(bay));
  tile.Frame->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(tile.Frame);
  tile.Port = new QLabel(tile.Frame);
  tile.Port->setObjectName(QStringLiteral("TilePort"));
  QFont bold = tile.Port->font();
  bold.setBold(true);
  tile.Port->setFont(bold);
  tile.Device = new QLabel(tile.Frame);
  tile.Device->setObjectName(QStringLiteral("TileDevice"));
  tile.Step = new QLabel(tile.Frame);
  tile.Step->setObjectName(QStringLiteral("TileStep"));
  tile.Progress = new QProgressBar(tile.Frame);
  tile.Progress->setObjectName(QStringLiteral("TileProgress"));
  tile.Results = new QLabel(tile.Frame);
  tile.Results->setObjectName(QStringLiteral("TileResults"));
  tile.Verdict = new QLabel(tile.Frame);
  tile.Verdict->setObjectName(QStringLiteral("TileVerdict"));
  tile.Verdict->setAlignment(Qt::AlignCenter);
  QFont large = tile.Verdict->font();
  large.setPointSize(large.pointSize() * 2 + 4);
  large.setBold(true);
  large.setPixelSize(kVerdictPixels);
  tile.Verdict->setFont(large);
  QFont step = tile.Step->font();
  step.setPixelSize(kStepPixels);
  tile.Step->setFont(step);
  tile.Progress->setFont(step);
  tile.Progress->setFormat(QStringLiteral("%v / %m"));
  tile.Progress->setTextVisible(true);
  tile.Reason = new QLabel(tile.Frame);
  tile.Reason->setObjectName(QStringLiteral("TileReason"));
  tile.Reason->setWordWrap(true);
  tile.Elapsed = new QLabel(tile.Frame);
  tile.Elapsed->setObjectName(QStringLiteral("TileElapsed"));
  tile.Elapsed->setAlignment(Qt::AlignCenter);
  tile.Frame->setAutoFillBackground(true);
  tile.Frame->setMinimumWidth(kTileMinimumWidth);
  for (QWidget* w :
       {static_cast<QWidget*>(tile.Port), static_cast<QWidget*>(tile.Device), static_cast<QWidget*>(tile.Step),
        static_cast<QWidget*>(tile.Progress), static_cast<QWidget*>(tile.Results), static_cast<QWidget*>(tile.Verdict),
        static_cast<QWidget*>(tile.Reason), static_cast<QWidget*>(tile.Elapsed)})
    layout->addWidget(w);
  layout->addStretch(1);
  FTiles[bay] = tile;
  Show(FTiles[bay], display);
  Relayout();
}

void StationWindow::Relayout() {
  auto* grid = FUi->TileGrid;
  const int spacing = std::max(0, grid->horizontalSpacing());
  const QMargins m = grid->contentsMargins();
  const int width = FUi->TileArea->viewport()->width() - m.left() - m.right();
  const int fit = std::max(1, (width + spacing) / (kTileMinimumWidth + spacing));
  const int columns = std::max(1, std::min(fit, static_cast<int>(FTiles.size())));
  int i = 0;
  for (auto& [id, tile] : FTiles) {
    grid->removeWidget(tile.Frame);
    grid->addWidget(tile.Frame, i / columns, i % columns);
    tile.Frame->show();
    ++i;
  }
  // Equal widths: every used column stretches alike, the others not at all.
  for (int c = 0; c < std::max(columns, FColumns); ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
  FColumns = columns;
  // Tiles keep their own height; the room below the last row stays empty.
  const int rows = (i + columns - 1) / columns;
  for (int r = 0; r <= std::max(rows, FRows); ++r) grid->setRowStretch(r, r == rows ? 1 : 0);
  FRows = rows;
}

namespace {
QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                          static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                          static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}
}  // namespace

void StationWindow::Tint(TTile& tile, const TBayDisplay& d) {
  // From the palette's own base, so that a dark theme stays dark and its
  // text readable; the verdict only leans it towards green or red.
  const QPalette& p = palette();
  const QColor base = p.color(QPalette::Base);
  QColor tint;
  if (d.Step >= 0)
    tint = Mix(base, p.color(QPalette::Highlight), 0.25);
  else if (d.Verdict == TBayVerdict::Passed || d.Verdict == TBayVerdict::AlreadyWritten)
    tint = Mix(base, PassedColour(p), 0.2);
  else if (d.Verdict == TBayVerdict::Failed)
    tint = Mix(base, FailedColour(p), 0.2);
  else
    tint = p.color(QPalette::AlternateBase);
  QPalette own = tile.Frame->palette();
  own.setColor(QPalette::Window, tint);
  tile.Frame->setPalette(own);
}

void StationWindow::TickElapsed() {
  for (auto& [id, tile] : FTiles)
    if (tile.Running) tile.Elapsed->setText(tr("%1 s").arg(tile.Clock.elapsed() / 1000));
}

void StationWindow::Show(TTile& tile, const TBayDisplay& d) {
  tile.Port->setText(d.Port);
  QString device = d.DeviceName;
  if (d.SerialNo >= 0)
    device += (device.isEmpty() ? QString() : QStringLiteral(", ")) + tr("serial %1").arg(d.SerialNo);
  if (d.SerialNumber)
    device += (device.isEmpty() ? QString() : QStringLiteral(", ")) + tr("number %1").arg(*d.SerialNumber);
  tile.Device->setText(device);
  tile.Step->setText(d.State);
  tile.Progress->setRange(0, std::max(1, d.Pages));
  // A bay with no step under way has no pages to count.
  tile.Progress->setFormat(d.Pages > 0 ? QStringLiteral("%v / %m") : QString());
  // A passed board shows a full bar; a failed one where it stopped.
  if (d.Step >= 0)
    tile.Progress->setValue(std::min(d.Page, std::max(1, d.Pages)));
  else if (d.Verdict == TBayVerdict::Passed)
    tile.Progress->setValue(tile.Progress->maximum());
  else if (d.Verdict == TBayVerdict::None || d.Verdict == TBayVerdict::AlreadyWritten)
    tile.Progress->setValue(0);
  QStringList results;
  for (size_t i = 0; i < d.Results.size(); ++i)
    // The main window's captions and words; a record's words are English.
    results << QCoreApplication::translate("MainForm", kStepCaptions[i]) + QLatin1Char(' ') +
                   QCoreApplication::translate("MainWindow", qPrintable(d.Results[i]));
  tile.Results->setText(results.join(QLatin1Char('\n')));
  if (d.Step >= 0 && !tile.Running) {
    // A board began: its time counts from here, the last one's reason goes.
    tile.Running = true;
    tile.Clock.start();
    tile.Reason->clear();
    tile.Elapsed->setText(tr("%1 s").arg(0));
  }
  switch (d.Step >= 0 ? TBayVerdict::None : d.Verdict) {
    case TBayVerdict::None: tile.Verdict->setText(QString()); break;
    case TBayVerdict::Passed:
      tile.Verdict->setText(tr("OK"));
      tile.Verdict->setStyleSheet(QStringLiteral("color: %1").arg(PassedColour(palette()).name()));
      break;
    case TBayVerdict::Failed:
      tile.Verdict->setText(tr("FAILED"));
      tile.Verdict->setStyleSheet(QStringLiteral("color: %1").arg(FailedColour(palette()).name()));
      break;
    case TBayVerdict::AlreadyWritten:
      // Left alone: it passed with this firmware before.
      tile.Verdict->setText(tr("already written"));
      tile.Verdict->setStyleSheet(QStringLiteral("color: %1").arg(PassedColour(palette()).name()));
      break;
  }
  Tint(tile, d);
}

void StationWindow::BayChanged(int bay, const TBayDisplay& display) {
  auto it = FTiles.find(bay);
  if (it != FTiles.end()) Show(it->second, display);
}

void StationWindow::BayRemoved(int bay, const QString&) {
  auto it = FTiles.find(bay);
  if (it == FTiles.end()) return;
  it->second.Frame->deleteLater();
  FTiles.erase(it);
  Relayout();
}

void StationWindow::UnitFinished(int bay, const TUnitRecord& record) {
  auto it = FTiles.find(bay);
  if (it == FTiles.end()) return;
  TTile& tile = it->second;
  tile.Running = false;
  tile.Elapsed->setText(tr("%1 s").arg(record.ElapsedSeconds, 0, 'f', 1));
  tile.Reason->setText(record.Passed() ? QString() : record.Message.trimmed());
}

void StationWindow::Note(const QString& text) { FUi->LabelStatus->setText(text); }
