// Files written by independent HEX tools from a generated binary must read
// back as exactly that binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "Hexfile.h"
#include "Hexrecords.h"

namespace {

struct TToolCase {
  const char* Name;
  const char* Tool;       // path found at configure time, empty when missing
  const char* Arguments;  // {in} and {out} stand for the file names
  uint32_t Offset;
  std::size_t Size;
  std::set<std::string> RecordTypes;  // must all appear in the output
  int LongestRecord;                  // data bytes of the longest record
};

void PrintTo(const TToolCase& c, std::ostream* out) { *out << '"' << c.Name << '"'; }

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

class HexFromTool : public ::testing::TestWithParam<TToolCase> {};

TEST_P(HexFromTool, ReadsBackTheBinary) {
  const auto& c = GetParam();
  if (std::string(c.Tool).empty()) GTEST_SKIP() << c.Name << ": tool not found at configure time";
  TTempDir dir;
  std::mt19937 random(12345);
  std::string binary(c.Size, '\0');
  for (char& b : binary) b = static_cast<char>(random() & 0xFF);
  binary[0] = static_cast<char>(0xFF);  // a leading 0xFF must still count as stored
  std::string in = dir.Write("in.bin", binary);
  std::string out = dir.Path("out.hex").string();
  std::string command =
      std::string(c.Tool) + " " + Replace(Replace(c.Arguments, "{in}", "'" + in + "'"), "{out}", "'" + out + "'");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::string text = ReadFile(out);
  std::set<std::string> types;
  int longest = 0;
  for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
    types.insert(text.substr(at + 7, 2));
    longest = std::max(longest, std::stoi(text.substr(at + 1, 2), nullptr, 16));
  }
  for (const auto& type : c.RecordTypes) EXPECT_TRUE(types.count(type)) << "record type " << type << " missing";
  EXPECT_EQ(longest, c.LongestRecord);

  // A window with a page to spare on each side.
  const uint32_t pageSize = 256;
  const uint32_t base = c.Offset - pageSize;
  const uint32_t pages = static_cast<uint32_t>((c.Size + 2 * pageSize - 1) / pageSize) + 1;
  THexFile hex(base, pages, pageSize);
  ASSERT_EQ(hex.Open(out), 0);
  EXPECT_EQ(hex.Parse(), 0);
  EXPECT_EQ(hex.Close(), 0);
  EXPECT_EQ(hex.DataCount(), c.Size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hex.Data()) + pageSize, c.Size), binary);
  EXPECT_FALSE(hex.IsPageUsed(0));
  EXPECT_FALSE(hex.IsPageUsed(pages - 1));
  for (std::size_t i = pageSize + c.Size; i < hex.Size(); ++i) ASSERT_EQ(hex.Data()[i], 0xFF) << i;
}

INSTANTIATE_TEST_SUITE_P(Tools, HexFromTool,
                         ::testing::Values(TToolCase{"ObjcopyLinear",
                                                     QUARNEL_OBJCOPY,
                                                     "-I binary -O ihex --change-addresses 0x810000 {in} {out}",
                                                     0x810000,
                                                     70000,
                                                     {"00", "01", "04", "05"},
                                                     16},
                                           TToolCase{"ObjcopySegment",
                                                     QUARNEL_OBJCOPY,
                                                     "-I binary -O ihex --change-addresses 0x10000 {in} {out}",
                                                     0x10000,
                                                     70000,
                                                     {"00", "01", "02", "03"},
                                                     16},
                                           TToolCase{
                                               "SrecCatLongRecords",
                                               QUARNEL_SRECCAT,
                                               "{in} -binary -offset 0x20000 -o {out} -intel -output-block-size=255",
                                               0x20000,
                                               70000,
                                               {"00", "01", "04"},
                                               255}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
