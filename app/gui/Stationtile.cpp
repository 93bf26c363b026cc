#include "Stationtile.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include "Verdictcolours.h"

namespace {
constexpr int kStepPixels = 15;  // the step line and the time
constexpr int kBarHeight = 8;    // the bar carries no text: its line says the pages
const char* const kStepCaptions[] = {
    QT_TRANSLATE_NOOP("MainForm", "Flash write :"), QT_TRANSLATE_NOOP("MainForm", "Eeprom write :"),
    QT_TRANSLATE_NOOP("MainForm", "Flash verify :"), QT_TRANSLATE_NOOP("MainForm", "Eeprom verify :")};
const char* const kStepNames[] = {QT_TRANSLATE_NOOP("StationTile", "Flash write"),
                                  QT_TRANSLATE_NOOP("StationTile", "EEPROM write"),
                                  QT_TRANSLATE_NOOP("StationTile", "Flash verify"),
                                  QT_TRANSLATE_NOOP("StationTile", "EEPROM verify")};

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                          static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                          static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

// Black or white, whichever reads on `background`.
QColor TextOn(const QColor& background) { return background.lightnessF() > 0.55 ? Qt::black : Qt::white; }

QString SecondsText(double seconds, int decimals) {
  return QCoreApplication::translate("StationWindow", "%1 s").arg(seconds, 0, 'f', decimals);
}
}  // namespace

ElidingLabel::ElidingLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), FMode(mode) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidingLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize ElidingLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()}; }

void ElidingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = contentsRect();
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), FMode, r.width()));
}

VerdictBand::VerdictBand(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  QFont large = font();
  large.setBold(true);
  large.setPixelSize(kLargestPixels);
  setFont(large);
}

QSize VerdictBand::minimumSizeHint() const {
  // The band keeps the large font's height whatever its word's font.
  QFont large = font();
  large.setPixelSize(kLargestPixels);
  return {0, QFontMetrics(large).height() + 4};
}

QSize VerdictBand::sizeHint() const { return minimumSizeHint(); }

void VerdictBand::SetWord(const QString& word) {
  setText(word);
  FitFont();
}

void VerdictBand::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  FitFont();
}

void VerdictBand::FitFont() {
  // The largest size at which the word fits; at the smallest it is elided.
  const int room = contentsRect().width() - 8;
  QFont f = font();
  int pixels = kLargestPixels;
  for (; pixels > kSmallestPixels; --pixels) {
    f.setPixelSize(pixels);
    if (QFontMetrics(f).horizontalAdvance(text()) <= room) break;
  }
  f.setPixelSize(pixels);
  if (f != font()) setFont(f);
}

StationTile::StationTile(int bay, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Tile%1").arg(bay));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setMinimumWidth(kMinimumWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(3);

  FPortLabel = new QLabel(this);
  FPortLabel->setObjectName(QStringLiteral("TilePort"));
  QFont bold = FPortLabel->font();
  bold.setBold(true);
  bold.setPixelSize(kStepPixels);
  FPortLabel->setFont(bold);
  FDevice = new ElidingLabel(this, Qt::ElideLeft);
  FDevice->setObjectName(QStringLiteral("TileDevice"));
  FDevice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* bayRow = new QHBoxLayout;
  bayRow->addWidget(FPortLabel);
  bayRow->addWidget(FDevice, 1);
  layout->addLayout(bayRow);

  FVerdict = new VerdictBand(this);
  FVerdict->setObjectName(QStringLiteral("TileVerdict"));
  layout->addWidget(FVerdict);

  QFont step = font();
  step.setPixelSize(kStepPixels);
  FStep = new ElidingLabel(this);
  FStep->setObjectName(QStringLiteral("TileStep"));
  FStep->setFont(step);
  FReason = new ElidingLabel(this);
  FReason->setObjectName(QStringLiteral("TileReason"));
  FReason->setFont(step);
  layout->addWidget(FStep);
  layout->addWidget(FReason);

  FProgress = new QProgressBar(this);
  FProgress->setObjectName(QStringLiteral("TileProgress"));
  // The pages are said in the step line: the bar draws no text of its own.
  FProgress->setTextVisible(false);
  FProgress->setFixedHeight(kBarHeight);
  FElapsed = new QLabel(this);
  FElapsed->setObjectName(QStringLiteral("TileElapsed"));
  FElapsed->setFont(step);
  FElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(FProgress, 1);
  timeRow->addWidget(FElapsed);
  layout->addLayout(timeRow);
  // Both lines' room is kept, so that a tile does not change its height
  // when a board fails, and the rows of tiles stay aligned.
  QSizePolicy keep = FReason->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  FReason->setSizePolicy(keep);
  FStep->setSizePolicy(keep);
  FReason->hide();
}

void StationTile::Show(const TBayDisplay& d) {
  FDisplay = d;
  FPort = d.Port;
  FPortLabel->setText(d.Port);
  // The face names the board by its serial and number; its product name is
  // in the tooltip, where it does not push them out of view.
  QStringList device;
  if (d.SerialNo >= 0) device << QCoreApplication::translate("StationWindow", "serial %1").arg(d.SerialNo);
  if (d.SerialNumber) device << QCoreApplication::translate("StationWindow", "number %1").arg(*d.SerialNumber);
  FDevice->setText(device.join(QStringLiteral(", ")));

  const bool running = d.Step >= 0;
  if (running && !FRunning) {
    // A board began: its time counts from here, the last one's reason goes.
    FRunning = true;
    FClock.start();
    FReason->clear();
    FElapsed->setText(SecondsText(0, 0));
  }
  if (running) {
    FStep->setText(QCoreApplication::translate("StationTile", "%1: %2 of %3 pages")
                       .arg(QCoreApplication::translate("StationTile", kStepNames[d.Step & 3]))
                       .arg(d.Page)
                       .arg(d.Pages));
  } else if (d.Verdict == TBayVerdict::None) {
    // Searching, connecting, the handshake's state: the station's own words.
    FStep->setText(d.State);
  } else {
    // The band says it; the line below says why a board failed.
    FStep->clear();
  }
  const bool failed = !running && d.Verdict == TBayVerdict::Failed;
  FReason->setVisible(failed);
  FStep->setVisible(!failed);

  FProgress->setRange(0, std::max(1, d.Pages));
  // A passed board shows a full bar; a failed one where it stopped.
  if (running)
    FProgress->setValue(std::min(d.Page, std::max(1, d.Pages)));
  else if (d.Verdict == TBayVerdict::Passed)
    FProgress->setValue(FProgress->maximum());
  else if (d.Verdict == TBayVerdict::None || d.Verdict == TBayVerdict::AlreadyWritten)
    FProgress->setValue(0);

  switch (running ? TBayVerdict::None : d.Verdict) {
    case TBayVerdict::None: FVerdict->SetWord(QString()); break;
    case TBayVerdict::Passed: FVerdict->SetWord(QCoreApplication::translate("StationWindow", "OK")); break;
    case TBayVerdict::Failed: FVerdict->SetWord(QCoreApplication::translate("StationWindow", "FAILED")); break;
    // Left alone: it passed with this firmware before.
    case TBayVerdict::AlreadyWritten:
      FVerdict->SetWord(QCoreApplication::translate("StationWindow", "already written"));
      break;
  }
  Tint(d);
  ShowTooltip();
}

void StationTile::Finished(const TUnitRecord& record) {
  FRunning = false;
  FElapsed->setText(SecondsText(record.ElapsedSeconds, 1));
  if (record.Passed()) {
    FReason->clear();
  } else {
    // The window's message that ended the board, in one line.
    const QString message = record.Message.simplified();
    FReason->setText(message.isEmpty() ? QCoreApplication::translate("StationTile", "The board was not written.")
                                       : message);
  }
  ShowTooltip();
}

void StationTile::Tick() {
  if (FRunning) FElapsed->setText(SecondsText(static_cast<double>(FClock.elapsed() / 1000), 0));
}

void StationTile::Tint(const TBayDisplay& d) {
  // From the palette's own base, so that a dark theme stays dark and its
  // text readable; the band takes the verdict's own colour.
  const QPalette& p = palette();
  const QColor base = p.color(QPalette::Base);
  QColor tile = p.color(QPalette::AlternateBase);
  QColor band = Mix(base, p.color(QPalette::Mid), 0.3);
  if (d.Step >= 0) {
    tile = Mix(base, p.color(QPalette::Highlight), 0.15);
    band = Mix(base, p.color(QPalette::Highlight), 0.3);
  } else if (d.Verdict == TBayVerdict::Passed || d.Verdict == TBayVerdict::AlreadyWritten) {
    tile = Mix(base, PassedColour(p), 0.15);
    band = PassedColour(p);
  } else if (d.Verdict == TBayVerdict::Failed) {
    tile = Mix(base, FailedColour(p), 0.15);
    band = FailedColour(p);
  }
  QPalette own = palette();
  own.setColor(QPalette::Window, tile);
  setPalette(own);
  QPalette bandPalette = FVerdict->palette();
  bandPalette.setColor(QPalette::Window, band);
  bandPalette.setColor(QPalette::WindowText, TextOn(band));
  FVerdict->setPalette(bandPalette);
}

void StationTile::ShowTooltip() {
  QStringList lines{FPort};
  if (!FDisplay.DeviceName.isEmpty()) lines << FDisplay.DeviceName;
  if (!FDevice->text().isEmpty()) lines << FDevice->text();
  if (!FDisplay.State.isEmpty() && FDisplay.Verdict == TBayVerdict::None) lines << FDisplay.State;
  if (FReason->isVisibleTo(this) && !FReason->text().isEmpty()) lines << FReason->text();
  for (size_t i = 0; i < FDisplay.Results.size(); ++i)
    // The main window's captions and words; a record's words are English.
    lines << QCoreApplication::translate("MainForm", kStepCaptions[i]) + QLatin1Char(' ') +
                 QCoreApplication::translate("MainWindow", qPrintable(FDisplay.Results[i]));
  setToolTip(lines.join(QLatin1Char('\n')));
}
