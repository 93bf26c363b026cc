#pragma once
// One adapter's tile in the station window, made to be read from two metres:
// the bay (port, and the board's serial or number), a band in the verdict's
// colour with the verdict word, the reason in one line when the board
// failed, the step with its pages while one runs, and the board's time. The
// four step results and the whole reason are in its tooltip. Every text on
// it is a sentence of the window's language; none is cut by its neighbour.

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>

#include "Stationview.h"

class QProgressBar;

// A label that draws its text elided at its width, so that a long text never
// widens its tile; text() is the whole text.
class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidingLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode FMode;
};

// The verdict's band: its word in a large font, made smaller until it fits
// the band's width, whatever the language.
class VerdictBand : public QLabel {
  Q_OBJECT

 public:
  explicit VerdictBand(QWidget* parent = nullptr);
  void SetWord(const QString& word);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

  static constexpr int kLargestPixels = 32;  // reads at two metres
  static constexpr int kSmallestPixels = 12;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitFont();
};

class StationTile : public QFrame {
  Q_OBJECT

 public:
  explicit StationTile(int bay, QWidget* parent = nullptr);

  // A tile is never narrower than this; the window fits as many across as
  // its width takes.
  static constexpr int kMinimumWidth = 280;

  const QString& Port() const { return FPort; }
  void Show(const TBayDisplay& display);
  void Finished(const TUnitRecord& record);
  // Counts the running board's seconds on.
  void Tick();

 private:
  void Tint(const TBayDisplay& display);
  void ShowTooltip();

  QString FPort;
  QLabel* FPortLabel = nullptr;
  ElidingLabel* FDevice = nullptr;
  VerdictBand* FVerdict = nullptr;
  ElidingLabel* FStep = nullptr;
  ElidingLabel* FReason = nullptr;
  QProgressBar* FProgress = nullptr;
  QLabel* FElapsed = nullptr;
  TBayDisplay FDisplay;
  bool FRunning = false;
  QElapsedTimer FClock;
};
