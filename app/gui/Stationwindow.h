#pragma once
// The station window: the controls of StationForm.ui (file, loop and log
// settings, Start and Stop, counts) and one tile per adapter, bound to the
// station logic (TStationForm). The tiles are the window's IStationView.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "Qtformview.h"
#include "Stationform.h"
#include "Stationview.h"

namespace Ui {
class StationForm;
}
class QFrame;
class QLabel;
class QProgressBar;

class StationWindow : public QWidget, public IStationView {
  Q_OBJECT

 public:
  StationWindow(const TStationSettings& base, const TStationChoices& choices, QWidget* parent = nullptr);
  ~StationWindow() override;

  TStationForm& Logic() { return *FLogic; }
  Ui::StationForm& Form() { return *FUi; }
  QtFormView& View() { return *FView; }
  // The tile of an adapter, by port; null when it has none.
  QFrame* Tile(const QString& port) const;
  // The choices as the controls hold them now.
  TStationChoices Choices() const;

  void BayAdded(int bay, const TBayDisplay& display) override;
  void BayChanged(int bay, const TBayDisplay& display) override;
  void BayRemoved(int bay, const QString& port) override;
  void UnitFinished(int bay, const TUnitRecord& record) override;
  void Note(const QString& text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct TTile {
    QFrame* Frame = nullptr;
    QLabel* Port = nullptr;
    QLabel* Device = nullptr;
    QLabel* Step = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Results = nullptr;
    QLabel* Verdict = nullptr;
    QLabel* Reason = nullptr;   // why the last board failed: the message text
    QLabel* Elapsed = nullptr;  // the board's time, counting while it runs
    bool Running = false;
    QElapsedTimer Clock;
  };
  void ShowLogAndSerialChoices(const TStationChoices& choices);
  // The serial-number fields of the chosen source.
  void ShowSerialSource();
  void ChooseSerialFile();
  void Show(TTile& tile, const TBayDisplay& display);
  void Tint(TTile& tile, const TBayDisplay& display);
  void Relayout();
  void TickElapsed();

  std::unique_ptr<Ui::StationForm> FUi;
  std::unique_ptr<QtFormView> FView;
  std::unique_ptr<TStationForm> FLogic;
  std::map<int, TTile> FTiles;
  bool FShown = false;
  int FColumns = 0;
  int FRows = 0;
  QTimer* FElapsedTimer = nullptr;
};
