#include "Headlessdriver.h"

#include "Errorboundary.h"
#include "Linkdrain.h"
#include "Mainform.h"
#include "Portsearch.h"
#include "Timelimit.h"

THeadlessDriver::THeadlessDriver(TMainForm& main, IFormView& mainView, TPortSearchForm& search, IFormView& searchView,
                                 const THeadlessRunChoices& choices)
    : FMain(main),
      FMainView(mainView),
      FSearch(search),
      FSearchView(searchView),
      FChoices(choices),
      FAnswers(choices.Answers) {
  // A run that writes offers its file at acceptance ("Do you want to start
  // update device?"); the others offer none, and the file dialog that opens
  // instead is answered with the file to verify.
  main.OfferFirmwareFile(choices.Answers.Write ? choices.File : QString());
  FAcceptance.setSingleShot(true);
  FAcceptance.setInterval(TimeLimitMilliseconds(choices.ConnectTimeoutSeconds));
  // A device that answers but keeps reporting that its bootloader does not
  // run leaves the window in "Connecting..." without a message.
  connect(&FAcceptance, &QTimer::timeout, this, [this] {
    if (FMain.GetState() == csConnecting) emit AcceptanceLimitPassed();
  });
}

TModalResult THeadlessDriver::Answer(const TFormMessage& message, unsigned buttons, TMsgButton defaultButton) const {
  return FAnswers.Answer(message.Id, buttons, defaultButton);
}

std::optional<QString> THeadlessDriver::AnswerOpenDialog() {
  if (FChoices.File.isEmpty()) return std::nullopt;
  if (FChoices.Answers.Write && !FWritePressed) {
    // The dialog is opened when the device is accepted without a usable
    // firmware file; the operator then presses Write.
    FWritePressed = true;
    TMainForm* form = &FMain;
    IFormView* view = &FMainView;
    QTimer::singleShot(0, form, [form, view] { RunGuarded(view, [form] { form->ButtonWriteClick(); }); });
  }
  return FChoices.File;
}

void THeadlessDriver::PressSearchOk() {
  FAcceptance.start();
  TPortSearchForm* search = &FSearch;
  RunGuarded(&FSearchView, [search] { search->Button1Click(); });
}

void THeadlessDriver::HaltAtTimeLimit() {
  DropQueuedRequests(Links());
  TMainForm* form = &FMain;
  RunGuarded(&FMainView, [form] { form->HaltRun(TRunOutcome::TimedOut); });
}

std::vector<TModbusConnection*> THeadlessDriver::Links() const {
  return {FMain.ModbusConnection1(), FSearch.ModbusConnection1()};
}

void THeadlessDriver::Drain(bool deliver, int limitMs) {
  const std::vector<TModbusConnection*> links = Links();
  if (!deliver) DropQueuedRequests(links);
  WaitForIdleLinks(links, deliver, limitMs);
}
