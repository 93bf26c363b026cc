#pragma once
// A file opened for reading, read in large blocks.

#include <cstddef>
#include <memory>
#include <string>

#include "Hextextsource.h"

class TFileStream : public THexTextSource {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;

  TFileStream() = default;
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // false when the path cannot be opened for reading or is not a regular
  // file (OpenFirmwareFile): a directory opens on POSIX but cannot be read, a
  // device such as /dev/zero could keep the reader busy for ever, and a named
  // pipe is refused at once rather than waited on until someone writes to it.
  bool Open(const std::string& fileName);
  void Close();
  bool IsOpen() const { return FDescriptor >= 0; }

  long NextBlock(const char*& data) override;

 private:
  int FDescriptor = -1;
  std::unique_ptr<char[]> FBlock;  // uninitialised: read() fills it
  std::size_t FBlockSize = 0;
};
