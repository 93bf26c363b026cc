#pragma once
// The stored settings both windows give their link and clients: the device's
// line (57600 bit/s, 8 data bits, no parity, 2 stop bits, latency 1 ms) and
// its server address.

#include <cstdint>
#include <string>

#include "Modbusclientext.h"
#include "Modbusconnection.h"

constexpr uint8_t kDeviceAddress = 247;

// Applies the device's line settings to a link being loaded; only the number
// of attempts differs between the windows.
inline void ApplyDeviceLineSettings(TModbusConnection* link, uint16_t maxRetries) {
  link->SetMaxRetries(maxRetries);
  link->SetLatencyTimer(1);
  link->SetDeviceId(0);
  link->SetBaudRate(br57600);
  link->SetParity(prNone);
  link->SetStopBits(sbTwoStopBits);
  link->SetDataBits(dbEight);
}

// A link owned by `owner`, being loaded, set for the device's line.
TModbusConnection* NewDeviceLink(TComponent* owner, const std::string& name, uint16_t maxRetries);

// A client owned by `owner`, being loaded, that talks to the device over `link`;
// the caller sets the handlers it wants.
TModbusClientExt* NewDeviceClient(TComponent* owner, const std::string& name, TModbusConnection* link);
