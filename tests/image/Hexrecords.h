#pragma once
// Builds Intel HEX records and S-records for the tests, and small file helpers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// ":" + count, address, type, data and checksum, upper-case, no line end.
std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data);
std::string DataRecord(uint16_t address, const std::vector<uint8_t>& data);
std::string LinearRecord(uint16_t upper);     // type 4
std::string SegmentRecord(uint16_t segment);  // type 2
inline const std::string kEndRecord = ":00000001FF";

// "S" + type + count, address (2, 3 or 4 bytes as the type has it), data and
// checksum, upper-case, no line end.
std::string SRecord(int type, uint32_t address, const std::vector<uint8_t>& data);

std::vector<uint8_t> Bytes(std::size_t count, uint8_t first = 0);

// A directory of its own under the system's temporary directory, removed
// with the object.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  std::filesystem::path Path(const std::string& name) const { return FPath / name; }
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path FPath;
};

std::string ReadFile(const std::filesystem::path& path);
