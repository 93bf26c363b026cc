#include "Hexfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "Filestream.h"
#include "Hexcursor.h"
#include "Recordwalk.h"

THexFile::THexFile(uint32_t baseAddress, uint32_t pageCount, uint32_t pageSize)
    : FBaseAddress(baseAddress),
      FPageCount(pageCount),
      FPageSize(pageSize),
      FBuffer(static_cast<std::size_t>(pageCount) * pageSize, 0xFF) {}

THexFile::~THexFile() { Close(); }

bool THexFile::IsOpen() const { return FStream != nullptr; }

int THexFile::Open(const std::string& fileName) {
  if (FStream) return -1;
  auto stream = std::make_unique<TFileStream>();
  if (!stream->Open(fileName)) return -2;
  FStream = std::move(stream);
  FCursor = std::make_unique<THexCursor>(*FStream);
  FFileName = fileName;
  Erase();
  FMarkedPages.clear();
  return 0;
}

int THexFile::Close() {
  if (!FStream) return -1;
  FCursor.reset();
  FStream.reset();
  return 0;
}

int THexFile::Parse() {
  if (!FStream) {
    FLastErrorLine = 0;
    return -1;
  }
  return ParseRecords(*FCursor);
}

int THexFile::ParseText(std::string_view text) {
  TMemoryTextSource source(text);
  return Parse(source);
}

int THexFile::Parse(THexTextSource& source) {
  THexCursor cursor(source);
  return ParseRecords(cursor);
}

int THexFile::ParseRecords(THexCursor& cursor) {
  // A record that does not fit the window is dropped: it belongs to another
  // section.
  const TRecordWalk walk = WalkHexRecords(
      cursor, [this](uint32_t address, const uint8_t* data, uint32_t length) { WriteData(address, data, length); });
  FLastErrorLine = walk.Result == irOk ? 0 : walk.Line;
  return walk.Result;
}

int THexFile::WriteData(uint32_t address, const uint8_t* source, uint32_t length) {
  if (address < FBaseAddress) return -1;
  const uint64_t windowEnd = static_cast<uint64_t>(FBaseAddress) + FBuffer.size();
  if (static_cast<uint64_t>(address) + length > windowEnd) return -2;
  if (length > 0) std::memcpy(FBuffer.data() + (address - FBaseAddress), source, length);
  const uint64_t total = static_cast<uint64_t>(FDataCount) + length;
  FDataCount = static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
  return 0;
}

bool THexFile::IsPageUsed(uint32_t pageIndex) const {
  if (pageIndex >= FPageCount) return true;
  const uint8_t* page = FBuffer.data() + static_cast<std::size_t>(pageIndex) * FPageSize;
  const uint8_t* end = page + FPageSize;
  // Eight bytes at a time; the answer is the same as byte by byte.
  for (; end - page >= 8; page += 8) {
    uint64_t word;
    std::memcpy(&word, page, sizeof word);
    if (word != ~uint64_t{0}) return true;
  }
  return std::any_of(page, end, [](uint8_t b) { return b != 0xFF; });
}

void THexFile::MarkPagesUsed(uint32_t address, uint32_t length) {
  if (length == 0 || FPageSize == 0) return;
  const uint64_t windowEnd = static_cast<uint64_t>(FBaseAddress) + FBuffer.size();
  const uint64_t from = std::max<uint64_t>(address, FBaseAddress);
  const uint64_t to = std::min<uint64_t>(static_cast<uint64_t>(address) + length, windowEnd);
  if (from >= to) return;
  const uint64_t first = (from - FBaseAddress) / FPageSize;
  const uint64_t last = (to - 1 - FBaseAddress) / FPageSize;
  for (uint64_t p = first; p <= last; ++p) {
    const uint32_t page = static_cast<uint32_t>(p);
    const auto at = std::lower_bound(FMarkedPages.begin(), FMarkedPages.end(), page);
    if (at == FMarkedPages.end() || *at != page) FMarkedPages.insert(at, page);
  }
}

bool THexFile::IsPageMarked(uint32_t pageIndex) const {
  return std::binary_search(FMarkedPages.begin(), FMarkedPages.end(), pageIndex);
}

int THexFile::GetPage(uint32_t pageIndex, uint8_t* destination, std::size_t destinationSize) const {
  if (pageIndex >= FPageCount) return -1;
  if (FPageSize > destinationSize) return -2;
  if (FPageSize > 0) {
    std::memcpy(destination, FBuffer.data() + static_cast<std::size_t>(pageIndex) * FPageSize, FPageSize);
  }
  return 0;
}

void THexFile::Fill(uint8_t value) { std::fill(FBuffer.begin(), FBuffer.end(), value); }

int THexFile::Checksum(const uint8_t* bytes, std::size_t length) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += bytes[i];
  return static_cast<int>(sum & 0xFF);
}
