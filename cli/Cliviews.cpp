#include "Cliviews.h"

#include <QTimer>

#include "Errorboundary.h"
#include "Headlessanswers.h"
#include "Headlessdriver.h"
#include "Mainform.h"
#include "Portsearch.h"
#include "Unwrittentext.h"

// ---------------------------------------------------------------- main window

CliMainView::CliMainView(TMainForm& form, RunController& run, CliOutput& out, THeadlessDriver& driver)
    : FForm(form), FRun(run), FOut(out), FDriver(driver) {
  QObject::connect(&form, &TMainForm::StepStarted, &FFollower,
                   [this](int step, int pageCount) { StepStarted(step, pageCount); });
  QObject::connect(&form, &TMainForm::PageDone, &FFollower,
                   [this](int step, int pageIndex) { PageDone(step, pageIndex); });
}

void CliMainView::StepStarted(int step, int pageCount) {
  if (FRun.Finished() || !FOut.Progress()) return;
  FOpenedSteps.set(static_cast<size_t>(step & 3));
  // The window's bar runs over the section's page indexes; the command line
  // counts the pages that travel.
  FOut.Progress()->SetRange(step, FForm.PagesToSend(step), pageCount);
}

void CliMainView::PageDone(int step, int pageIndex) {
  if (FRun.Finished() || !FOut.Progress() || !FOpenedSteps.test(static_cast<size_t>(step & 3))) return;
  FOut.Progress()->SetPosition(step, pageIndex);
}

void CliMainView::SetStatusText(int panel, const QString& text) {
  if (panel == 0) {
    if (text != FStatus0) FOut.Info(QStringLiteral("status: ") + text);
    FStatus0 = text;
  } else if (panel == 1) {
    FStatus1 = text;
  }
}

TModalResult CliMainView::MessageBox(const TFormMessage& message, const QString&, TMsgIcon icon, unsigned buttons,
                                     TMsgButton defaultButton) {
  const QString& text = message.Text;
  const bool question = (buttons & (mbYes | mbNo)) != 0;
  if (question) {
    const TModalResult answer = FDriver.Answer(message, buttons, defaultButton);
    if (message.Id == TMessageId::UnwrittenDataQuestion) {
      // What will not be written is a warning also under --quiet; the
      // question itself is answered as --allow-unwritten says.
      if (const std::optional<TFileCheck>& check = FForm.FileCheck())
        FOut.Warning(UnwrittenAccount(FForm.HexFileName(), *check));
      FOut.Answer(QStringLiteral("Write the rest?"), AnswerText(answer));
      return answer;
    }
    FOut.Answer(text, AnswerText(answer));
    return answer;
  }
  // The command line has warned of each of the profile's problems, with the
  // file's name, before the run began.
  if (message.Id == TMessageId::ProfileProblems) return FDriver.Answer(message, buttons, defaultButton);
  FOut.WindowMessage(text, icon, message.Details);
  if (message.Id == TMessageId::ErrorDisplay && icon == TMsgIcon::Error && FErrorDisplayed.isEmpty())
    FErrorDisplayed = text.trimmed();
  if (auto status = StatusOfMessage(message.Id)) {
    // The run's end, when it follows in the same handler, decides the status
    // and keeps these words as its reason; a message no run's end follows
    // (a refusal at acceptance, a device lost while connecting) ends the
    // session by its own class.
    FRun.Note(*status, text.trimmed());
    RunController* run = &FRun;
    QTimer::singleShot(0, run, [run] {
      if (!run->Finished()) run->Finish(*run->Status(), run->Reason());
    });
  } else if (icon == TMsgIcon::Error) {
    // An error box that does not end the run by itself: an error the logic
    // raised and showed with its error display (a port that failed to open,
    // say), or the report of a run that ends right after it. The run's own
    // end, when it comes in the same handler, decides; otherwise the run
    // cannot go on.
    RunController* run = &FRun;
    const QString reason = text.trimmed();
    QTimer::singleShot(0, run, [run, reason] {
      if (!run->Finished()) run->Finish(ExitStatus::NoAnswer, reason);
    });
  }
  return FDriver.Answer(message, buttons, defaultButton);
}

std::optional<QString> CliMainView::ExecuteOpenDialog(const QString&, const QString&) {
  return FDriver.AnswerOpenDialog();
}

void CliMainView::Close() {
  if (FClosed) return;
  FClosed = true;
  TMainForm* form = &FForm;
  RunGuarded(this, [form] { form->FormClose(); });
  FRun.Finish(FRun.Status().value_or(ExitStatus::StepFailed), FRun.Reason());
}

// ---------------------------------------------------------------- port search

CliPortSearchView::CliPortSearchView(TPortSearchForm& form, CliOutput& out) : FForm(form), FOut(out) {}

TModalResult CliPortSearchView::MessageBox(const TFormMessage& message, const QString&, TMsgIcon icon, unsigned buttons,
                                           TMsgButton defaultButton) {
  // The mismatch warnings: the search goes on with the next adapter.
  FOut.WindowMessage(message.Text, icon, message.Details);
  if (icon == TMsgIcon::Warning) FLastMismatch = message.Text;
  return THeadlessAnswers().Answer(message.Id, buttons, defaultButton);
}

void CliPortSearchView::ShowModal() {
  QEventLoop loop;
  FLoop = &loop;
  FVisible = true;
  TPortSearchForm* form = &FForm;
  QTimer::singleShot(0, form, [this, form] { RunGuarded(this, [form] { form->FormActivate(); }); });
  loop.exec();
  FLoop = nullptr;
  FVisible = false;
}

void CliPortSearchView::Close() {
  if (!FVisible) return;
  FVisible = false;
  // As a window does: whatever closed it, the logic hears of it.
  TPortSearchForm* form = &FForm;
  RunGuarded(this, [form] { form->FormClose(); });
  if (FLoop) FLoop->quit();
}
