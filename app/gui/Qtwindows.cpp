#include "Qtwindows.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "Activationwatcher.h"
#include "Formstate.h"
#include "Profilebridge.h"
#include "Quarnelapplication.h"
#include "Windowframe.h"
#include "ui_AboutForm.h"
#include "ui_MainForm.h"
#include "ui_PortSearchForm.h"

namespace {

// The logic guards its own handlers; this keeps an error that slips past
// them from unwinding through Qt's signal code.
template <typename Handler>
void RunGuarded(const Handler& handler) {
  try {
    handler();
  } catch (...) {
    QuarnelApplication::ShowEscapedError(std::current_exception());
  }
}

// Takes no arguments, so signals of any signature can call it.
template <typename Handler>
auto Guarded(Handler handler) {
  return [handler] { RunGuarded(handler); };
}

}  // namespace

QtWindows::QtWindows(const QString& profilePath) : FForms(std::make_unique<TApplicationForms>()) {
  // Created in the application's order: main window, About, port search.
  FMainWindow = std::make_unique<MainWindow>();
  FMainView = std::make_unique<QtFormView>(FMainWindow.get());
  FAboutDialog = std::make_unique<AboutDialog>(FMainWindow.get());
  FAboutView = std::make_unique<QtFormView>(FAboutDialog.get());
  FPortSearchDialog = std::make_unique<PortSearchDialog>(FMainWindow.get());
  FPortSearchView = std::make_unique<QtFormView>(FPortSearchDialog.get());

  TMainForm& mainForm = *FForms->MainForm;
  if (!profilePath.isEmpty()) mainForm.SetProfilePath(profilePath);
  mainForm.SetView(FMainView.get());
  FForms->AboutForm->SetWebAddress(FAboutDialog->Form().Label1->text());
  FForms->AboutForm->SetView(FAboutView.get());
  FForms->PortSearchForm->SetView(FPortSearchView.get());

  BindMainWindow();
  BindAbout();
  BindPortSearch();
  BindFileChoice();
  RunGuarded([&mainForm] { mainForm.FormCreate(); });
}

bool QtWindows::StartWithFile(const QString& path, QString* error) {
  const QFileInfo file(path);
  const char* reason = nullptr;
  if (!file.exists())
    reason = QT_TRANSLATE_NOOP("QtWindows", "there is no such file");
  else if (!file.isFile())
    reason = QT_TRANSLATE_NOOP("QtWindows", "it is not a regular file");
  else if (!file.isReadable())
    reason = QT_TRANSLATE_NOOP("QtWindows", "it cannot be read (permissions)");
  if (reason) {
    // English on stderr, as the program's other messages there; the window
    // in the operator's language.
    if (error) *error = QStringLiteral("%1: %2").arg(path, QLatin1String(reason));
    FStartWarning = QCoreApplication::translate("QtWindows", "The firmware file cannot be used: %1")
                        .arg(QStringLiteral("%1: %2").arg(path, QCoreApplication::translate("QtWindows", reason)));
    return false;
  }
  const QString absolute = file.absoluteFilePath();
  // A release package that fails a check has said so in its box; the profile's file stays.
  bool chosen = false;
  RunGuarded([this, absolute, &chosen] { chosen = FForms->MainForm->ChooseHexFile(absolute); });
  if (!chosen) {
    if (error) *error = QStringLiteral("%1: the release package is refused").arg(path);
    return false;
  }
  SetProfileFirmwareFile(absolute);
  return true;
}

QtWindows::~QtWindows() {
  if (FForms && FForms->MainForm) RunGuarded([this] { FForms->MainForm->FormDestroy(); });
  // Windows go first, so no widget signal reaches the logic while it goes;
  // the views outlive the logic that holds them and do nothing without windows.
  FPortSearchDialog.reset();
  FAboutDialog.reset();
  FMainWindow.reset();
  FForms.reset();
}

void QtWindows::Show() {
  CentreOnScreen(FMainWindow.get());
  FMainWindow->show();
}

void QtWindows::BindMainWindow() {
  TMainForm* form = FForms->MainForm.get();
  Ui::MainForm& ui = FMainWindow->Form();
  const struct {
    QPushButton* Button;
    void (TMainForm::*Handler)();
  } buttons[] = {
      {ui.Button1, &TMainForm::Button1Click},   {ui.ButtonWrite, &TMainForm::ButtonWriteClick},
      {ui.Button4, &TMainForm::VerifyClick},   {ui.Button11, &TMainForm::EraseAllClick},
      {ui.Button12, &TMainForm::StartApplicationClick},
  };
  for (const auto& b : buttons) {
    auto handler = b.Handler;
    connect(b.Button, &QPushButton::clicked, this, Guarded([form, handler] { (form->*handler)(); }));
  }
  // Ctrl+O reaches the item also while a run has the File menu disabled.
  connect(ui.Open1, &QAction::triggered, this, Guarded([form, &ui] {
            if (ui.File1->isEnabled()) form->Open1Click();
          }));
  connect(ui.Quit1, &QAction::triggered, FMainWindow.get(), &QWidget::close);
  connect(ui.About1, &QAction::triggered, this, Guarded([form] { form->About1Click(); }));
  connect(ui.ComboBox1, &QComboBox::currentIndexChanged, this,
          [form](int index) { RunGuarded([form, index] { form->ServerAddressChange(index); }); });
  connect(FMainWindow.get(), &MainWindow::Closing, this, Guarded([form] { form->FormClose(); }));

  // The application counts as activated when its main window first shows,
  // whether or not a window manager hands it the focus.
  auto activate = Guarded([this, form] {
    // A file named at start that cannot be used is said before the search
    // opens, not under it; activations while the box is open wait for it.
    if (FShowingStartWarning) return;
    if (!FStartWarning.isEmpty()) {
      FShowingStartWarning = true;
      QMessageBox::warning(FMainWindow.get(), QStringLiteral("Quarnel"), FStartWarning);
      FShowingStartWarning = false;
      FStartWarning.clear();
    }
    form->ApplicationEvents1Activate();
  });
  new ActivationWatcher(FMainWindow.get(), activate);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this, activate](Qt::ApplicationState state) {
    // The handler may open the modal port search: run it from the loop, not
    // from inside the platform's notification.
    if (state == Qt::ApplicationActive) QTimer::singleShot(0, this, activate);
  });
}

void QtWindows::BindPortSearch() {
  TPortSearchForm* form = FForms->PortSearchForm.get();
  Ui::PortSearchForm& ui = FPortSearchDialog->Form();
  connect(ui.Button1, &QPushButton::clicked, this, Guarded([form] { form->Button1Click(); }));
  connect(ui.Button2, &QPushButton::clicked, this, Guarded([form] { form->Button2Click(); }));
  // Every way of closing the window ends in finished(): Close(), the close box, Escape.
  connect(FPortSearchDialog.get(), &QDialog::finished, this, Guarded([form] { form->FormClose(); }));
  new ActivationWatcher(FPortSearchDialog.get(), Guarded([form] { form->FormActivate(); }));
}

void QtWindows::BindAbout() {
  TAboutForm* form = FForms->AboutForm.get();
  Ui::AboutForm& ui = FAboutDialog->Form();
  connect(ui.Button1, &QPushButton::clicked, this, Guarded([form] { form->Button1Click(); }));
  connect(FAboutDialog.get(), &AboutDialog::AddressClicked, this, Guarded([form] { form->Label1Click(); }));
  new ActivationWatcher(FAboutDialog.get(), Guarded([form] { form->FormActivate(); }));
}

void QtWindows::BindFileChoice() {
  TMainForm* form = FForms->MainForm.get();
  MainWindow* window = FMainWindow.get();
  connect(window, &MainWindow::FileDropped, this,
          [form](const QString& path) { RunGuarded([form, path] { form->ChooseHexFile(path); }); });
  connect(window, &MainWindow::RecentFileChosen, this, [this](const QString& path) { ChooseRecentFile(path); });
  connect(window, &MainWindow::RecentFilesCleared, this, [this] {
    FRecentFiles.Clear();
    FMainWindow->SetRecentFiles({});
  });
  connect(form, &TMainForm::HexFileChosen, this, [this](const QString& path) {
    FRunEnd.clear();
    FRecentFiles.Add(path);
    FMainWindow->SetRecentFiles(FRecentFiles.Files());
    FMainView->SetOpenFolder(FRecentFiles.LastFolder());
    ShowTitle();
  });
  connect(form, &TMainForm::StateChanged, this, [this](TConnectionState state) {
    FShownState = StatusText(state);
    ShowTitle();
  });
  // A run that failed stays in the title after its message is gone, though
  // the status may still read "Connected".
  connect(form, &TMainForm::RunStarted, this, [this] {
    FRunEnd.clear();
    ShowTitle();
  });
  connect(form, &TMainForm::RunEnded, this, [this](const TRunEnd& end) {
    FRunEnd = RunEndText(end.Outcome);
    ShowTitle();
  });
  FMainWindow->SetRecentFiles(FRecentFiles.Files());
  FMainView->SetOpenFolder(FRecentFiles.LastFolder());
}

void QtWindows::ChooseRecentFile(const QString& path) {
  if (!FMainWindow->Form().File1->isEnabled()) return;
  if (!QFileInfo(path).isFile()) {
    // Gone since it was chosen: say so, and offer it no more.
    QMessageBox::warning(
        FMainWindow.get(), QStringLiteral("Quarnel"),
        QCoreApplication::translate("QtWindows", "The file %1 is no longer there; it is taken off the recent files.")
            .arg(path));
    FRecentFiles.Remove(path);
    FMainWindow->SetRecentFiles(FRecentFiles.Files());
    return;
  }
  RunGuarded([this, path] { FForms->MainForm->ChooseHexFile(path); });
}

void QtWindows::ShowTitle() {
  const TMainForm& form = *FForms->MainForm;
  FMainWindow->ShowTitle(form.ChosenFileName(), FRunEnd.isEmpty() ? FShownState : FRunEnd, form.Release().Summary());
}
