#pragma once
// The command line's implementations of the windows' view: the main window
// and the port search window as a headless operator sees them. They keep the
// captions the logic sets, print its messages, draw its progress bars, and
// answer its questions the way the command was asked to.

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <bitset>
#include <optional>

#include "Clioutput.h"
#include "Headlessview.h"
#include "Runcontroller.h"

class TMainForm;
class TPortSearchForm;
class THeadlessDriver;

class CliMainView : public THeadlessView {
 public:
  // The driver answers the questions and the file dialog as the command was
  // asked; this view says what it answered.
  CliMainView(TMainForm& form, RunController& run, CliOutput& out, THeadlessDriver& driver);

  QString StatusText(int panel) const { return panel == 0 ? FStatus0 : panel == 1 ? FStatus1 : QString(); }
  bool Closed() const { return FClosed; }
  // The first error the logic showed in its error display, whose text is
  // the whole account (the system's error, the file's name): empty if none.
  const QString& ErrorDisplayed() const { return FErrorDisplayed; }

  // The steps, their pages and results come as the form announces them
  // (StepStarted, PageDone), not by the window's control names.
  void SetStatusText(int panel, const QString& text) override;
  TModalResult MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon, unsigned buttons,
                          TMsgButton defaultButton) override;
  std::optional<QString> ExecuteOpenDialog(const QString& fileName, const QString& filter) override;
  void Close() override;
  bool IsVisible() const override { return !FClosed; }

 private:
  void StepStarted(int step, int pageCount);
  void PageDone(int step, int pageIndex);

  TMainForm& FForm;
  RunController& FRun;
  CliOutput& FOut;
  THeadlessDriver& FDriver;
  QString FErrorDisplayed;
  QString FStatus0;
  QString FStatus1;
  std::bitset<4> FOpenedSteps;  // steps whose bar has been opened
  bool FClosed = false;
  QObject FFollower;  // the form's announcements reach this view while it lives
};

class CliPortSearchView : public THeadlessView {
 public:
  CliPortSearchView(TPortSearchForm& form, CliOutput& out);

  // The text of the last mismatch warning, empty when none was shown.
  QString LastMismatch() const { return FLastMismatch; }

  // What the search ends with, the session reads of the form itself
  // (Verdict, Advice), not by its labels' names.
  TModalResult MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon, unsigned buttons,
                          TMsgButton defaultButton) override;
  void ShowModal() override;
  void Close() override;
  bool IsVisible() const override { return FVisible; }

 private:
  TPortSearchForm& FForm;
  CliOutput& FOut;
  QString FLastMismatch;
  QEventLoop* FLoop = nullptr;
  bool FVisible = false;
};
