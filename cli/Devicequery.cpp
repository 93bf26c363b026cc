#include "Devicequery.h"

#include <QEventLoop>
#include <QTimer>

#include "Devicelink.h"
#include "Devicetext.h"
#include "Interruption.h"
#include "Modbusclientext.h"
#include "Modbusconnection.h"

DeviceQuery::DeviceQuery() {
  // Three attempts, as the port search window makes.
  FLink = NewDeviceLink(&FRoot, "", 3);
  FClient = NewDeviceClient(&FRoot, "", FLink);
  FClient->OnHoldingRegistersRead = [this](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t regCount,
                                           const TRegValues& values) {
    if (!FWaiting || info.TransactionId != FPendingId) return;
    FAnswer.Status = info.Status;
    FAnswer.ExceptionCode = info.ExceptionCode;
    FAnswer.Attempts = info.Attempts;
    if (info.Status == tsOk) FAnswer.Values.assign(values.begin(), values.begin() + std::min<int>(regCount, 128));
    FWaiting = false;
    if (FLoop) FLoop->quit();
  };
  FClient->OnReadDeviceIdentification = [this](TComponent*, const TTransactionInfo& info,
                                               const TDeviceIdObjectList& objects, TObjectResponseInfo&) {
    if (!FWaiting || info.TransactionId != FPendingId) return;
    FIdentification.Status = info.Status;
    FIdentification.ExceptionCode = info.ExceptionCode;
    if (info.Status == tsOk)
      for (const TDeviceIdObject* object : objects) {
        if (!object || object->ObjectId > 6) continue;
        FIdentification.Texts[object->ObjectId] =
            object->Value ? DecodeDeviceText(QByteArrayView(object->Value, object->Length)) : QString();
      }
    FWaiting = false;
    if (FLoop) FLoop->quit();
  };
  TComponent::LoadOwned(&FRoot);
}

DeviceQuery::~DeviceQuery() { Close(); }

FT_STATUS DeviceQuery::Open(int32_t adapterIndex) {
  Close();
  FLink->SetDeviceId(static_cast<uint16_t>(adapterIndex));
  try {
    FLink->Open();
  } catch (EAdapterStatus status) {
    return status;
  } catch (...) {
    // Anything else the opening raised is a failure of no known reason.
    return FT_OTHER_ERROR;
  }
  return FT_OK;
}

void DeviceQuery::Close() {
  try {
    FLink->Close();
  } catch (EAdapterStatus) {
    // A port that fails while closing is closed all the same.
  }
}

RegisterAnswer DeviceQuery::ReadHoldingRegisters(uint16_t start, uint16_t count, int timeoutMs) {
  FAnswer = RegisterAnswer{};
  const int32_t id = FClient->ReadHoldingRegisters(start, count, nullptr);
  if (id < 0) return FAnswer;
  FAnswer.Placed = true;
  Wait(id, timeoutMs);
  return FAnswer;
}

IdentificationAnswer DeviceQuery::ReadIdentificationTexts(int timeoutMs) {
  FIdentification = IdentificationAnswer{};
  // Read device identification code 2 from object 0, as the handshake asks.
  const int32_t id = FClient->ReadDeviceIdentification(2, 0, nullptr);
  if (id < 0) return FIdentification;
  FIdentification.Placed = true;
  Wait(id, timeoutMs);
  return FIdentification;
}

void DeviceQuery::Wait(int32_t id, int timeoutMs) {
  FPendingId = id;
  FWaiting = true;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  // SIGINT or SIGTERM: the answer is not waited for (the link still ends the transaction on the line).
  if (TInterruptionNotifier* notifier = TInterruptionNotifier::Instance())
    QObject::connect(notifier, &TInterruptionNotifier::Interrupted, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  FLoop = &loop;
  if (FWaiting && !InterruptionSignal()) loop.exec();
  FLoop = nullptr;
  FWaiting = false;
}
