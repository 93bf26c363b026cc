// Choosing a reader by the file's first bytes or by name, the raw binary
// reader, and reading files through the one entry for every format.
#include "Imagereader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "Binreader.h"
#include "Fileopener.h"
#include "Hexfile.h"
#include "Hexrecords.h"
#include "Imageformat.h"
#include "Imageresult.h"

namespace {

struct TDetectCase {
  const char* Name;
  std::string Start;
  bool Known;
  TImageFormat_t Format;
  std::string Seen;  // DescribeFileStart
};

void PrintTo(const TDetectCase& c, std::ostream* out) { *out << c.Name; }

const TDetectCase kDetectCases[] = {
    {"Hex", ":10000000", true, ifHex, "it starts with \":10000000\""},
    {"HexAfterBlankLines", "\r\n\n \t:00000001FF", true, ifHex, "it starts with \":00000001FF\""},
    {"HexAfterByteOrderMark", "\xEF\xBB\xBF:00000001FF", true, ifHex, "it starts with \":00000001FF\""},
    {"Srec", "S00600004844521B\n", true, ifSrec, "it starts with \"S00600004844521B\""},
    {"SrecWithoutHeader", "S1130000", true, ifSrec, "it starts with \"S1130000\""},
    {"Elf",
     std::string("\x7F"
                 "ELF\x01\x01\x01\0",
                 8),
     true, ifElf, "it starts with the bytes 7F 45 4C 46 01 01 01 00"},
    {"ShortElfMagic",
     "\x7F"
     "EL",
     false, ifHex, "it starts with the bytes 7F 45 4C"},
    {"SNotFollowedByADigit", "Start of notes", false, ifHex, "it starts with \"Start of notes\""},
    {"LowerCaseS", "s1130000", false, ifHex, "it starts with \"s1130000\""},
    {"TextBeforeRecords", "; built 2026\n:10000000", false, ifHex, "it starts with \"; built 2026\""},
    {"LongFirstLine", "This is not a firmware file at all", false, ifHex,
     "it starts with \"This is not a firmware f...\""},
    {"Binary", std::string("\x00\x01\x02\x03\xFF\xFE\xFD\xFC\xFB", 9), false, ifHex,
     "it starts with the bytes 00 01 02 03 FF FE FD FC"},
    {"Empty", "", false, ifHex, "the file is empty"},
    {"OnlyBlanks", " \r\n\t\n", false, ifHex, "it holds only blanks"},
};

class FormatDetection : public ::testing::TestWithParam<TDetectCase> {};

TEST_P(FormatDetection, ByTheFirstBytes) {
  const auto& c = GetParam();
  TImageFormat_t format = ifBin;
  EXPECT_EQ(DetectImageFormat(c.Start, &format), c.Known);
  if (c.Known) {
    EXPECT_EQ(format, c.Format);
  }
  EXPECT_EQ(DescribeFileStart(c.Start), c.Seen);
}

INSTANTIATE_TEST_SUITE_P(Starts, FormatDetection, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FormatNames, EachNameReadsBack) {
  for (TImageFormat_t f : {ifHex, ifSrec, ifElf, ifBin}) {
    TImageFormat_t back = ifHex;
    ASSERT_TRUE(ParseImageFormat(ImageFormatName(f), &back)) << ImageFormatName(f);
    EXPECT_EQ(back, f);
  }
  TImageFormat_t untouched = ifSrec;
  for (const char* other : {"", "HEX", "ihex", "s19", "binary", "hex "}) {
    EXPECT_FALSE(ParseImageFormat(other, &untouched)) << other;
    EXPECT_EQ(untouched, ifSrec);
  }
}

TEST(FormatDetection, ReadsOnlyTheFileStart) {
  TTempDir dir;
  std::string start;
  ASSERT_TRUE(ReadFileStart(dir.Write("big.hex", std::string(3 * kFormatProbeSize, ':')), &start));
  EXPECT_EQ(start.size(), kFormatProbeSize);
  ASSERT_TRUE(ReadFileStart(dir.Write("small.hex", ":00000001FF\n"), &start));
  EXPECT_EQ(start, ":00000001FF\n");
  EXPECT_FALSE(ReadFileStart(dir.Path("missing.hex").string(), &start));
  EXPECT_FALSE(ReadFileStart(dir.Path("").string(), &start)) << "a directory";
}

struct TBinCase {
  const char* Name;
  uint32_t FileAddress;
  std::size_t FileSize;
  uint32_t Base;
  uint32_t PageCount;
  uint32_t PageSize;
  uint32_t FirstStored;  // address of the first byte stored
  uint32_t StoredCount;
};

void PrintTo(const TBinCase& c, std::ostream* out) { *out << c.Name; }

const TBinCase kBinCases[] = {
    {"InsideTheWindow", 0x1010, 32, 0x1000, 4, 16, 0x1010, 32},
    {"AtTheWindowStart", 0x1000, 64, 0x1000, 4, 16, 0x1000, 64},
    {"StartsBeforeTheWindow", 0x0FF0, 32, 0x1000, 4, 16, 0x1000, 16},
    {"LargerThanTheWindow", 0x0FF0, 200, 0x1000, 4, 16, 0x1000, 64},
    {"EndsPastTheWindow", 0x1030, 64, 0x1000, 4, 16, 0x1030, 16},
    {"BelowTheWindow", 0x0, 0x1000, 0x1000, 4, 16, 0, 0},
    {"AboveTheWindow", 0x1040, 16, 0x1000, 4, 16, 0, 0},
    {"EmptyFile", 0x1000, 0, 0x1000, 4, 16, 0, 0},
    // Past 4 GiB the bytes lie in no window; they must not wrap to address 0.
    {"RunsPastTheTopOfTheAddressSpace", 0xFFFFFFF8, 32, 0xFFFFFFF0, 1, 16, 0xFFFFFFF8, 8},
    {"WrapWouldLandInALowWindow", 0xFFFFFFF8, 32, 0, 1, 16, 0, 0},
};

class BinaryReading : public ::testing::TestWithParam<TBinCase> {};

TEST_P(BinaryReading, StoresTheBytesInsideTheWindow) {
  const auto& c = GetParam();
  const std::vector<uint8_t> file = Bytes(c.FileSize, 3);
  const std::string text(file.begin(), file.end());
  std::vector<uint8_t> expected(static_cast<std::size_t>(c.PageCount) * c.PageSize, 0xFF);
  for (uint32_t i = 0; i < c.StoredCount; ++i)
    expected[c.FirstStored - c.Base + i] = file[c.FirstStored - c.FileAddress + i];

  for (std::size_t block : {0, 1, 5, 16}) {
    SCOPED_TRACE("block size " + std::to_string(block));
    THexFile image(c.Base, c.PageCount, c.PageSize);
    TMemoryTextSource source(text, block);
    EXPECT_EQ(ReadBinary(source, c.FileAddress, image), irOk);
    EXPECT_EQ(image.DataCount(), c.StoredCount);
    EXPECT_EQ(std::vector<uint8_t>(image.Data(), image.Data() + image.Size()), expected);
  }
  TTempDir dir;
  THexFile image(c.Base, c.PageCount, c.PageSize);
  const TImageReadResult read = ReadImageFile(image, dir.Write("image.bin", text), {ifBin, c.FileAddress});
  EXPECT_EQ(read.Result, irOk);
  EXPECT_EQ(image.DataCount(), c.StoredCount);
  EXPECT_EQ(std::vector<uint8_t>(image.Data(), image.Data() + image.Size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, BinaryReading, ::testing::ValuesIn(kBinCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageFile, EveryReaderRefusesWhatCannotBeOpened) {
  TTempDir dir;
  const std::string fifo = dir.Path("pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (TImageFormat_t f : {ifHex, ifSrec, ifElf, ifBin}) {
    SCOPED_TRACE(ImageFormatName(f));
    THexFile image(0, 1, 16);
    EXPECT_EQ(ReadImageFile(image, dir.Path("missing").string(), {f, 0}).Result, irCannotOpen);
    EXPECT_EQ(ReadImageFile(image, dir.Path("").string(), {f, 0}).Result, irCannotOpen) << "a directory";
    EXPECT_EQ(ReadImageFile(image, "/dev/zero", {f, 0}).Result, irCannotOpen) << "a device never ends";
    // A blocking open of a named pipe waits for a writer: the bound only keeps
    // a broken build from hanging the suite, after which a writer releases it.
    std::future<int> read = std::async(std::launch::async, [&] { return ReadImageFile(image, fifo, {f, 0}).Result; });
    const bool returned = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned) {
      const int writer = ::open(fifo.c_str(), O_WRONLY);
      if (writer >= 0) ::close(writer);
    }
    ASSERT_TRUE(returned) << "opening a named pipe waited for a writer";
    EXPECT_EQ(read.get(), irCannotOpen);
  }
}

TEST(ImageFile, TheOpenerSaysWhyAFileCannotBeRead) {
  TTempDir dir;
  const std::string fifo = dir.Path("pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string Path;
    TOpenFailure Failure;
    const char* Text;
  } cases[] = {
      {dir.Path("missing").string(), TOpenFailure::NoSuchFile, "no such file"},
      {dir.Path("missing/below").string(), TOpenFailure::NoSuchFile, "no such file"},
      {dir.Path("").string(), TOpenFailure::Directory, "it is a directory"},
      {fifo, TOpenFailure::NotRegular, "it is not a regular file"},
      {"/dev/null", TOpenFailure::NotRegular, "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const TOpenedFile opened = OpenFirmwareFile(c.Path);
    EXPECT_EQ(opened.Descriptor, -1);
    EXPECT_EQ(opened.Failure, c.Failure);
    EXPECT_STREQ(OpenFailureText(opened.Failure), c.Text);
  }
  const TOpenedFile good = OpenFirmwareFile(dir.Write("four.bin", "\x01\x02\x03\x04"));
  ASSERT_GE(good.Descriptor, 0);
  EXPECT_EQ(good.Size, 4u);
  EXPECT_EQ(good.Failure, TOpenFailure::None);
  ::close(good.Descriptor);
}

// The reader starts from a blank image, as a fresh section image does.
TEST(ImageFile, ReadingErasesWhatWasThere) {
  TTempDir dir;
  const std::string path = dir.Write("four.bin", "\x01\x02\x03\x04");
  for (TImageFormat_t f : {ifHex, ifSrec, ifBin}) {
    SCOPED_TRACE(ImageFormatName(f));
    THexFile image(0, 1, 16);
    image.Fill(0x00);
    const std::string file = f == ifBin   ? path
                             : f == ifHex ? dir.Write("end.hex", ":00000001FF\n")
                                          : dir.Write("end.srec", "S9030000FC\n");
    EXPECT_EQ(ReadImageFile(image, file, {f, 8}).Result, irOk);
    std::vector<uint8_t> expected(16, 0xFF);
    if (f == ifBin)
      for (uint8_t i = 0; i < 4; ++i) expected[8 + i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(std::vector<uint8_t>(image.Data(), image.Data() + 16), expected);
  }
}

TEST(ImageFile, HexErrorLineAndEveryResultDescribed) {
  TTempDir dir;
  THexFile image(0, 1, 16);
  const TImageReadResult read =
      ReadImageFile(image, dir.Write("bad.hex", DataRecord(0, {1}) + "\n:01000000FFFF\n"), {ifHex, 0});
  EXPECT_EQ(read.Result, irChecksum);
  EXPECT_EQ(read.Line, 2);
  for (int r : {irOk, irNoFile, irCannotOpen, irEnded, irChecksum, irBadRecord, irBadCount, irNotElf, irBadSegment})
    EXPECT_STRNE(DescribeImageResult(r), DescribeImageResult(-99)) << r;
}

}  // namespace
