#include "Stationwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Verdictcolours.h"
#include "ui_StationForm.h"

namespace {
constexpr int kTileColumns = 4;
const char* const kStepCaptions[] = {"Flash write :", "Eeprom write :", "Flash verify :", "Eeprom verify :"};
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
  connect(FUi->ButtonStart, &QPushButton::clicked, this, [this] { FLogic->ButtonStartClick(Choices()); });
  connect(FUi->ButtonStop, &QPushButton::clicked, this, [this] { FLogic->ButtonStopClick(); });
  connect(FUi->ButtonFile, &QPushButton::clicked, this, [this] { FLogic->ButtonFileClick(); });
  connect(FUi->CheckAnyDevice, &QCheckBox::toggled, this,
          [this](bool checked) { FLogic->CheckAnyDeviceClick(checked); });
  FLogic->FormCreate();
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
  return c;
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
  tile.Verdict->setFont(large);
  for (QWidget* w :
       {static_cast<QWidget*>(tile.Port), static_cast<QWidget*>(tile.Device), static_cast<QWidget*>(tile.Step),
        static_cast<QWidget*>(tile.Progress), static_cast<QWidget*>(tile.Results), static_cast<QWidget*>(tile.Verdict)})
    layout->addWidget(w);
  FTiles[bay] = tile;
  Show(FTiles[bay], display);
  Relayout();
}

void StationWindow::Relayout() {
  auto* grid = FUi->TileGrid;
  int i = 0;
  for (auto& [id, tile] : FTiles) {
    grid->removeWidget(tile.Frame);
    grid->addWidget(tile.Frame, i / kTileColumns, i % kTileColumns);
    tile.Frame->show();
    ++i;
  }
}

void StationWindow::Show(TTile& tile, const TBayDisplay& d) {
  tile.Port->setText(d.Port);
  QString device = d.DeviceName;
  if (d.SerialNo >= 0)
    device += (device.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("serial %1").arg(d.SerialNo);
  tile.Device->setText(device);
  tile.Step->setText(d.State);
  tile.Progress->setRange(0, std::max(1, d.Pages));
  // A passed board shows a full bar; a failed one where it stopped.
  if (d.Step >= 0)
    tile.Progress->setValue(std::min(d.Page, std::max(1, d.Pages)));
  else if (d.Verdict == TBayVerdict::Passed)
    tile.Progress->setValue(tile.Progress->maximum());
  else if (d.Verdict == TBayVerdict::None)
    tile.Progress->setValue(0);
  QStringList results;
  for (size_t i = 0; i < d.Results.size(); ++i)
    results << QLatin1String(kStepCaptions[i]) + QLatin1Char(' ') + d.Results[i];
  tile.Results->setText(results.join(QLatin1Char('\n')));
  switch (d.Verdict) {
    case TBayVerdict::None: tile.Verdict->setText(QString()); break;
    case TBayVerdict::Passed:
      tile.Verdict->setText(QStringLiteral("OK"));
      tile.Verdict->setStyleSheet(QStringLiteral("color: %1").arg(PassedColour(palette()).name()));
      break;
    case TBayVerdict::Failed:
      tile.Verdict->setText(QStringLiteral("FAILED"));
      tile.Verdict->setStyleSheet(QStringLiteral("color: %1").arg(FailedColour(palette()).name()));
      break;
  }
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

void StationWindow::UnitFinished(int, const TUnitRecord&) {}

void StationWindow::Note(const QString& text) { FUi->LabelStatus->setText(text); }
