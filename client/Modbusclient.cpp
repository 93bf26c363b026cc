#include "Modbusclient.h"

#include <limits>

#include "Modbusprotocol.h"

// Marks a text that the windows show in the operator's language: lupdate
// reads the mark (context and text); the text itself stays as it is here.
#define QUARNEL_TRANSLATABLE(context, text) text

TCustomModbusClient::TCustomModbusClient(TComponent* owner) : TComponent(owner) {}

TCustomModbusClient::~TCustomModbusClient() {
  // Leave the link's list first, so no completion is offered to a client that
  // is going away.
  if (FRegisteredWith) {
    FRegisteredWith->UnregisterClient(this);
    RemoveFreeNotification(FRegisteredWith);
  }
  if (FLinkedConnection) RemoveFreeNotification(FLinkedConnection);
}

void TCustomModbusClient::Loaded() {
  TComponent::Loaded();
  if (IsDesigning() || !FLinkedConnection || FRegisteredWith == FLinkedConnection) return;
  FLinkedConnection->RegisterClient(this);
  FRegisteredWith = FLinkedConnection;
}

void TCustomModbusClient::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || component == nullptr) return;
  if (component == FLinkedConnection) FLinkedConnection = nullptr;
  if (component == FRegisteredWith) FRegisteredWith = nullptr;
}

void TCustomModbusClient::SetLinkedConnection(TModbusConnection* link) {
  if (link == FLinkedConnection) return;
  // Keep hearing about the link we are registered with: the destructor still
  // has to leave its list.
  if (FLinkedConnection && FLinkedConnection != FRegisteredWith) RemoveFreeNotification(FLinkedConnection);
  FLinkedConnection = link;
  if (FLinkedConnection) FreeNotification(FLinkedConnection);
}

void TCustomModbusClient::DoneTransaction(TModbusTransaction transaction) {
  if (transaction.Client != this) return;
  // A message box opened by a handler runs a nested loop that dispatches
  // other completions here; each restores the one it interrupted.
  const TModbusTransaction* interrupted = FInDispatch;
  FInDispatch = &transaction;
  struct Restore {
    const TModbusTransaction*& Slot;
    const TModbusTransaction* Value;
    ~Restore() { Slot = Value; }
  } restore{FInDispatch, interrupted};
  DecodeReply(transaction);
}

int32_t TCustomModbusClient::GetNextUniqueID() {
  static int32_t counter = 0;  // shared by all clients; window thread only
  counter = counter == std::numeric_limits<int32_t>::max() ? 0 : counter + 1;
  return counter;
}

std::string TCustomModbusClient::ExceptionCodeToStr(uint8_t code) {
  switch (code) {
    case Modbus::ecIllegalFunction: return QUARNEL_TRANSLATABLE("ModbusException", "ILLEGAL FUNCTION");
    case Modbus::ecIllegalDataAddress: return QUARNEL_TRANSLATABLE("ModbusException", "ILLEGAL DATA ADDRESS");
    case Modbus::ecIllegalDataValue: return QUARNEL_TRANSLATABLE("ModbusException", "ILLEGAL DATA VALUE");
    case Modbus::ecServerDeviceFailure: return QUARNEL_TRANSLATABLE("ModbusException", "SLAVE DEVICE FAILURE");
    case Modbus::ecAcknowledge: return QUARNEL_TRANSLATABLE("ModbusException", "ACKNOWLEDGE");
    case Modbus::ecServerDeviceBusy: return QUARNEL_TRANSLATABLE("ModbusException", "SLAVE DEVICE BUSY");
    case Modbus::ecMemoryParityError: return QUARNEL_TRANSLATABLE("ModbusException", "MEMORY PARITY ERROR");
    case Modbus::ecGatewayPathUnavailable: return QUARNEL_TRANSLATABLE("ModbusException", "GATEWAY PATH UNAVAILABLE");
    case Modbus::ecGatewayTargetFailedToRespond:
      return QUARNEL_TRANSLATABLE("ModbusException", "GATEWAY TARGET DEVICE FAILED TO RESPOND");
    default: return {};
  }
}

void TCustomModbusClient::ByteTab2WordTab(uint16_t* dest, const uint8_t* source, uint8_t count) {
  int i = 0;
  for (; i + 1 < count; i += 2) dest[i / 2] = static_cast<uint16_t>(source[i] << 8 | source[i + 1]);
  // An odd last byte fills the high half; nothing at or past `count` is read.
  if (i < count) dest[i / 2] = static_cast<uint16_t>(source[i] << 8);
}
