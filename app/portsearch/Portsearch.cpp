#include "Portsearch.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "Devicelink.h"
#include "Deviceregisters.h"
#include "Errorboundary.h"
#include "Ftd2xx.h"
#include "Layertexts.h"
#include "Messagedetails.h"
#include "Mismatchreplies.h"
#include "Profilebridge.h"

namespace R = DeviceRegisters;

namespace {

constexpr int32_t kCountdownSeconds = 5;

}  // namespace

TPortSearchForm::TPortSearchForm(QObject* parent) : QObject(parent), TComponent(nullptr) {
  Name = "PortSearchForm";

  FModbusConnection1 = NewDeviceLink(this, "ModbusConnection1", 3);
  FModbusClientExt1 = NewDeviceClient(this, "ModbusClientExt1", FModbusConnection1);
  FModbusClientExt1->OnHoldingRegistersRead = [this](TComponent* s, const TTransactionInfo& i, uint16_t r, uint16_t n,
                                                     const TRegValues& v) {
    Guard([&] { ModbusClientExt1HoldingRegistersRead(s, i, r, n, v); });
  };

  FTimer1 = new QTimer(this);
  FTimer1->setInterval(1000);
  connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  TComponent::LoadOwned(this);
}

TPortSearchForm::~TPortSearchForm() { FTimer1->stop(); }

void TPortSearchForm::SetView(IFormView* view) { FView = view; }

bool TPortSearchForm::Guard(const std::function<void()>& action) {
  return RunGuarded(FView, action, FModbusConnection1);
}

void TPortSearchForm::ShowModal() {
  if (FView) FView->ShowModal();
}

bool TPortSearchForm::IsVisible() const { return FView && FView->IsVisible(); }

void TPortSearchForm::CloseWindow() {
  FTimer1->stop();
  if (FView) FView->Close();
}

void TPortSearchForm::FormActivate() {
  Guard([&] {
    // Closing a message box of this window may activate it again; the
    // search under way goes on alone.
    if (FSearching) return;
    if (FView) {
      FView->SetCaption(TControl::SearchVerdict, QString());
      FView->SetCaption(TControl::SearchAdvice, QString());
    }
    FFound = false;
    Button1Click();
  });
}

void TPortSearchForm::FormClose() {
  Guard([&] {
    FTimer1->stop();
    if (FSearching) {
      // Closed with a search under way: its completion is not waited for.
      FSearching = false;
      FPendingRequest = -1;
      FModbusConnection1->Close();
      if (FView) FView->SetCursor(TCursor::crDefault);
    }
  });
}

void TPortSearchForm::Button1Click() {
  Guard([&] {
    if (FFound) {
      CloseWindow();
      return;
    }
    if (FSearching) return;
    if (FView) {
      FView->SetCaption(TControl::SearchVerdict, QStringLiteral("..."));
      FView->SetCaption(TControl::SearchAdvice, QCoreApplication::translate("PortSearch", "Searching"));
      FView->SetEnabled(TControl::SearchButton, false);
    }
    StartSearch();
  });
}

void TPortSearchForm::Button2Click() {
  Guard([&] {
    FFound = false;
    ShowNotFound();
    CloseWindow();
  });
}

void TPortSearchForm::StartSearch() {
  FSearching = true;
  if (FView) FView->SetCursor(TCursor::crHourGlass);
  if (FMainForm) FMainForm->DisconnectDevice();
  FAdapterIndex = 0;
  FFound = false;
  FJournal.clear();
  if (FView) FView->SetCaption(TControl::SearchDetails, QString());
  FAdapterCount = FModbusConnection1->CountConnectedDevices();
  if (FOnlyAdapter >= 0) {
    FAdapterIndex = FOnlyAdapter;
    FAdapterCount = std::min(FAdapterCount, FOnlyAdapter + 1);
  }
  TryNextAdapter();
}

void TPortSearchForm::TryNextAdapter() {
  bool opened = false;
  while (FAdapterIndex < FAdapterCount) {
    FModbusConnection1->Close();
    FModbusConnection1->SetDeviceId(static_cast<uint16_t>(FAdapterIndex));
    ++FAdapterIndex;
    try {
      FModbusConnection1->Open();
      opened = true;
      break;
    } catch (EAdapterStatus status) {
      // In use, unplugged since the list was built, not ours to open: next.
      FJournal << QCoreApplication::translate("Details", "%1: cannot be opened: %2")
                      .arg(AdapterText(FAdapterIndex - 1), AdapterStatusText(status));
    }
  }
  if (opened)
    RequestIdentification();
  else
    ShowNotFound();
}

void TPortSearchForm::RequestIdentification() {
  int32_t id = -1;
  try {
    id = FModbusClientExt1->ReadHoldingRegisters(R::IdentificationBlock, R::IdentificationLength, nullptr);
  } catch (...) {
    // No memory for the link's copy of the request: as refused.
    id = -1;
  }
  // A refused request would never complete: treat it as a silent adapter.
  if (id < 0) {
    FPendingRequest = -1;
    FJournal << QCoreApplication::translate("Details", "%1: the identification read could not be sent")
                    .arg(AdapterText(FModbusConnection1->DeviceId()));
    TryNextAdapter();
    return;
  }
  FPendingRequest = id;
}

void TPortSearchForm::ModbusClientExt1HoldingRegistersRead(TComponent*, const TTransactionInfo& Info, uint16_t StartReg,
                                                           uint16_t RegCount, const TRegValues& RegValues) {
  if (!IsVisible()) return;
  // Only the read of the adapter being probed counts.
  if (!FSearching || Info.TransactionId != FPendingRequest) return;
  FPendingRequest = -1;
  if (Info.Status != tsOk || RegCount < R::IdentificationLength) {
    FJournal << QStringLiteral("%1: %2").arg(
        AdapterText(FModbusConnection1->DeviceId()),
        Info.Status != tsOk
            ? FailedAnswerText(Info, FModbusConnection1->MaxRetries())
            : QCoreApplication::translate("Details", "answered %1 of the 16 identification registers").arg(RegCount));
    TryNextAdapter();
    return;
  }
  const int count = std::min<int>(RegCount, static_cast<int>(RegValues.size()));
  for (int i = 0; i < count; ++i) {
    const int reg = StartReg + i;
    if (reg < R::IdentificationBlock || reg > R::IdentificationLast) continue;
    FDeviceInfo[static_cast<size_t>(reg - R::IdentificationBlock)] = RegValues[static_cast<size_t>(i)];
    if (reg != R::IdentificationLast) continue;
    const uint16_t mask = CompareWithProfile(FDeviceInfo);
    if (mask == 0) {
      ShowFound();
    } else {
      ReportMismatch(mask);
      // The window may have been closed while the warning was open.
      if (FSearching && IsVisible()) TryNextAdapter();
    }
    return;
  }
}

void TPortSearchForm::ReportMismatch(uint16_t mask) {
  const QString port = AdapterText(FModbusConnection1->DeviceId());
  const QString details = MismatchDetails(port, FDeviceInfo, ProfileWords(), mask);
  FJournal << QCoreApplication::translate("Details", "%1: answered, but does not match the profile: %2")
                  .arg(port, MismatchText(mask));
  // The words that differ, under the adapter's line.
  for (const QString& line : details.split(QLatin1Char('\n')).mid(2)) FJournal << QStringLiteral("    ") + line;
  if (!FView) return;
  const TFormMessage message = FormMessage(MismatchReply(mask).PortSearch).WithDetails(details);
  FView->MessageBox(message, QString(), TMsgIcon::Warning, mbOK, mbOK);
}

void TPortSearchForm::ShowFound() {
  FFound = true;
  FSearching = false;
  FModbusConnection1->Close();
  const QString name = ProfileDeviceName();
  FVerdict = QCoreApplication::translate("PortSearch", "The %1 is connected. ").arg(name);
  FAdvice.clear();
  if (FView) {
    FView->SetEnabled(TControl::SearchButton, true);
    FView->SetCaption(TControl::SearchVerdict, FVerdict);
    FView->SetCaption(TControl::SearchAdvice, FAdvice);
    FView->SetCaption(TControl::SearchButton, QCoreApplication::translate("PortSearch", "OK"));
    FView->SetCursor(TCursor::crDefault);
    FView->SetActiveControl(TControl::SearchButton);
  }
  FCountdown = kCountdownSeconds;
  FTimer1->start();
  emit SearchFinished(true);
}

void TPortSearchForm::Timer1Timer() {
  Guard([&] {
    --FCountdown;
    if (FView)
      FView->SetCaption(
          TControl::SearchAdvice,
          QCoreApplication::translate("PortSearch", "Window will automatically close after %1 [s]").arg(FCountdown));
    if (FCountdown <= 0) CloseWindow();
  });
}

void TPortSearchForm::ShowNotFound() {
  const bool wasSearching = FSearching;
  FFound = false;
  FSearching = false;
  FPendingRequest = -1;
  FModbusConnection1->Close();
  const QString name = ProfileDeviceName();
  FVerdict = QCoreApplication::translate("PortSearch", "Unable to find the %1 ").arg(name);
  FAdvice = QCoreApplication::translate("PortSearch", "Please connect and powerup the %1 ").arg(name);
  if (FView) {
    FView->SetEnabled(TControl::SearchButton, true);
    FView->SetCaption(TControl::SearchVerdict, FVerdict);
    FView->SetCaption(TControl::SearchAdvice, FAdvice);
    FView->SetCaption(TControl::SearchButton, QCoreApplication::translate("PortSearch", "Retry"));
    FView->SetCaption(TControl::SearchDetails, NotFoundDetails(FJournal));
    FView->SetCursor(TCursor::crDefault);
    FView->SetActiveControl(TControl::SearchButton);
  }
  if (wasSearching) emit SearchFinished(false);
}
