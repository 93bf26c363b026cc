#pragma once
// Bytes read at any offset: a file read piece by piece with pread (an ELF
// file's headers and segments are read where they stand, and only those), or
// bytes held in memory (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies `length` bytes from `offset` on; false, with nothing promised about
  // `destination`, when they are not all there or reading fails.
  virtual bool ReadAt(uint64_t offset, void* destination, std::size_t length) = 0;
};

class TMemoryBytes : public TByteSource {
 public:
  explicit TMemoryBytes(std::span<const uint8_t> bytes) : FBytes(bytes) {}
  uint64_t Size() const override { return FBytes.size(); }
  bool ReadAt(uint64_t offset, void* destination, std::size_t length) override;

 private:
  std::span<const uint8_t> FBytes;
};

class TFileBytes : public TByteSource {
 public:
  TFileBytes() = default;
  ~TFileBytes() override;
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;

  // false when the path cannot be opened for reading or is not a regular
  // file, as every reader opens files (OpenFirmwareFile).
  bool Open(const std::string& fileName);
  uint64_t Size() const override { return FSize; }
  bool ReadAt(uint64_t offset, void* destination, std::size_t length) override;

 private:
  int FDescriptor = -1;
  uint64_t FSize = 0;
};
