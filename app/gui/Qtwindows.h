#pragma once
// The application's three Qt windows, each with its view, bound to the logic
// of TApplicationForms: widget signals call the logic's handlers, window
// activation calls its activation handler, closing calls FormClose.

#include <QObject>
#include <QString>
#include <memory>

#include "Aboutdialog.h"
#include "Application.h"
#include "Mainwindow.h"
#include "Portsearchdialog.h"
#include "Qtformview.h"
#include "Recentfiles.h"

class ActivationWatcher;

class QtWindows : public QObject {
 public:
  // `profilePath` empty reads ./setup.ini.
  explicit QtWindows(const QString& profilePath = QString());
  ~QtWindows() override;

  // Shows the main window; its first activation opens the port search.
  void Show();
  // The file named at start: chosen as with Open, and offered in place of
  // the profile's firmware file once a device is accepted. False, with the
  // reason in `error`, when it is not a file that can be read; the window
  // then says so in a warning box at its first activation, before the search.
  // A release package that fails a check is refused at once, with its own box.
  bool StartWithFile(const QString& path, QString* error);

  TApplicationForms& Forms() { return *FForms; }
  MainWindow& Main() { return *FMainWindow; }
  AboutDialog& About() { return *FAboutDialog; }
  PortSearchDialog& PortSearch() { return *FPortSearchDialog; }
  QtFormView& MainView() { return *FMainView; }
  QtFormView& AboutView() { return *FAboutView; }
  QtFormView& PortSearchView() { return *FPortSearchView; }

 private:
  void BindMainWindow();
  void BindPortSearch();
  void BindAbout();
  void BindFileChoice();
  void ChooseRecentFile(const QString& path);
  void ShowTitle();

  QString FShownState;  // the status text the title repeats
  QString FRunEnd;      // how the last run ended, shown in its place until the next run or file
  QString FStartWarning;
  bool FShowingStartWarning = false;

  std::unique_ptr<TApplicationForms> FForms;
  std::unique_ptr<MainWindow> FMainWindow;
  std::unique_ptr<AboutDialog> FAboutDialog;
  std::unique_ptr<PortSearchDialog> FPortSearchDialog;
  // Views are declared apart from their windows: see the destructor for the order.
  std::unique_ptr<QtFormView> FMainView;
  std::unique_ptr<QtFormView> FAboutView;
  std::unique_ptr<QtFormView> FPortSearchView;
  RecentFiles FRecentFiles;
};
