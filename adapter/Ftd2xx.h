#pragma once
// The adapter library interface the link is written against: the calls of the
// FTDI D2XX library that the link makes, with status 0 for success. This is
// our own declaration of them; on Linux and other POSIX systems they are
// implemented over termios (Ftd2xxPosix.cpp). Adapters are addressed by their
// index in the list that FT_CreateDeviceInfoList builds.
//
// An adapter may also be a serial device server on the network, named
// rfc2217://HOST:PORT or tcp://HOST:PORT (Porturl.h, Networkport.h). Such
// names stand after the local adapters in the list, in their order.
//
// The adapter list is, first match wins: the paths a program named with
// FT_SetPortPaths (a front end's --port); else the paths the environment
// variable QUARNEL_PORTS names, separated by ':'; else every tty whose USB
// device has FTDI's vendor id, found in sysfs and ordered by port name. Named
// paths are listed exactly, in their order, and nothing is enumerated. FT_Open
// takes the list as the machine is at that moment, like the vendor's open by
// index.
//
// A port is opened exclusively (TIOCEXCL and flock, which also holds for
// root): one that another program or link holds gives FT_DEVICE_BUSY. An
// unplugged or hung-up port fails every later call at once (FT_IO_ERROR)
// except FT_Close, which always releases a handle it knows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using FT_HANDLE = void*;
using FT_STATUS = uint32_t;

// Status values. Only FT_OK has a meaning the link relies on; the rest name
// the reason of a failure so that a front end can tell the user what to do.
enum : FT_STATUS {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,     // not a handle this library gave out
  FT_DEVICE_NOT_FOUND = 2,   // no such index, or the port does not exist
  FT_DEVICE_BUSY = 3,        // another program or link holds the port
  FT_PERMISSION_DENIED = 4,  // the user may not open the port (dialout group)
  FT_IO_ERROR = 5,           // the port failed: unplugged, hung up, EIO
  FT_INVALID_PARAMETER = 6,  // a value the port cannot take (for example 1.5 stop bits)
  FT_INVALID_BAUD_RATE = 7,
  FT_NOT_SUPPORTED = 8,
  FT_OTHER_ERROR = 9,
  FT_NOT_A_SERIAL_PORT = 10,  // of this layer: a directory, a plain file, /dev/null, a symlink loop
  // Of this layer's network ports (rfc2217:// and tcp://, Porturl.h):
  FT_HOST_NOT_FOUND = 11,      // the host name does not resolve
  FT_CONNECTION_REFUSED = 12,  // nothing listens on the port
  FT_CONNECT_TIMEOUT = 13,     // the host did not answer within the connect time-out
  FT_CONNECTION_CLOSED = 14,   // the server closed the connection (or reset it)
  FT_NO_NEGOTIATION = 15,      // the server does not answer RFC 2217's negotiation or a line setting
  FT_SETTING_REFUSED = 16,     // the server set another value than the one asked for
};

constexpr uint32_t FT_PURGE_RX = 1;
constexpr uint32_t FT_PURGE_TX = 2;

FT_STATUS FT_CreateDeviceInfoList(uint32_t* count);
FT_STATUS FT_Open(int32_t index, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds);
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t bitsPerSecond);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity);
FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t inTransferSize, uint32_t outTransferSize);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t readTimeoutMs, uint32_t writeTimeoutMs);
FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask);
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t bytesToWrite, uint32_t* bytesWritten);
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t bytesToRead, uint32_t* bytesReturned);

// What the list knows of one adapter, for front ends that show the list.
struct FT_PortInfo {
  std::string Path;          // the serial device path as listed (before symlinks are resolved)
  std::string SerialNumber;  // USB serial number where known, else empty
  int LatencyTimerMs = -1;   // the FTDI latency timer read from sysfs; -1 where the port has none
};

// Describes entry `index` of the list last built by FT_CreateDeviceInfoList.
FT_STATUS FT_GetPortInfo(int32_t index, FT_PortInfo* info);

// A short English text for a status ("permission denied", "port is busy", ...).
const char* FT_StatusText(FT_STATUS status);

// Serial device paths appended after the enumerated (or QUARNEL_PORTS) list by
// every later FT_CreateDeviceInfoList and FT_Open: how a built-in simulator's
// pseudo-terminal joins the machine's adapters. Thread-safe, process-wide.
void FT_SetExtraPorts(const std::vector<std::string>& paths);

// Names the adapter list outright for the whole process, over QUARNEL_PORTS:
// every later list is exactly `paths` (then the extra ports); an empty vector
// lists only the extra ports. std::nullopt goes back to QUARNEL_PORTS or the
// enumeration. Thread-safe.
void FT_SetPortPaths(const std::optional<std::vector<std::string>>& paths);

// The limit on reaching a network port's host, for every later FT_Open
// (10 s unless set). Process-wide.
void FT_SetConnectTimeout(uint32_t milliseconds);
