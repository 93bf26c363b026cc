#pragma once
// The station window: the controls of StationForm.ui (file, Start and Stop,
// the settings in a panel that folds, the figures, a menu) and one tile per
// adapter (Stationtile.h), bound to the station logic (TStationForm). The
// tiles are the window's IStationView. Its minimum size fits a small screen
// at any scale: the settings fold and scroll, the tiles scroll, the figures
// go into two rows.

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
class AboutDialog;
class QFrame;
class QMenuBar;
class StationTile;
class TAboutForm;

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
  QMenuBar* MenuBar() const { return FMenuBar; }
  // Shows or folds the settings, as the Settings button does.
  void ShowSettings(bool shown);
  // The question a close asks while boards are being written; empty when
  // none is.
  QString CloseQuestion() const;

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
  void BuildMenu();
  void BindAbout();
  void ShowLogAndSerialChoices(const TStationChoices& choices);
  // The serial-number fields of the chosen source.
  void ShowSerialSource();
  void ChooseSerialFile();
  void ChooseLogFile();
  // The kind of log the name in the log field makes.
  void ShowLogKind();
  void ShowWrittenFigure();
  void Relayout();
  void RelayoutFigures();
  // True when the window may close: nothing is being written, or the
  // operator chose to stop it.
  bool MayClose();

  std::unique_ptr<Ui::StationForm> FUi;
  std::unique_ptr<QtFormView> FView;
  std::unique_ptr<TStationForm> FLogic;
  std::map<int, StationTile*> FTiles;
  QMenuBar* FMenuBar = nullptr;
  std::unique_ptr<TAboutForm> FAboutForm;
  AboutDialog* FAboutDialog = nullptr;
  std::unique_ptr<QtFormView> FAboutView;
  bool FShown = false;
  bool FClosing = false;
  int FColumns = 0;
  int FRows = 0;
  int FFigureColumns = 0;
  QTimer* FElapsedTimer = nullptr;
};
