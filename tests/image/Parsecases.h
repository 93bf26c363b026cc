#pragma once
// The row the record readers' tables share: a text read into a section
// window, and what the reading must answer and leave in the image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "Hexfile.h"

namespace quarnel_test {

struct TStored {
  uint32_t Address;
  std::vector<uint8_t> Bytes;
};

struct TParseCase {
  const char* Name;
  uint32_t Base;
  uint32_t PageCount;
  uint32_t PageSize;
  std::string Text;
  int Result;
  uint32_t DataCount;
  int Line;  // of the refusal; 0 when the text is read
  std::vector<TStored> Stored;
};

inline void PrintTo(const TParseCase& c, std::ostream* out) { *out << '"' << c.Name << '"'; }

// The records, each ended by CR LF.
inline std::string Lines(std::initializer_list<std::string> records) {
  std::string text;
  for (const auto& r : records) text += r + "\r\n";
  return text;
}

// The window erased, with the row's stored bytes in it.
inline std::vector<uint8_t> ExpectedImage(const TParseCase& c) {
  std::vector<uint8_t> image(static_cast<std::size_t>(c.PageCount) * c.PageSize, 0xFF);
  for (const auto& s : c.Stored) std::copy(s.Bytes.begin(), s.Bytes.end(), image.begin() + (s.Address - c.Base));
  return image;
}

inline void ExpectOutcome(const TParseCase& c, const THexFile& image, int result, int line) {
  EXPECT_EQ(result, c.Result);
  EXPECT_EQ(image.DataCount(), c.DataCount);
  EXPECT_EQ(line, c.Line);
  EXPECT_EQ(std::vector<uint8_t>(image.Data(), image.Data() + image.Size()), ExpectedImage(c));
}

}  // namespace quarnel_test
