#pragma once
// The main window as the operator sees it: the widgets of MainForm.ui plus
// the two status bar panels, which a .ui file cannot place in a status bar.

#include <QMainWindow>
#include <memory>

namespace Ui {
class MainForm;
}

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  Ui::MainForm& Form() { return *FUi; }

 signals:
  // The window is closing; it closes whatever the handler does.
  void Closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::MainForm> FUi;
};
