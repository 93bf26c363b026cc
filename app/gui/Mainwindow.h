#pragma once
// The main window as the operator sees it: the widgets of MainForm.ui plus
// the two status bar panels, which a .ui file cannot place in a status bar,
// the names a screen reader gives the bars and results, File > Open Recent,
// and a HEX file or release package dropped on the window.

#include <QMainWindow>
#include <QStringList>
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

  // File > Open Recent lists `files`, newest first; without files it is disabled.
  void SetRecentFiles(const QStringList& files);
  // The title: the chosen file's name, then the connection state, then the
  // application ("firmware.hex — Connected — Quarnel"); parts that are empty
  // are left out. A release package's name is followed by `release`
  // ("firmware.qpkg (version 1.2.0, signer 0123456789abcdef) — ...").
  void ShowTitle(const QString& hexFile, const QString& state, const QString& release = QString());

 signals:
  // The window is closing; it closes whatever the handler does.
  void Closing();
  // A HEX file or a release package was dropped on the window while the File menu was enabled.
  void FileDropped(const QString& path);
  void RecentFileChosen(const QString& path);
  void RecentFilesCleared();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The file a drop carries, when it is one HEX file or package and a file may be chosen now.
  QString DroppableFile(const class QMimeData* data) const;

  std::unique_ptr<Ui::MainForm> FUi;
};
