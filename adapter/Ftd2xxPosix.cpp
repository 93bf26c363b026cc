// The adapter calls over POSIX serial ports. Handles are the addresses of our
// own port objects; a call with an address this layer did not give out (or
// one already closed) gets FT_INVALID_HANDLE.
#include <map>
#include <memory>
#include <mutex>

#include "Ftd2xx.h"
#include "Networkport.h"
#include "Portlist.h"
#include "Porturl.h"
#include "Serialport.h"

// Marks a text that the windows show in the operator's language: lupdate
// reads the mark (context and text); the text itself stays as it is here.
#define QUARNEL_TRANSLATABLE(context, text) text

using ftd2xx_posix::AdapterPort;
using ftd2xx_posix::NetworkPort;
using ftd2xx_posix::SerialPort;

namespace {

// The adapter library is one per process, as is the machine's list of ports.
struct Library {
  std::mutex mutex;
  std::map<FT_HANDLE, std::shared_ptr<AdapterPort>> open;
  std::vector<FT_PortInfo> lastList;
};

Library& Lib() {
  static Library lib;
  return lib;
}

// Keeps the port alive for the duration of one call, even against an FT_Close
// on another thread (which then waits for the call on the port's mutex).
std::shared_ptr<AdapterPort> Find(FT_HANDLE handle) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  const auto it = lib.open.find(handle);
  return it == lib.open.end() ? nullptr : it->second;
}

}  // namespace

void FT_SetExtraPorts(const std::vector<std::string>& paths) { ftd2xx_posix::SetExtraPorts(paths); }
void FT_SetPortPaths(const std::optional<std::vector<std::string>>& paths) { ftd2xx_posix::SetNamedPorts(paths); }
void FT_SetConnectTimeout(uint32_t milliseconds) { ftd2xx_posix::SetConnectTimeout(milliseconds); }

FT_STATUS FT_CreateDeviceInfoList(uint32_t* count) {
  auto list = ftd2xx_posix::BuildPortList();
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  lib.lastList = std::move(list);
  if (count) *count = static_cast<uint32_t>(lib.lastList.size());
  return FT_OK;
}

FT_STATUS FT_GetPortInfo(int32_t index, FT_PortInfo* info) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  if (index < 0 || static_cast<size_t>(index) >= lib.lastList.size()) return FT_DEVICE_NOT_FOUND;
  if (info) *info = lib.lastList[static_cast<size_t>(index)];
  return FT_OK;
}

FT_STATUS FT_Open(int32_t index, FT_HANDLE* handle) {
  if (!handle) return FT_INVALID_PARAMETER;
  // The list as the machine is now, like the library's open by index.
  const auto list = ftd2xx_posix::BuildPortList();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return FT_DEVICE_NOT_FOUND;
  const std::string& name = list[static_cast<size_t>(index)].Path;
  AdapterPort* raw = nullptr;
  FT_STATUS status;
  if (ftd2xx_posix::LooksLikePortUrl(name)) {
    const auto url = ftd2xx_posix::ParsePortUrl(name);
    if (!url) return FT_INVALID_PARAMETER;
    NetworkPort* network = nullptr;
    status = NetworkPort::Open(*url, &network);
    raw = network;
  } else {
    SerialPort* serial = nullptr;
    status = SerialPort::Open(name, &serial);
    raw = serial;
  }
  if (status != FT_OK) return status;
  std::shared_ptr<AdapterPort> port(raw);
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  lib.open[raw] = std::move(port);
  *handle = raw;
  return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE handle) {
  std::shared_ptr<AdapterPort> port;
  {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    const auto it = lib.open.find(handle);
    if (it == lib.open.end()) return FT_INVALID_HANDLE;
    port = std::move(it->second);
    lib.open.erase(it);
  }
  return port->Close();
}

#define WITH_PORT(handle)         \
  const auto port = Find(handle); \
  if (!port) return FT_INVALID_HANDLE

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds) {
  WITH_PORT(handle);
  return port->SetLatencyTimer(milliseconds);
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t bitsPerSecond) {
  WITH_PORT(handle);
  return port->SetBaudRate(bitsPerSecond);
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  WITH_PORT(handle);
  return port->SetDataCharacteristics(wordLength, stopBits, parity);
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t, uint32_t) {
  // USB transfer sizes are the kernel driver's business on this platform.
  WITH_PORT(handle);
  return FT_OK;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
  WITH_PORT(handle);
  return port->SetTimeouts(readTimeoutMs, writeTimeoutMs);
}

FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask) {
  WITH_PORT(handle);
  return port->Purge(mask);
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t bytesToWrite, uint32_t* bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  WITH_PORT(handle);
  if (!buffer && bytesToWrite) return FT_INVALID_PARAMETER;
  return port->Write(buffer, bytesToWrite, bytesWritten);
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t bytesToRead, uint32_t* bytesReturned) {
  if (bytesReturned) *bytesReturned = 0;
  WITH_PORT(handle);
  if (!buffer && bytesToRead) return FT_INVALID_PARAMETER;
  return port->Read(buffer, bytesToRead, bytesReturned);
}

const char* FT_StatusText(FT_STATUS status) {
  switch (status) {
    case FT_OK: return QUARNEL_TRANSLATABLE("AdapterStatus", "ok");
    case FT_INVALID_HANDLE: return QUARNEL_TRANSLATABLE("AdapterStatus", "invalid handle");
    case FT_DEVICE_NOT_FOUND: return QUARNEL_TRANSLATABLE("AdapterStatus", "device not found");
    case FT_DEVICE_BUSY: return QUARNEL_TRANSLATABLE("AdapterStatus", "port is busy");
    case FT_PERMISSION_DENIED: return QUARNEL_TRANSLATABLE("AdapterStatus", "permission denied");
    case FT_IO_ERROR: return QUARNEL_TRANSLATABLE("AdapterStatus", "input/output error (adapter unplugged?)");
    case FT_INVALID_PARAMETER: return QUARNEL_TRANSLATABLE("AdapterStatus", "invalid parameter");
    case FT_INVALID_BAUD_RATE: return QUARNEL_TRANSLATABLE("AdapterStatus", "invalid baud rate");
    case FT_NOT_SUPPORTED: return QUARNEL_TRANSLATABLE("AdapterStatus", "not supported by the port");
    case FT_OTHER_ERROR: return QUARNEL_TRANSLATABLE("AdapterStatus", "other error");
    case FT_NOT_A_SERIAL_PORT: return QUARNEL_TRANSLATABLE("AdapterStatus", "not a serial port");
    case FT_HOST_NOT_FOUND: return QUARNEL_TRANSLATABLE("AdapterStatus", "the host name does not resolve");
    case FT_CONNECTION_REFUSED: return QUARNEL_TRANSLATABLE("AdapterStatus", "connection refused");
    case FT_CONNECT_TIMEOUT: return QUARNEL_TRANSLATABLE("AdapterStatus", "the host does not answer");
    case FT_CONNECTION_CLOSED: return QUARNEL_TRANSLATABLE("AdapterStatus", "the server closed the connection");
    case FT_NO_NEGOTIATION:
      return QUARNEL_TRANSLATABLE("AdapterStatus", "the server does not answer the RFC 2217 negotiation");
    case FT_SETTING_REFUSED: return QUARNEL_TRANSLATABLE("AdapterStatus", "the server refused a line setting");
    default: return QUARNEL_TRANSLATABLE("AdapterStatus", "unknown status");
  }
}
