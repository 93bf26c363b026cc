#pragma once
// Opens a firmware file for reading, the one way every reader does it: a
// named pipe, a directory or a device is refused at once with the reason,
// never waited on or read for ever.

#include <cstdint>
#include <string>

enum class TOpenFailure {
  None,
  NoSuchFile,
  PermissionDenied,
  Directory,
  NotRegular,  // a named pipe, a device, a socket
  Other,
};

struct TOpenedFile {
  int Descriptor = -1;  // -1 when it failed
  uint64_t Size = 0;
  TOpenFailure Failure = TOpenFailure::None;
  int Error = 0;  // the system's error of a failed open (errno), 0 otherwise
};

// Opened without blocking (opening a named pipe would otherwise wait for a
// writer); the type is then taken from the open descriptor, so nothing can
// swap the file between the check and the read. A regular file is handed
// back in blocking mode; anything else is closed again.
TOpenedFile OpenFirmwareFile(const std::string& fileName);

// "no such file", "permission denied", "it is a directory", "it is not a
// regular file", "it cannot be opened for reading".
const char* OpenFailureText(TOpenFailure failure);
