// The number's place and bytes: parsing --serial, what fits, the bytes of
// each format, and the stamp into an image that lands only inside its window
// and makes the pages it lies on travel, whatever its bytes.

#include "Serialstamp.h"

#include <gtest/gtest.h>

#include "Hexfile.h"
#include "Hexrecords.h"
#include "Memsection.h"

namespace {

struct PlacementCase {
  const char* Text;
  bool Ok;
  uint32_t Address;
  int Bytes;
  TSerialFormat Format;
};

class SerialPlacementParse : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SerialPlacementParse, ReadsOrRefuses) {
  const PlacementCase& c = GetParam();
  TSerialPlacement p;
  std::string error;
  ASSERT_EQ(ParseSerialPlacement(c.Text, &p, &error), c.Ok) << c.Text << ": " << error;
  if (!c.Ok) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(p.Address, c.Address);
  EXPECT_EQ(p.Bytes, c.Bytes);
  EXPECT_EQ(p.Format, c.Format);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SerialPlacementParse,
    ::testing::Values(PlacementCase{"0x3000:4", true, 0x3000, 4, TSerialFormat::LittleEndian},
                      PlacementCase{"12288:2:be", true, 12288, 2, TSerialFormat::BigEndian},
                      PlacementCase{"0x810010:8:ascii", true, 0x810010, 8, TSerialFormat::Ascii},
                      PlacementCase{"0:1:le", true, 0, 1, TSerialFormat::LittleEndian},
                      PlacementCase{"0xFFFFFFFC:4", true, 0xFFFFFFFC, 4, TSerialFormat::LittleEndian},
                      PlacementCase{"0xFFFFFFFD:4", false, 0, 0, {}},  // past the address space
                      PlacementCase{"0x3000", false, 0, 0, {}}, PlacementCase{"0x3000:0", false, 0, 0, {}},
                      PlacementCase{"0x3000:9", false, 0, 0, {}}, PlacementCase{"0x3000:4:LE", false, 0, 0, {}},
                      PlacementCase{"0x3000:4:le:x", false, 0, 0, {}}, PlacementCase{":4", false, 0, 0, {}},
                      PlacementCase{"-1:4", false, 0, 0, {}}, PlacementCase{"0x1:+4", false, 0, 0, {}},
                      PlacementCase{"0x100000000:1", false, 0, 0, {}}, PlacementCase{"0x:1", false, 0, 0, {}}));

struct BytesCase {
  uint64_t Value;
  int Bytes;
  TSerialFormat Format;
  bool Fits;
  std::vector<uint8_t> Expected;
};

class SerialEncoding : public ::testing::TestWithParam<BytesCase> {};

TEST_P(SerialEncoding, FitsAndBytes) {
  const BytesCase& c = GetParam();
  const TSerialPlacement p{0, c.Bytes, c.Format};
  EXPECT_EQ(SerialFits(c.Value, p), c.Fits) << c.Value;
  if (c.Fits) {
    EXPECT_EQ(SerialBytes(c.Value, p), c.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, SerialEncoding,
                         ::testing::Values(BytesCase{0x01020304, 4, TSerialFormat::LittleEndian, true, {4, 3, 2, 1}},
                                           BytesCase{0x01020304, 4, TSerialFormat::BigEndian, true, {1, 2, 3, 4}},
                                           BytesCase{0xFF, 1, TSerialFormat::LittleEndian, true, {0xFF}},
                                           BytesCase{0x100, 1, TSerialFormat::LittleEndian, false, {}},
                                           BytesCase{0xFFFF, 2, TSerialFormat::BigEndian, true, {0xFF, 0xFF}},
                                           BytesCase{0x10000, 2, TSerialFormat::BigEndian, false, {}},
                                           BytesCase{UINT64_MAX, 8, TSerialFormat::LittleEndian, true,
                                                     std::vector<uint8_t>(8, 0xFF)},
                                           BytesCase{42, 5, TSerialFormat::Ascii, true, {'0', '0', '0', '4', '2'}},
                                           BytesCase{0, 1, TSerialFormat::Ascii, true, {'0'}},
                                           BytesCase{99, 2, TSerialFormat::Ascii, true, {'9', '9'}},
                                           BytesCase{100, 2, TSerialFormat::Ascii, false, {}}));

TEST(SerialStamp, LandsInsideItsWindowOnly) {
  THexFile image(0x1000, 4, 16);  // 0x1000-0x103F
  image.ResetDataCount();
  EXPECT_FALSE(StampSerial(image, {0x0FFF, 2, TSerialFormat::LittleEndian}, 1));    // starts before
  EXPECT_FALSE(StampSerial(image, {0x103F, 2, TSerialFormat::LittleEndian}, 1));    // runs past the end
  EXPECT_FALSE(StampSerial(image, {0x1000, 1, TSerialFormat::LittleEndian}, 256));  // does not fit
  EXPECT_EQ(image.DataCount(), 0u);
  EXPECT_FALSE(image.IsPageUsed(3));
  ASSERT_TRUE(StampSerial(image, {0x1030, 2, TSerialFormat::BigEndian}, 0x1234));
  // The page the number lies on becomes a used page; its neighbours stay blank.
  EXPECT_TRUE(image.IsPageUsed(3));
  EXPECT_FALSE(image.IsPageUsed(2));
  EXPECT_EQ(image.Data()[0x30], 0x12);
  EXPECT_EQ(image.Data()[0x31], 0x34);
  EXPECT_EQ(image.Data()[0x32], 0xFF);
}

// The pages a section's steps send once the number is stamped into a fresh
// load: a number of erased-looking bytes (0xFF) must travel as any other, or
// the board keeps whatever it held where the number belongs.
struct StampPagesCase {
  const char* Name;
  TSerialPlacement Placement;
  uint64_t Value;
  std::vector<uint16_t> Pages;  // file data on page 0 only
};

class SerialStampPages : public ::testing::TestWithParam<StampPagesCase> {
 protected:
  TTempDir FDir;
  std::string FFile = FDir.Write("one-page.hex", DataRecord(0x1004, {1, 2, 3}) + "\n" + kEndRecord + "\n");
};

TEST_P(SerialStampPages, PagesHoldingTheNumberAreSent) {
  const StampPagesCase& c = GetParam();
  TMemSection s;
  s.StartAddress = 0x1000;  // 8 pages of 16
  s.PageCount = 8;
  s.PageSize = 16;
  ASSERT_EQ(s.LoadImage(FFile), 0);
  ASSERT_TRUE(StampSerial(*s.Image, c.Placement, c.Value));
  std::vector<uint16_t> expected{0};
  expected.insert(expected.end(), c.Pages.begin(), c.Pages.end());
  EXPECT_EQ(s.CountPagesToSend(), static_cast<int>(expected.size()));
  std::vector<uint16_t> sent;
  while (s.FindNextPage()) sent.push_back(s.PageIndex++);
  EXPECT_EQ(sent, expected);

  // The next step's load starts from the file again: without the stamp,
  // only the file's page is left.
  ASSERT_EQ(s.LoadImage(FFile), 0);
  EXPECT_EQ(s.CountPagesToSend(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialStampPages,
    ::testing::Values(StampPagesCase{"ErasedLooking", {0x1030, 2, TSerialFormat::LittleEndian}, 0xFFFF, {3}},
                      StampPagesCase{"ErasedLookingBigEndian", {0x1030, 8, TSerialFormat::BigEndian}, UINT64_MAX, {3}},
                      StampPagesCase{"AcrossTwoPages", {0x102E, 4, TSerialFormat::LittleEndian}, 0xFFFFFFFF, {2, 3}},
                      StampPagesCase{"OnTheFilesPage", {0x100C, 2, TSerialFormat::LittleEndian}, 0xFFFF, {}},
                      StampPagesCase{"LastByteOfTheWindow", {0x107F, 1, TSerialFormat::LittleEndian}, 0xFF, {7}},
                      StampPagesCase{"Ordinary", {0x1050, 3, TSerialFormat::Ascii}, 42, {5}}),
    [](const ::testing::TestParamInfo<StampPagesCase>& info) { return std::string(info.param.Name); });

TEST(SerialStamp, ErasedLookingNumberInASectionTheFileLeavesEmpty) {
  // An EEPROM the file holds nothing for: the number alone gives it a page to
  // write and verify, not a step that shows "SKIP" or passes with none sent.
  TTempDir dir;
  const std::string file = dir.Write("flash-only.hex", DataRecord(0x0000, {1}) + "\n" + kEndRecord + "\n");
  TMemSection eeprom;
  eeprom.StartAddress = 0x810000;
  eeprom.PageCount = 4;
  eeprom.PageSize = 8;
  eeprom.SectionNumber = 1;
  ASSERT_EQ(eeprom.LoadImage(file), 1);
  ASSERT_TRUE(StampSerial(*eeprom.Image, {0x810012, 2, TSerialFormat::BigEndian}, 0xFFFF));
  EXPECT_GT(eeprom.Image->DataCount(), 0u);
  EXPECT_EQ(eeprom.CountPagesToSend(), 1);
  ASSERT_TRUE(eeprom.FindNextPage());
  EXPECT_EQ(eeprom.PageIndex, 2);
}

TEST(HexFileMarks, ClippedToTheWindowAndClearedByOpen) {
  TTempDir dir;
  const std::string file = dir.Write("end.hex", std::string(kEndRecord) + "\n");
  THexFile image(0x1000, 4, 16);
  image.MarkPagesUsed(0x0FF0, 0x11);   // ends on the window's first byte
  image.MarkPagesUsed(0x1030, 0x100);  // runs past the end
  image.MarkPagesUsed(0x2000, 4);      // outside
  image.MarkPagesUsed(0x1010, 0);      // nothing
  EXPECT_TRUE(image.IsPageMarked(0));
  EXPECT_FALSE(image.IsPageMarked(1));
  EXPECT_FALSE(image.IsPageMarked(2));
  EXPECT_TRUE(image.IsPageMarked(3));
  EXPECT_FALSE(image.IsPageMarked(4));
  EXPECT_FALSE(image.IsPageUsed(0)) << "a mark leaves the blank test to the bytes";
  ASSERT_EQ(image.Open(file), 0);
  EXPECT_FALSE(image.IsPageMarked(0));
  EXPECT_FALSE(image.IsPageMarked(3));
  image.Close();
}

}  // namespace
