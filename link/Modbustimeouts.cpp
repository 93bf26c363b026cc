#include <algorithm>
#include <array>

#include "Modbusconnection.h"

namespace {

constexpr std::array<const char*, 1> kMessages = {"Invalid property - out of range"};

const char* MessageText(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < kMessages.size() ? kMessages[static_cast<size_t>(index)]
                                                                     : "Unknown error";
}

constexpr std::array<uint32_t, 14> kBaudRates = {300,   600,   1200,  2400,   4800,   9600,   14400,
                                                 19200, 38400, 57600, 115200, 230400, 460800, 921600};

}  // namespace

uint32_t BaudRateValue(FtBaud_t rate) {
  const size_t i = std::min<size_t>(rate, kBaudRates.size() - 1);
  return kBaudRates[i];
}

EModbusConnection::EModbusConnection(int32_t messageIndex)
    : std::runtime_error(MessageText(messageIndex)), MessageIndex(messageIndex) {}

int32_t TTimeouts::MinReadInterval() const { return FMinReadInterval; }
int32_t TTimeouts::MaxReadInterval() const { return FMaxReadInterval; }
int32_t TTimeouts::WriteTotalConstant() const { return FWriteTotalConstant; }

void TTimeouts::SetMinReadInterval(int32_t value) {
  if (value == FMinReadInterval) return;
  if (value > FMaxReadInterval) throw EModbusConnection(0);
  FMinReadInterval = value;
  if (FOwner) FOwner->ApplyTimeouts();
}

void TTimeouts::SetMaxReadInterval(int32_t value) {
  if (value == FMaxReadInterval) return;
  if (value < FMinReadInterval) throw EModbusConnection(0);
  FMaxReadInterval = value;
  if (FOwner) FOwner->ApplyTimeouts();
}

void TTimeouts::SetWriteTotalConstant(int32_t value) {
  if (value == FWriteTotalConstant) return;
  FWriteTotalConstant = value;
  if (FOwner) FOwner->ApplyTimeouts();
}

void TTimeouts::AssignTo(TPersistent& dest) const {
  auto* other = dynamic_cast<TTimeouts*>(&dest);
  if (!other) {
    TPersistent::AssignTo(dest);
    return;
  }
  // A straight copy: no setter, no range check, no apply.
  other->FMinReadInterval = FMinReadInterval.load();
  other->FMaxReadInterval = FMaxReadInterval.load();
  other->FWriteTotalConstant = FWriteTotalConstant.load();
}
