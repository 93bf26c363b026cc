// Sections load their own part of one HEX file and choose the pages to send.
#include "Memsection.h"

#include <gtest/gtest.h>

#include "Hexrecords.h"

namespace {

TMemSection Section(uint32_t start, uint16_t pageCount, uint16_t pageSize, int16_t kind, int32_t number) {
  TMemSection s;
  s.StartAddress = start;
  s.PageCount = pageCount;
  s.PageSize = pageSize;
  s.Kind = kind;
  s.SectionNumber = number;
  return s;
}

std::vector<uint16_t> PagesToSend(TMemSection& s) {
  std::vector<uint16_t> pages;
  while (s.FindNextPage()) pages.push_back(s.PageIndex++);
  return pages;
}

class MemSectionLoad : public ::testing::Test {
 protected:
  TTempDir FDir;
  // Flash at 0 (8 pages of 16), EEPROM at 0x810000 (4 pages of 8).
  TMemSection FFlash = Section(0, 8, 16, 0, 0);
  TMemSection FEeprom = Section(0x810000, 4, 8, 0, 1);
  std::string FFlashOnly = FDir.Write("flash.hex", DataRecord(0x35, {1, 2}) + "\n" + kEndRecord + "\n");
  std::string FBoth = FDir.Write("both.hex", DataRecord(0x10, {1}) + "\n" + LinearRecord(0x0081) + "\n" +
                                                 DataRecord(0x18, {5, 6}) + "\n" + kEndRecord + "\n");
};

TEST_F(MemSectionLoad, FlashOnlyFileLeavesTheEepromWithNothing) {
  EXPECT_EQ(FFlash.LoadImage(FFlashOnly), 0);
  EXPECT_EQ(FEeprom.LoadImage(FFlashOnly), 1);
  EXPECT_EQ(PagesToSend(FFlash), (std::vector<uint16_t>{3}));
  EXPECT_EQ(PagesToSend(FEeprom), (std::vector<uint16_t>{}));
  EXPECT_FALSE(FFlash.Image->IsOpen());
}

TEST_F(MemSectionLoad, OneFileFeedsBothSectionsAndReloadsCleanly) {
  ASSERT_EQ(FFlash.LoadImage(FBoth), 0);
  const THexFile* flashImage = FFlash.Image.get();
  ASSERT_EQ(FEeprom.LoadImage(FBoth), 0);
  EXPECT_EQ(FFlash.Image.get(), flashImage);  // untouched by the other section
  EXPECT_EQ(FFlash.Image->DataCount(), 1u);
  EXPECT_EQ(FEeprom.Image->DataCount(), 2u);
  EXPECT_EQ(FEeprom.Image->Data()[0x18], 5);
  EXPECT_EQ(PagesToSend(FEeprom), (std::vector<uint16_t>{3}));

  // A second run starts over with a fresh image and the cursor at 0.
  ASSERT_EQ(FEeprom.LoadImage(FFlashOnly), 1);
  EXPECT_EQ(FEeprom.PageIndex, 0);
  EXPECT_EQ(FEeprom.Image->DataCount(), 0u);
  EXPECT_FALSE(FEeprom.Image->IsPageUsed(3));
}

TEST_F(MemSectionLoad, KindThreeSendsEveryPage) {
  FFlash.Kind = TMemSection::kSendEveryPage;
  ASSERT_EQ(FFlash.LoadImage(FFlashOnly), 0);
  EXPECT_EQ(PagesToSend(FFlash), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(FFlash.IsFinished());
}

TEST_F(MemSectionLoad, FailuresReturnTheReaderCode) {
  bool opened = true;
  EXPECT_EQ(FFlash.LoadImage(FDir.Path("missing.hex").string(), &opened), -2);
  EXPECT_FALSE(opened);
  EXPECT_EQ(FFlash.LoadImage(FDir.Write("bad.hex", DataRecord(0, {1}) + "\n:0100000001FF\n"), &opened), -11);
  EXPECT_TRUE(opened) << "a file that opens and then fails to parse";
  EXPECT_EQ(FFlash.Image->LastErrorLine(), 2);
  EXPECT_FALSE(FFlash.Image->IsOpen());
  EXPECT_EQ(FFlash.LoadImage(FDir.Write("short.hex", DataRecord(0, {1}) + "\n")), -3);
  EXPECT_FALSE(FFlash.Image->IsOpen());
}

// The same firmware as S-records and as a raw binary loads the same pages;
// a refusal keeps its line for the message.
TEST_F(MemSectionLoad, TheChosenReaderLoadsTheSection) {
  const std::string srec = FDir.Write(
      "both.srec", SRecord(1, 0x10, {1}) + "\n" + SRecord(2, 0x810018, {5, 6}) + "\n" + SRecord(9, 0, {}) + "\n");
  bool opened = false;
  TImageReadResult read;
  ASSERT_EQ(FEeprom.LoadImage(srec, {ifSrec, 0}, &opened, &read), 0);
  EXPECT_TRUE(opened);
  EXPECT_EQ(PagesToSend(FEeprom), (std::vector<uint16_t>{3}));
  ASSERT_EQ(FFlash.LoadImage(FDir.Write("flash.bin", "\x01\x02"), {ifBin, 0x35}), 0);
  EXPECT_EQ(PagesToSend(FFlash), (std::vector<uint16_t>{3}));
  const std::string bad = FDir.Write("bad.srec", SRecord(1, 0, {1}) + "\nS4030000FC\n");
  EXPECT_EQ(FFlash.LoadImage(bad, {ifSrec, 0}, &opened, &read), -12);
  EXPECT_TRUE(opened);
  EXPECT_EQ(read.Line, 2);
  EXPECT_EQ(FFlash.LoadImage(FDir.Path("missing.elf").string(), {ifElf, 0}, &opened, &read), -2);
  EXPECT_FALSE(opened);
}

TEST_F(MemSectionLoad, PageCountZeroHoldsNothing) {
  TMemSection empty = Section(0, 0, 16, 3, 0);
  EXPECT_EQ(empty.LoadImage(FFlashOnly), 1);
  EXPECT_FALSE(empty.FindNextPage());
  EXPECT_TRUE(empty.IsFinished());
}

TEST(MemSectionPages, SearchStartsAtPageIndexAndStopsAtTheLastPage) {
  // The full 16-bit page range: the cursor must stop at PageCount, not wrap.
  TMemSection s = Section(0, 0xFFFF, 1, 0, 0);
  s.Image = std::make_unique<THexFile>(0, 0xFFFF, 1);
  const uint8_t zero = 0;
  ASSERT_EQ(s.Image->WriteData(5, &zero, 1), 0);
  ASSERT_EQ(s.Image->WriteData(0xFFFE, &zero, 1), 0);
  s.PageIndex = 6;
  EXPECT_EQ(PagesToSend(s), (std::vector<uint16_t>{0xFFFE}));
  EXPECT_EQ(s.PageIndex, 0xFFFF);
  EXPECT_FALSE(s.FindNextPage());
}

TEST(MemSectionPages, NoImageMeansNothingToSend) {
  TMemSection s = Section(0, 4, 16, 3, 0);
  EXPECT_FALSE(s.FindNextPage());
  EXPECT_EQ(s.PageIndex, 0);
}

// The count a step announces before its first page is the number of pages
// its transfer then sends, from wherever the cursor stands, and leaves the
// cursor there.
struct CountCase {
  const char* Name;
  int16_t Kind;
  std::vector<uint16_t> UsedPages;  // of 8 pages of 4 bytes
  uint16_t From;
  int Expected;
};

class MemSectionCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(MemSectionCount, CountsThePagesTheTransferSends) {
  const CountCase& c = GetParam();
  TMemSection s = Section(0, 8, 4, c.Kind, 0);
  s.Image = std::make_unique<THexFile>(0, 8, 4);
  const uint8_t zero = 0;
  for (uint16_t page : c.UsedPages) ASSERT_EQ(s.Image->WriteData(page * 4u + 1, &zero, 1), 0);
  s.PageIndex = c.From;
  const int counted = s.CountPagesToSend();
  EXPECT_EQ(s.PageIndex, c.From) << "the cursor stays where it was";
  EXPECT_EQ(counted, c.Expected);
  EXPECT_EQ(counted, static_cast<int>(PagesToSend(s).size()));
}

INSTANTIATE_TEST_SUITE_P(Sections, MemSectionCount,
                         ::testing::Values(CountCase{"blank", 0, {}, 0, 0}, CountCase{"scattered", 0, {0, 3, 7}, 0, 3},
                                           CountCase{"from_the_middle", 0, {0, 3, 7}, 4, 1},
                                           CountCase{"at_the_end", 0, {0, 3, 7}, 8, 0},
                                           CountCase{"every_page_kind_3", TMemSection::kSendEveryPage, {2}, 0, 8},
                                           CountCase{"every_page_from_5", TMemSection::kSendEveryPage, {}, 5, 3}),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.Name); });

TEST(MemSectionCount, NothingWithoutAnImage) {
  TMemSection s = Section(0, 4, 16, TMemSection::kSendEveryPage, 0);
  EXPECT_EQ(s.CountPagesToSend(), 0);
}

}  // namespace
