// The image object around the reader: opening and closing, storing, pages.
#include "Hexfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "Hexrecords.h"

namespace {

class HexFileStates : public ::testing::Test {
 protected:
  TTempDir FDir;
  std::string FGood = FDir.Write("good.hex", DataRecord(0, {1, 2, 3, 4}) + "\n" + kEndRecord + "\n");
  THexFile FHex{0, 2, 8};
};

TEST_F(HexFileStates, ParseAndCloseNeedAnOpenFile) {
  EXPECT_EQ(FHex.Parse(), -1);
  EXPECT_EQ(FHex.LastErrorLine(), 0);
  EXPECT_EQ(FHex.Close(), -1);
}

TEST_F(HexFileStates, UnopenablePathsLeaveTheObjectClosedAndNamed) {
  ASSERT_EQ(FHex.Open(FGood), 0);
  ASSERT_EQ(FHex.Close(), 0);
  for (const std::string& path :
       {FDir.Path("missing.hex").string(), FDir.Path("").string(), std::string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FHex.Open(path), -2);
    EXPECT_FALSE(FHex.IsOpen());
    EXPECT_EQ(FHex.FileName(), FGood);
  }
}

TEST_F(HexFileStates, NamedPipeIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = FDir.Path("pipe.hex").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::future<int> opened = std::async(std::launch::async, [&] { return FHex.Open(fifo); });
  // A blocking open never returns on its own: the bound only keeps a broken
  // build from hanging the suite, after which a writer releases the reader.
  const bool returned = opened.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!returned) {
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    if (writer >= 0) ::close(writer);
  }
  ASSERT_TRUE(returned) << "opening a named pipe waited for a writer";
  EXPECT_EQ(opened.get(), -2);
  EXPECT_FALSE(FHex.IsOpen());
}

TEST_F(HexFileStates, SecondOpenIsRefusedAndChangesNothing) {
  ASSERT_EQ(FHex.Open(FGood), 0);
  FHex.Fill(0x00);
  EXPECT_EQ(FHex.Open(FDir.Write("other.hex", kEndRecord)), -1);
  EXPECT_EQ(FHex.FileName(), FGood);
  EXPECT_EQ(FHex.Data()[0], 0x00);  // not refilled
  EXPECT_EQ(FHex.Parse(), 0);       // still reads the first file
  EXPECT_EQ(FHex.DataCount(), 4u);
}

TEST_F(HexFileStates, OpenRefillsTheImageButKeepsTheCount) {
  ASSERT_EQ(FHex.Open(FGood), 0);
  ASSERT_EQ(FHex.Parse(), 0);
  ASSERT_EQ(FHex.Close(), 0);
  FHex.Fill(0x5A);
  ASSERT_EQ(FHex.Open(FDir.Write("end.hex", kEndRecord)), 0);
  EXPECT_EQ(FHex.DataCount(), 4u);
  for (std::size_t i = 0; i < FHex.Size(); ++i) ASSERT_EQ(FHex.Data()[i], 0xFF) << i;
  FHex.ResetDataCount();
  EXPECT_EQ(FHex.DataCount(), 0u);
}

TEST_F(HexFileStates, ImageOutlivesClose) {
  ASSERT_EQ(FHex.Open(FGood), 0);
  ASSERT_EQ(FHex.Parse(), 0);
  ASSERT_EQ(FHex.Close(), 0);
  EXPECT_EQ(FHex.Data()[3], 4);
  EXPECT_EQ(FHex.DataCount(), 4u);
}

// A second Parse goes on after the end record, as a character-by-character
// reader would, instead of starting over.
TEST_F(HexFileStates, SecondParseContinuesAfterTheEndRecord) {
  std::string two = DataRecord(0, {1}) + "\n" + kEndRecord + "\n" + DataRecord(1, {2}) + "\n" + kEndRecord + "\n";
  ASSERT_EQ(FHex.Open(FDir.Write("two.hex", two)), 0);
  EXPECT_EQ(FHex.Parse(), 0);
  EXPECT_EQ(FHex.DataCount(), 1u);
  EXPECT_EQ(FHex.Parse(), 0);
  EXPECT_EQ(FHex.DataCount(), 2u);
  EXPECT_EQ(FHex.Parse(), -3);
}

TEST(HexFileBig, FileLargerThanOneReadBlockReadsLikeMemory) {
  // Records of varied length so that the block boundaries fall everywhere
  // inside records.
  std::string text;
  uint32_t address = 0;
  for (int i = 0; address < 3 * 1024 * 1024; ++i) {
    if ((address & 0xFFFF) == 0) text += LinearRecord(static_cast<uint16_t>(address >> 16)) + "\r\n";
    std::size_t length = 1 + (i * 37) % 255;
    length = std::min<std::size_t>(length, 0x10000 - (address & 0xFFFF));
    text += DataRecord(static_cast<uint16_t>(address & 0xFFFF), Bytes(length, static_cast<uint8_t>(i))) + "\n";
    address += static_cast<uint32_t>(length);
  }
  text += kEndRecord;
  TTempDir dir;
  THexFile fromFile(0, 3 * 1024, 1024), fromMemory(0, 3 * 1024, 1024);
  ASSERT_EQ(fromFile.Open(dir.Write("big.hex", text)), 0);
  EXPECT_EQ(fromFile.Parse(), 0);
  EXPECT_EQ(fromMemory.ParseText(text), 0);
  EXPECT_EQ(fromFile.DataCount(), address);
  EXPECT_EQ(fromMemory.DataCount(), address);
  EXPECT_EQ(0, std::memcmp(fromFile.Data(), fromMemory.Data(), fromFile.Size()));
}

struct TWriteCase {
  const char* Name;
  uint32_t Address;
  uint32_t Length;
  int Result;
};

void PrintTo(const TWriteCase& c, std::ostream* out) { *out << '"' << c.Name << '"'; }

class HexWriteData : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(HexWriteData, StoresWholeOrNothing) {
  const auto& c = GetParam();
  THexFile hex(0x1000, 2, 16);  // window [0x1000, 0x1020)
  // A length the window refuses is refused before a byte is read: the source
  // holds no more than the window, so reading past it shows under the
  // sanitizers instead of a 4 GiB buffer (20 GiB under the thread sanitizer).
  std::vector<uint8_t> source(std::min<uint32_t>(c.Length, 64), 0x42);
  EXPECT_EQ(hex.WriteData(c.Address, source.data(), c.Length), c.Result);
  std::size_t changed = std::count(hex.Data(), hex.Data() + hex.Size(), 0x42);
  EXPECT_EQ(changed, c.Result == 0 ? c.Length : 0);
  EXPECT_EQ(hex.DataCount(), c.Result == 0 ? c.Length : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Window, HexWriteData,
    ::testing::Values(TWriteCase{"AtStart", 0x1000, 4, 0}, TWriteCase{"WholeWindow", 0x1000, 32, 0},
                      TWriteCase{"EndingAtTheEnd", 0x101C, 4, 0}, TWriteCase{"EmptyAtTheEnd", 0x1020, 0, 0},
                      TWriteCase{"BelowBase", 0x0FFF, 4, -1}, TWriteCase{"OneByteTooLong", 0x101D, 4, -2},
                      TWriteCase{"PastTheEnd", 0x2000, 1, -2},
                      TWriteCase{"LengthWrapsTheAddressSpace", 0x1001, 0xFFFFFFFF, -2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HexPages, UsedBlankAndOutOfRange) {
  THexFile hex(0, 3, 4);
  const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t last[1] = {0x00};
  ASSERT_EQ(hex.WriteData(0, ff, 4), 0);  // written, but only with 0xFF
  ASSERT_EQ(hex.WriteData(11, last, 1), 0);
  EXPECT_EQ(hex.DataCount(), 5u);
  EXPECT_FALSE(hex.IsPageUsed(0));
  EXPECT_FALSE(hex.IsPageUsed(1));
  EXPECT_TRUE(hex.IsPageUsed(2));  // only its last byte differs
  EXPECT_TRUE(hex.IsPageUsed(3));
  EXPECT_TRUE(hex.IsPageUsed(0xFFFFFFFF));
}

TEST(HexPages, GetPageCopiesOnlyWhatFits) {
  THexFile hex(0, 2, 4);
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(hex.WriteData(4, data, 4), 0);
  uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(hex.GetPage(1, out, sizeof out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 4, 9, 9}));
  uint8_t small[3] = {7, 7, 7};
  EXPECT_EQ(hex.GetPage(1, small, sizeof small), -2);
  EXPECT_EQ(std::vector<uint8_t>(small, small + 3), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(hex.GetPage(2, out, sizeof out), -1);
  EXPECT_EQ(hex.GetPage(0xFFFFFFFF, out, sizeof out), -1);
}

TEST(HexPages, FillAndErase) {
  THexFile hex(0, 2, 4);
  hex.Fill(0x00);
  EXPECT_TRUE(hex.IsPageUsed(0));
  hex.Erase();
  EXPECT_FALSE(hex.IsPageUsed(0));
  EXPECT_FALSE(hex.IsPageUsed(1));
}

TEST(HexChecksum, SumModulo256) {
  const uint8_t record[] = {0x10, 0x01, 0x00, 0x00, 0x21, 0x46, 0x01, 0x36, 0x01, 0x21,
                            0x47, 0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01};
  EXPECT_EQ(THexFile::Checksum(record, sizeof record), 0x100 - 0x40);
  EXPECT_EQ(THexFile::Checksum(record, 0), 0);
  const uint8_t ff[] = {0xFF, 0xFF};
  EXPECT_EQ(THexFile::Checksum(ff, 2), 0xFE);
}

}  // namespace
