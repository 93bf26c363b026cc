#include "Stationwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include "About.h"
#include "Aboutdialog.h"
#include "Activationwatcher.h"
#include "Logtarget.h"
#include "Stationmemory.h"
#include "Stationtile.h"
#include "Unitdatabase.h"
#include "ui_AboutForm.h"
#include "ui_StationForm.h"

namespace {
constexpr int kFigurePixels = 32;
// The settings' panel never takes more of the window's height than this,
// unfolded; it scrolls beyond.
constexpr int kSettingsMinimumHeight = 30;
// The tiles' area keeps at least one tile's height in view.
constexpr int kTileAreaMinimumHeight = 50;
}  // namespace

StationWindow::StationWindow(const TStationSettings& base, const TStationChoices& choices, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::StationForm>()) {
  FUi->setupUi(this);
  BuildMenu();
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
  FUi->CheckRequireSigned->setChecked(choices.RequireSigned);
  FUi->EditStationName->setText(choices.StationName);
  FUi->EditStationName->setPlaceholderText(DefaultStationName());
  ShowLogAndSerialChoices(choices);
  connect(FUi->ButtonStart, &QPushButton::clicked, this, [this] { FLogic->ButtonStartClick(Choices()); });
  connect(FUi->ButtonStop, &QPushButton::clicked, this, [this] { FLogic->ButtonStopClick(); });
  connect(FUi->ButtonFile, &QPushButton::clicked, this, [this] { FLogic->ButtonFileClick(); });
  connect(FUi->CheckAnyDevice, &QCheckBox::toggled, this,
          [this](bool checked) { FLogic->CheckAnyDeviceClick(checked); });
  // The figures read across the line: large values over small captions.
  for (QLabel* figure : {FUi->FigureStarted, FUi->FigurePassed, FUi->FigureFailed, FUi->FigureWritten,
                         FUi->FigureYield, FUi->FigureRate, FUi->FigureMean}) {
    QFont large = figure->font();
    large.setPixelSize(kFigurePixels);
    large.setBold(true);
    figure->setFont(large);
    figure->setAccessibleName(findChild<QLabel*>(QStringLiteral("Caption") + figure->objectName())->text());
  }
  // The figures take the rows the window's width leaves them.
  FUi->Figures->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FUi->FigureGrid->setHorizontalSpacing(2 * FUi->FigureGrid->horizontalSpacing() + 6);
  connect(FUi->CheckSkipPassed, &QCheckBox::toggled, this, [this] { ShowWrittenFigure(); });
  ShowWrittenFigure();
  connect(FUi->ComboSerialSource, &QComboBox::currentIndexChanged, this, [this] { ShowSerialSource(); });
  connect(FUi->ButtonSerialFile, &QToolButton::clicked, this, [this] { ChooseSerialFile(); });
  connect(FUi->ButtonLogFile, &QToolButton::clicked, this, [this] { ChooseLogFile(); });
  connect(FUi->EditLog, &QLineEdit::textChanged, this, [this] { ShowLogKind(); });
  ShowLogKind();
  // The settings fold away, so that the tiles have the room of the window;
  // unfolded they scroll rather than push the window beyond a small screen.
  FUi->SettingsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FUi->SettingsArea->setMinimumHeight(kSettingsMinimumHeight);
  connect(FUi->ButtonSettings, &QToolButton::toggled, this, [this](bool shown) { ShowSettings(shown); });
  ShowSettings(false);
  FUi->TileArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FUi->TileArea->setMinimumHeight(kTileAreaMinimumHeight);
  FUi->TileGrid->setSpacing(6);
  // The rows follow the area's own width, whatever changed it.
  FUi->TileArea->viewport()->installEventFilter(this);
  FElapsedTimer = new QTimer(this);
  FElapsedTimer->setInterval(1000);
  connect(FElapsedTimer, &QTimer::timeout, this, [this] {
    for (auto& [id, tile] : FTiles) tile->Tick();
  });
  FElapsedTimer->start();
  BindAbout();
  FLogic->FormCreate();
}

void StationWindow::BuildMenu() {
  FMenuBar = new QMenuBar(this);
  FMenuBar->setObjectName(QStringLiteral("MenuBar"));
  layout()->setMenuBar(FMenuBar);
  QMenu* file = FMenuBar->addMenu(tr("&File"));
  file->addAction(FUi->ActionOpen);
  file->addSeparator();
  file->addAction(FUi->ActionQuit);
  QMenu* station = FMenuBar->addMenu(tr("&Station"));
  station->addAction(FUi->ActionStart);
  station->addAction(FUi->ActionStop);
  QMenu* help = FMenuBar->addMenu(tr("&Help"));
  help->addAction(FUi->ActionAbout);
  // Escape stops as Shift+F5 does; both work from anywhere in the window.
  FUi->ActionStop->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::SHIFT | Qt::Key_F5)});
  for (QAction* a : {FUi->ActionOpen, FUi->ActionQuit, FUi->ActionStart, FUi->ActionStop, FUi->ActionAbout}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  // The menu does what the buttons do; the logic enables both alike.
  connect(FUi->ActionOpen, &QAction::triggered, FUi->ButtonFile, &QPushButton::click);
  connect(FUi->ActionStart, &QAction::triggered, FUi->ButtonStart, &QPushButton::click);
  connect(FUi->ActionStop, &QAction::triggered, FUi->ButtonStop, &QPushButton::click);
  connect(FUi->ActionQuit, &QAction::triggered, this, &QWidget::close);
}

void StationWindow::BindAbout() {
  FAboutDialog = new AboutDialog(this);
  FAboutView = std::make_unique<QtFormView>(FAboutDialog);
  FAboutForm = std::make_unique<TAboutForm>();
  FAboutForm->SetWebAddress(FAboutDialog->Form().Label1->text());
  FAboutForm->SetView(FAboutView.get());
  TAboutForm* form = FAboutForm.get();
  connect(FAboutDialog->Form().Button1, &QPushButton::clicked, this, [form] { form->Button1Click(); });
  connect(FAboutDialog, &AboutDialog::AddressClicked, this, [form] { form->Label1Click(); });
  new ActivationWatcher(FAboutDialog, [form] { form->FormActivate(); });
  connect(FUi->ActionAbout, &QAction::triggered, this, [form] { form->ShowModal(); });
}

void StationWindow::ShowSettings(bool shown) {
  const QSignalBlocker quiet(FUi->ButtonSettings);
  FUi->ButtonSettings->setChecked(shown);
  FUi->ButtonSettings->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
  FUi->SettingsArea->setVisible(shown);
}

void StationWindow::ShowWrittenFigure() {
  // Boards left as already written only come with the skip.
  const bool shown = FUi->CheckSkipPassed->isChecked() || FLogic->Figures().AlreadyWritten > 0;
  if (FUi->FigureWrittenBox->isVisibleTo(this) == shown && FFigureColumns) return;
  FUi->FigureWrittenBox->setVisible(shown);
  FFigureColumns = 0;
  RelayoutFigures();
}

void StationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
  RelayoutFigures();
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
  c.RequireSigned = FUi->CheckRequireSigned->isChecked();
  c.StationName = FUi->EditStationName->text().trimmed();
  c.LogKind = LogKindOf(c.LogFile);
  TStationSerialChoices& n = c.Serial;
  n.Source = static_cast<TSerialSourceKind>(FUi->ComboSerialSource->currentIndex());
  n.Address = FUi->EditSerialAddress->text().trimmed();
  n.Bytes = FUi->SpinSerialBytes->value();
  n.Format = static_cast<TSerialFormat>(FUi->ComboSerialFormat->currentIndex());
  n.CounterFile = FUi->EditSerialCounter->text().trimmed();
  n.Start = FUi->EditSerialStart->text().trimmed();
  n.Step = FUi->EditSerialStep->text().trimmed();
  n.ListFile = FUi->EditSerialList->text().trimmed();
  n.OverData = FUi->CheckSerialOverData->isChecked();
  return c;
}

void StationWindow::ShowLogAndSerialChoices(const TStationChoices& c) {
  // The combo boxes list the kinds in the order of their enumerations.
  const TStationSerialChoices& n = c.Serial;
  FUi->ComboSerialSource->setCurrentIndex(static_cast<int>(n.Source));
  FUi->EditSerialAddress->setText(n.Address);
  FUi->SpinSerialBytes->setValue(n.Bytes);
  FUi->ComboSerialFormat->setCurrentIndex(static_cast<int>(n.Format));
  FUi->EditSerialCounter->setText(n.CounterFile);
  FUi->EditSerialStart->setText(n.Start);
  FUi->EditSerialStep->setText(n.Step);
  FUi->EditSerialList->setText(n.ListFile);
  FUi->CheckSerialOverData->setChecked(n.OverData);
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
                     static_cast<QWidget*>(FUi->SpinSerialBytes), static_cast<QWidget*>(FUi->ComboSerialFormat),
                     static_cast<QWidget*>(FUi->CheckSerialOverData)})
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

void StationWindow::ChooseLogFile() {
  // A log may be new: a JSON-lines file or an SQLite file, by its name.
  const QString current = FUi->EditLog->text().trimmed();
  const QString chosen = QFileDialog::getSaveFileName(
      this, tr("Log file"), LogKindOf(current) == TLogKind::Postgres ? QString() : current,
      tr("JSON-lines files (*.jsonl);;SQLite files (*.sqlite *.db);;All files (*)"), nullptr,
      QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) FUi->EditLog->setText(chosen);
}

void StationWindow::ShowLogKind() {
  const QString log = FUi->EditLog->text().trimmed();
  QString kind;
  if (!log.isEmpty()) {
    switch (LogKindOf(log)) {
      case TLogKind::JsonLines: kind = tr("a JSON-lines file"); break;
      case TLogKind::Sqlite: kind = tr("an SQLite file"); break;
      case TLogKind::Postgres: kind = tr("a PostgreSQL database"); break;
    }
  }
  FUi->LabelLogKind->setText(kind);
}

QFrame* StationWindow::Tile(const QString& port) const {
  for (const auto& [id, tile] : FTiles)
    if (tile->Port() == port) return tile;
  return nullptr;
}

void StationWindow::showEvent(QShowEvent* event) {
  if (!FShown)
    if (const QScreen* screen = this->screen()) {
      // The default size where the screen has room for it, else the screen's.
      const QSize room = screen->availableGeometry().size() - (frameGeometry().size() - geometry().size());
      if (!isMaximized() && (width() > room.width() || height() > room.height()))
        resize(std::max(minimumSizeHint().width(), std::min(width(), room.width())),
               std::max(minimumSizeHint().height(), std::min(height(), room.height())));
    }
  QWidget::showEvent(event);
  // From the loop, so that the window is on the screen behind the box.
  if (!FShown) QTimer::singleShot(0, this, [this] { FLogic->FormShow(); });
  FShown = true;
}

QString StationWindow::CloseQuestion() const {
  const int writing = FLogic->BoardsBeingWritten();
  if (writing == 0) return QString();
  return writing == 1 ? tr("A board is being written. Stop it and close?")
                      : tr("%1 boards are being written. Stop them and close?").arg(writing);
}

bool StationWindow::MayClose() {
  const QString question = CloseQuestion();
  if (question.isEmpty()) return true;
  QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::Cancel, this);
  box.button(QMessageBox::Yes)->setText(tr("&Stop and close"));
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Yes;
}

void StationWindow::closeEvent(QCloseEvent* event) {
  // The close box, Quit, Ctrl+Q and the window manager's close all come
  // here; one that comes while the question is open is that same close.
  if (FClosing) {
    event->ignore();
    return;
  }
  FClosing = true;
  const bool close = MayClose();
  if (close) {
    // What the controls hold now is offered at the next start.
    RememberStationChoices(Choices());
    // The runs under way end as on the command line's SIGINT, each logged.
    FLogic->FormClose();
  }
  FClosing = false;
  if (close)
    event->accept();
  else
    event->ignore();
}

void StationWindow::BayAdded(int bay, const TBayDisplay& display) {
  auto* tile = new StationTile(bay, FUi->Tiles);
  FTiles[bay] = tile;
  tile->Show(display);
  Relayout();
}

void StationWindow::Relayout() {
  auto* grid = FUi->TileGrid;
  const int spacing = std::max(0, grid->horizontalSpacing());
  const QMargins m = grid->contentsMargins();
  const int width = FUi->TileArea->viewport()->width() - m.left() - m.right();
  const int fit = std::max(1, (width + spacing) / (StationTile::kMinimumWidth + spacing));
  const int columns = std::max(1, std::min(fit, static_cast<int>(FTiles.size())));
  int i = 0;
  for (auto& [id, tile] : FTiles) {
    grid->removeWidget(tile);
    grid->addWidget(tile, i / columns, i % columns);
    tile->show();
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

void StationWindow::RelayoutFigures() {
  // All figures in one row where the width takes them, else in two; never
  // one over another.
  std::vector<QWidget*> boxes;
  for (QWidget* box : {FUi->FigureStartedBox, FUi->FigurePassedBox, FUi->FigureFailedBox, FUi->FigureWrittenBox,
                       FUi->FigureYieldBox, FUi->FigureRateBox, FUi->FigureMeanBox})
    if (box->isVisibleTo(this)) boxes.push_back(box);
  const int count = static_cast<int>(boxes.size());
  const int spacing = FUi->FigureGrid->horizontalSpacing();
  int oneRow = spacing * (count - 1);
  int widest = 0;
  for (QWidget* box : boxes) {
    oneRow += box->sizeHint().width();
    widest = std::max(widest, box->sizeHint().width());
  }
  const int half = (count + 1) / 2;
  FUi->Figures->setMinimumWidth(half * widest + spacing * (half - 1));
  const int columns = FUi->Figures->width() >= oneRow ? count : half;
  if (columns == FFigureColumns) return;
  FFigureColumns = columns;
  for (QWidget* box : boxes) FUi->FigureGrid->removeWidget(box);
  for (int i = 0; i < count; ++i) FUi->FigureGrid->addWidget(boxes[static_cast<size_t>(i)], i / columns, i % columns);
  for (int c = 0; c < 7; ++c) FUi->FigureGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

void StationWindow::BayChanged(int bay, const TBayDisplay& display) {
  auto it = FTiles.find(bay);
  if (it != FTiles.end()) it->second->Show(display);
}

void StationWindow::BayRemoved(int bay, const QString&) {
  auto it = FTiles.find(bay);
  if (it == FTiles.end()) return;
  it->second->deleteLater();
  FTiles.erase(it);
  Relayout();
}

void StationWindow::UnitFinished(int bay, const TUnitRecord& record) {
  auto it = FTiles.find(bay);
  if (it != FTiles.end()) it->second->Finished(record);
  ShowWrittenFigure();
}

void StationWindow::Note(const QString& text) { FUi->LabelStatus->setText(text); }
