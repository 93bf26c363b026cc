#pragma once
// The Modbus RTU vocabulary of the tool: function codes, exception codes,
// frame limits and the byte order of 16-bit fields. Requests, the reply
// check, the reply-length rule and the command line's wire figures all read
// frames in these terms. The simulated device (sim/Devicemodel.*) keeps its
// own codes on purpose: it is the independent check of this reading.

#include <cstddef>
#include <cstdint>

namespace Modbus {

// The functions the tool sends, in byte 1 of a frame.
enum TFunctionCode : uint8_t {
  fcReadHoldingRegisters = 0x03,
  fcWriteSingleRegister = 0x06,
  fcWriteMultipleRegisters = 0x10,
  fcReadFileRecord = 0x14,
  fcWriteFileRecord = 0x15,
  fcEncapsulatedInterface = 0x2B,  // with the MEI type below: read device identification
};

// The MEI type of Read Device Identification, byte 2 of function 0x2B.
constexpr uint8_t kMeiReadDeviceIdentification = 0x0E;
// The reference type every file record sub-request starts with.
constexpr uint8_t kFileReferenceType = 6;

// An exception reply is the request's function code with this bit set,
// followed by one exception code.
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kFunctionMask = 0x7F;

enum TExceptionCode : uint8_t {
  ecIllegalFunction = 1,
  ecIllegalDataAddress = 2,
  ecIllegalDataValue = 3,
  ecServerDeviceFailure = 4,
  ecAcknowledge = 5,
  ecServerDeviceBusy = 6,
  ecMemoryParityError = 8,
  ecGatewayPathUnavailable = 10,
  ecGatewayTargetFailedToRespond = 11,
};

// Frame limits: the longest RTU frame, CRC included; the CRC's length; the
// length of an exception reply (address, function | 0x80, code, CRC).
constexpr size_t kMaxFrameLength = 256;
constexpr size_t kCrcLength = 2;
constexpr size_t kExceptionReplyLength = 5;
// The most registers one read of holding registers asks for: the reply's
// 250 data bytes, with address, function, byte count and CRC, fill all but
// one byte of the longest frame.
constexpr uint16_t kMaxReadRegisters = 125;
static_assert(3 + 2 * kMaxReadRegisters + kCrcLength <= kMaxFrameLength, "the longest read's reply fits a frame");

// The silence that ends a frame: 3.5 characters of 11 bits, and a fixed
// 1750 us above 19200 bit/s, where the character time would be too short for
// a receiver to measure.
constexpr double kFrameGapCharacters = 3.5;
constexpr unsigned kBitsPerCharacter = 11;
constexpr uint32_t kFixedGapAboveBitsPerSecond = 19200;
constexpr uint32_t kFixedFrameGapUs = 1750;

constexpr uint32_t FrameGapUs(uint32_t bitsPerSecond) {
  return bitsPerSecond > kFixedGapAboveBitsPerSecond
             ? kFixedFrameGapUs
             : static_cast<uint32_t>(kFrameGapCharacters * kBitsPerCharacter * 1000000.0 / bitsPerSecond + 0.5);
}

// 16-bit fields travel high byte first.
inline uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline void PutBe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace Modbus
