#pragma once
// File records: runs of 16-bit registers addressed by file and record number,
// and the list in which they travel to and from the file-record requests.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Component.h"

enum TModbusFileError : uint8_t {
  feDataIndex = 0,    // register index outside 0..127
  feRecordIndex = 1,  // record index outside 0..Count-1
};

constexpr int kMaxRecordRegisters = 128;

class TModbusFileRecord : public TObject {
 public:
  uint16_t FileNo = 0;

  uint16_t GetRegister(int32_t index) const;  // throws TModbusFileError
  void SetRegister(int32_t index, uint16_t value);
  int32_t GetLength() const { return FLength; }
  void SetLength(int32_t value) { FLength = value; }
  uint16_t GetRecordNo() const { return FRecordNo; }
  void SetRecordNo(uint16_t value) { FRecordNo = value; }
  const uint16_t* Data() const { return FData.data(); }

 private:
  int32_t FLength = 0;
  std::array<uint16_t, kMaxRecordRegisters> FData{};
  uint16_t FRecordNo = 0;
};

class TModbusFileRecordList : public TObject {
 public:
  TModbusFileRecordList() = default;
  ~TModbusFileRecordList() override { Clear(); }
  TModbusFileRecordList(const TModbusFileRecordList&) = delete;
  TModbusFileRecordList& operator=(const TModbusFileRecordList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TModbusFileRecord* Record(int32_t index) const;  // throws TModbusFileError
  // A count above 128 gives a record of length 0 with nothing copied.
  TModbusFileRecord* Add(uint16_t fileNo, uint16_t recordNo, const uint16_t* registers, int32_t count);
  void Clear();

 private:
  std::vector<std::unique_ptr<TModbusFileRecord>> FItems;
};
