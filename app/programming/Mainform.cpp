#include "Mainform.h"

#include <QCoreApplication>
#include <QTimer>

#include "About.h"
#include "Devicelink.h"
#include "Errorboundary.h"
#include "Layertexts.h"
#include "Linkdrain.h"
#include "Memsection.h"
#include "Messagedetails.h"
#include "Portsearch.h"
#include "Profilebridge.h"
#include "Quotedtext.h"

namespace {

constexpr int kTimerIntervalMs = 1000;
// A safety net only: the link's own attempts bound the transaction on the line.
constexpr int kCloseDrainLimitMs = 10000;

}  // namespace

TMainForm::TMainForm(QObject* parent) : QObject(parent), TComponent(nullptr) {
  Name = "MainForm";
  PageBuffer = std::make_unique<uint8_t[]>(kPageBufferSize);

  // Every request of the two clients carries the completion that handles
  // its answer; a read that fails is the device lost.
  FConnection = std::make_unique<TDeviceConnection>(
      this, [this](const std::function<void()>& completion) { Guard(completion); },
      [this](const TTransactionInfo& info, const TCustomModbusClient* client) { ReadFailed(info, client); });
  // Any exception reply of the device client, before its request's completion.
  FConnection->DeviceClient()->OnTranslateExceptionCode = [this](TComponent* s, uint8_t code, const std::string& text) {
    Guard([&] { ShowExceptionReply(s, code, text); });
  };

  FStatusTimer = new QTimer(this);
  FStatusTimer->setInterval(kTimerIntervalMs);
  connect(FStatusTimer, &QTimer::timeout, this, [this] { StatusTimerTick(); });
  FTimerClose = new QTimer(this);
  FTimerClose->setInterval(kTimerIntervalMs);
  connect(FTimerClose, &QTimer::timeout, this, [this] { TimerCloseTimer(); });
  FPollTimer = new QTimer(this);
  FPollTimer->setSingleShot(true);
  // A coarse timer may fire 5 % late: on a learned delay of 10 ms that is
  // half a millisecond of every page.
  FPollTimer->setTimerType(Qt::PreciseTimer);
  connect(FPollTimer, &QTimer::timeout, this, [this] {
    Guard([&] {
      if (FPhase == TRunPhase::Pace) SendPoll();
    });
  });

  TComponent::LoadOwned(this);
  FStatusTimer->start();
}

TMainForm::~TMainForm() {
  FStatusTimer->stop();
  FTimerClose->stop();
  FPollTimer->stop();
  FCurrentSection = nullptr;
  // The link and the clients go with the component base, after this; no
  // completion reaches the connection from here on.
  FConnection.reset();
}

void TMainForm::SetView(IFormView* view) { FView = view; }

bool TMainForm::Guard(const std::function<void()>& action) { return RunGuarded(FView, action, FConnection->Link()); }

TModalResult TMainForm::Ask(const TFormMessage& message, TMsgIcon icon, unsigned buttons, TMsgButton defaultButton) {
  if (!FView) return TModalResult::mrNone;
  TModalResult answer = TModalResult::mrNone;
  WhileModal([&] { answer = FView->MessageBox(message, QString(), icon, buttons, defaultButton); });
  return answer;
}

void TMainForm::WhileModal(const std::function<void()>& show) {
  struct Closing {
    TMainForm* Form;
    ~Closing() {
      // From the loop, so that the answer just given is acted on first.
      if (--Form->FBoxesOpen == 0 && !Form->FWaitingBoxes.empty())
        QTimer::singleShot(0, Form, [form = Form] { form->Guard([form] { form->ShowWaitingBox(); }); });
    }
  };
  ++FBoxesOpen;
  const Closing closing{this};
  show();
}

void TMainForm::AskThen(const TFormMessage& message, TMsgIcon icon, unsigned buttons, TMsgButton defaultButton,
                        std::function<void(TModalResult)> then) {
  // Behind the boxes already waiting too: they come in the order asked.
  if (FBoxesOpen > 0 || !FWaitingBoxes.empty()) {
    FWaitingBoxes.push_back({message, icon, buttons, defaultButton, std::move(then)});
    return;
  }
  const TModalResult answer = Ask(message, icon, buttons, defaultButton);
  if (then) then(answer);
}

void TMainForm::ShowWaitingBox() {
  if (FBoxesOpen > 0 || FWaitingBoxes.empty()) return;
  TWaitingBox box = std::move(FWaitingBoxes.front());
  FWaitingBoxes.erase(FWaitingBoxes.begin());
  const TModalResult answer = Ask(box.Message, box.Icon, box.Buttons, box.DefaultButton);
  if (box.Then) box.Then(answer);
}

void TMainForm::Message(const TFormMessage& message, TMsgIcon icon) { AskThen(message, icon, mbOK, mbOK, {}); }

int TMainForm::PagesSent(int step) const {
  if (step < 0 || step >= static_cast<int>(FPagesSent.size())) return 0;
  return FPagesSent[static_cast<size_t>(step)];
}

int TMainForm::PagesToSend(int step) const {
  if (step < 0 || step >= static_cast<int>(FPagesToSend.size())) return 0;
  return FPagesToSend[static_cast<size_t>(step)];
}

void TMainForm::FormCreate() {
  Guard([&] {
    QStringList items;
    for (int i = 0; i <= 247; ++i) items << QString::asprintf("0x%02X", i);
    FServerAddress = 247;
    if (FView) FView->SetItems(TControl::ComboBox1, items, FServerAddress);
    FConnection->DeviceClient()->SetServerAddress(static_cast<uint8_t>(FServerAddress));
    ReadProfile(FProfilePath);
  });
}

void TMainForm::ApplicationEvents1Activate() {
  Guard([&] {
    if (FFirstActivation && FState != csConnected) {
      FFirstActivation = false;
      ShowProfileProblems();
      ConnectDevice();
    }
  });
}

void TMainForm::ShowProfileProblems() {
  // Once, before the first search: a profile that lets devices through its
  // author meant to refuse is said before any device is compared with it. No
  // file at all is no problem here: it accepts every device, as it always has.
  const QStringList findings = ProfileFindings(false);
  if (findings.isEmpty()) return;
  const TFormMessage message = FormMessage(TMessageId::ProfileProblems);
  Message({message.Id, message.Text.arg(QuotedText(ProfilePath()), findings.join(QLatin1Char('\n')))},
          TMsgIcon::Warning);
}

void TMainForm::ConnectDevice() {
  if (!FPortSearchForm || FPortSearchForm->IsVisible()) return;
  WhileModal([this] { FPortSearchForm->ShowModal(); });
  FConnection->SetBoardIdentity(std::nullopt);
  if (FPortSearchForm->FFound) {
    // The connection is for the board the search found, whatever answers later.
    FConnection->SetBoardIdentity(FPortSearchForm->DeviceInfo());
    FConnection->Link()->SetDeviceId(FPortSearchForm->ModbusConnection1()->DeviceId());
    // A failing Open leaves before the state changes.
    FConnection->Link()->Open();
    FState = csConnecting;
    if (FView) FView->SetCaption(TControl::Button1, QCoreApplication::translate("MainWindow", "Disconnect"));
    if (FPollAtOnce) {
      FStatusTimer->start();  // the next tick a second after this poll
      UpdateStatus();
    }
  }
}

void TMainForm::DisconnectDevice() { CloseConnection(RunUnderWay() || FPhase == TRunPhase::Requested); }

void TMainForm::CloseLinkKeepingView() {
  FConnection->Link()->Close();
  // No device is connected from here on: Write must not wait for the next tick.
  if (FView) FView->SetEnabled(TControl::ButtonWrite, false);
  if (FView) FView->SetCaption(TControl::Button1, QCoreApplication::translate("MainWindow", "Connect"));
}

void TMainForm::CloseConnection(bool keepBars) {
  CloseLinkKeepingView();
  ResetView(!keepBars);
  // Ends the run under way, and Write's reads, which will not be answered
  // now: the next press asks afresh.
  AbortRun(TRunOutcome::Disconnected, std::nullopt, TRunEndView::Keep);
}

void TMainForm::Button1Click() {
  Guard([&] {
    switch (FState) {
      case csDisconnected: ConnectDevice(); break;
      case csConnected: {
        const bool runAskedAbout = RunUnderWay() || FPhase == TRunPhase::Requested;
        if (Ask(FormMessage(TMessageId::CloseConnectionQuestion), TMsgIcon::Question, mbYes | mbNo | mbCancel, mbYes) !=
            TModalResult::mrYes)
          return;
        // The run goes on under the question: the answer acts on the window
        // as it is now. A device lost meanwhile has been disconnected already.
        if (FState != csConnected) break;
        if (runAskedAbout && !RunUnderWay() && FPhase != TRunPhase::Requested) {
          // The run ended meanwhile: it keeps its results and is not shown
          // aborted; only the connection goes.
          CloseLinkKeepingView();
          FState = csDisconnected;
          break;
        }
        DisconnectDevice();
        FState = csAbortByUser;
        break;
      }
      default:
        DisconnectDevice();
        FState = csAbortByUser;
        break;
    }
    // The operator sees the disconnect at once, and reads it for a whole
    // tick before the next one shows "Disconnected".
    ShowState();
    FStatusTimer->start();
  });
}

void TMainForm::StatusTimerTick() {
  Guard([&] { UpdateStatus(); });
}

void TMainForm::UpdateStatus() {
  // "Abort by user" shown at the press has had its tick.
  if (FState == csAbortByUser && FPrevState == csAbortByUser) FState = csDisconnected;
  const TConnectionState s = FState == csAbortByUser ? csDisconnected : FState;
  if (FConnection->Link()->Connected() && FState != csConnected) {
    // The flag first: the identification's answer decides on both.
    FConnection->ReadBootStatus();
    FConnection->ReadIdentificationBlock([this] { EvaluateIdentification(); });
  }
  ShowState();
  FState = s;
}

void TMainForm::ShowState() {
  if (FPrevState == FState) return;
  if (FView) {
    FView->SetStatusText(0, StatusText(FState));
    if (FState == csDisconnected || FState == csAbortByUser) FView->SetEnabled(TControl::ButtonWrite, false);
    if (FState == csConnected) FView->SetEnabled(TControl::ButtonWrite, true);
  }
  FPrevState = FState;
  emit StateChanged(FState);
}

void TMainForm::FormClose() {
  Guard([&] {
    // The window always closes, but a run under way ends as an interrupted
    // command line's does: no handler sends anything more for it, what waits
    // in the queue stays unsent, and the transaction on the line ends (its
    // answer, or its last attempt) before the link closes.
    if (RunUnderWay() || FPhase == TRunPhase::Requested) {
      AbortRun(TRunOutcome::Disconnected, std::nullopt, TRunEndView::Keep);
      DropQueuedRequests({FConnection->Link()});
      WaitForIdleLinks({FConnection->Link()}, false, kCloseDrainLimitMs);
    }
    if (FState == csConnected) {
      DisconnectDevice();
      FState = csAbortByUser;
    }
    // The window is gone: nothing polls or closes it any more, and no box
    // that waits opens after it.
    FWaitingBoxes.clear();
    FReportBusy = false;  // a "Device not respond" that waited is not shown any more
    FStatusTimer->stop();
    FTimerClose->stop();
  });
}

void TMainForm::TimerCloseTimer() {
  Guard([&] {
    FTimerClose->stop();
    if (FView) FView->Close();
  });
}

void TMainForm::FormDestroy() {}

void TMainForm::ServerAddressChange(int index) {
  Guard([&] {
    if (index < 0 || index > 247) return;
    FServerAddress = index;
    FConnection->DeviceClient()->SetServerAddress(static_cast<uint8_t>(index));
  });
}

void TMainForm::About1Click() {
  Guard([&] {
    if (FAboutForm) WhileModal([this] { FAboutForm->ShowModal(); });
  });
}

void TMainForm::ResetProgress(bool bars) {
  FStepResults.Reset();
  if (FView) {
    if (bars)
      for (const TStepControls& step : kStepControls) FView->SetProgressPosition(step.Bar, 0);
    for (const TStepControls& step : kStepControls)
      FView->SetCaption(step.Result, StepResultCaption(TStepResult::NotRun));
  }
  for (int step = 0; step < kRunSteps; ++step) emit StepResultShown(step, TStepResult::NotRun);
}

void TMainForm::ClrForm() {
  if (!FView) return;
  for (TControl label : kIdentificationLabels) FView->SetCaption(label, QString());
}

void TMainForm::ResetView(bool bars) {
  if (FView) FView->SetEnabled(TControl::File1, true);
  ResetProgress(bars);
  ClrForm();
}

std::optional<TFormMessage> TMainForm::TransactionErrorMessage(const TTransactionInfo& Info) const {
  switch (Info.Status) {
    case tsOk: return std::nullopt;
    case tsException:
      // Shown even while another such message is open.
      return FormMessage(TMessageId::ExceptionCode)
          .With(ExceptionText(Info.ExceptionCode))
          .WithDetails(FConnection->FailureDetails(Info, FConnection->DeviceClient()));
    case tsNoReply:
    case tsBadFrame:
      if (FReportBusy) return std::nullopt;
      return FormMessage(TMessageId::DeviceNotRespond).WithDetails(FConnection->FailureDetails(Info, FConnection->DeviceClient()));
  }
  return std::nullopt;
}

void TMainForm::ReportTransactionError(const TTransactionInfo& Info) {
  const std::optional<TFormMessage> message = TransactionErrorMessage(Info);
  if (!message) return;
  // Busy until the box has been answered, also when it waits for another.
  FReportBusy = true;
  AskThen(*message, TMsgIcon::None, mbOK, mbOK, [this](TModalResult) { FReportBusy = false; });
}

void TMainForm::ShowExceptionReply(TComponent* Sender, uint8_t ExceptionCode,
                                                    const std::string& Description) {
  // Raised while the client looks at the reply, before the request's own event.
  const auto* client = dynamic_cast<const TCustomModbusClient*>(Sender);
  TTransactionInfo info;
  if (client && client->TransactionInDispatch()) info = client->TransactionInDispatch()->Info;
  info.Status = tsException;
  info.ExceptionCode = ExceptionCode;
  // The request's own event ends the run next, by the step it belonged to.
  if (RunUnderWay() || FPhase == TRunPhase::Requested) FRunRefusedByException = true;
  Message(FormMessage(TMessageId::ExceptionCode)
              .With(ExceptionText(Description))
              .WithDetails(FConnection->FailureDetails(info, client)));
}

