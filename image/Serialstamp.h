#pragma once
// A number of its own for every board: where it goes in the image (an
// absolute address inside the flash or EEPROM window), in how many bytes and
// how (little-endian, big-endian, or zero-padded ASCII decimal digits), and
// the stamping of a loaded section image with it.

#include <cstdint>
#include <string>
#include <vector>

class THexFile;

enum class TSerialFormat { LittleEndian, BigEndian, Ascii };

struct TSerialPlacement {
  uint32_t Address = 0;
  int Bytes = 0;  // 1-8
  TSerialFormat Format = TSerialFormat::LittleEndian;
};

// Parses ADDRESS:BYTES[:le|be|ascii] (numbers in decimal or 0x hex); false
// with the short reason when it cannot.
bool ParseSerialPlacement(const std::string& text, TSerialPlacement* out, std::string* error);

// Parses one number of a list or an option: decimal or 0x hex, up to 2^64-1.
bool ParseSerialValue(const std::string& text, uint64_t* out);

// Whether `value` can be written in the placement's bytes (ASCII: as many
// decimal digits at most).
bool SerialFits(uint64_t value, const TSerialPlacement& placement);

// The bytes the placement gives `value` (which must fit).
std::vector<uint8_t> SerialBytes(uint64_t value, const TSerialPlacement& placement);

// Whether the placement's bytes lie wholly inside the window of `length`
// bytes from `start`.
bool PlacementInside(const TSerialPlacement& placement, uint32_t start, uint64_t length);

// Writes the number into the image when the placement lies inside its
// window; true when it did. The pages it lies on are marked used, so they
// are sent and verified as any other whatever the number's bytes (a page
// the file left blank becomes used, also for a number of 0xFF bytes).
bool StampSerial(THexFile& image, const TSerialPlacement& placement, uint64_t value);
