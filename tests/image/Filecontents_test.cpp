// A firmware file read once into memory: every reader and the whole-file
// check make of those bytes exactly what they make of the file itself (result,
// refused line or offset, image, unwritten ranges), and a file that cannot be
// read is refused the same way with the opener's reason.
#include "Filecontents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Elfbuilder.h"
#include "Filecheck.h"
#include "Hexfile.h"
#include "Hexrecords.h"
#include "Imageformat.h"
#include "Imageresult.h"
#include "Memsection.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Elf(uint64_t eepromSize) {
  TElfBuilder elf(false, true, {{1, 0x0000, 0x0000, Bytes(40, 1)}, {1, 0x810000, 0x810000, Bytes(8, 9)}});
  elf.Set(TElfField::FileSize, eepromSize, 1);
  return Text(elf.Bytes);
}

struct TContentsCase {
  const char* Name;
  TImageReader Reader;
  std::string File;
};

void PrintTo(const TContentsCase& c, std::ostream* out) { *out << c.Name; }

const TContentsCase kContentsCases[] = {
    {"Hex",
     {ifHex, 0},
     Lines({DataRecord(0, Bytes(16, 1)), LinearRecord(0x81), DataRecord(0, Bytes(4, 7)), kEndRecord})},
    // Outside both windows, given twice, and after the end record.
    {"HexThatLosesData",
     {ifHex, 0},
     Lines({DataRecord(0, Bytes(16, 1)), DataRecord(8, Bytes(8, 2)), LinearRecord(0x20), DataRecord(0, {1, 2}),
            kEndRecord, DataRecord(0x40, {3})})},
    {"HexBadChecksumOnLine3", {ifHex, 0}, Lines({DataRecord(0, {1}), DataRecord(1, {2}), ":0100020003FF"})},
    {"HexWithoutEndRecord", {ifHex, 0}, Lines({DataRecord(0, {1, 2, 3})})},
    {"EmptyHex", {ifHex, 0}, ""},
    {"Srec", {ifSrec, 0}, Lines({SRecord(0, 0, {}), SRecord(3, 0x10, Bytes(20, 4)), SRecord(7, 0, {})})},
    {"SrecRefusedOnLine2", {ifSrec, 0}, Lines({SRecord(1, 0, {1}), "S1040000FF00"})},
    {"Binary", {ifBin, 0x20}, Text(Bytes(300, 5))},
    {"BinaryPastTheWindows", {ifBin, 0xFFF0}, Text(Bytes(64, 5))},
    {"Elf", {ifElf, 0}, Elf(8)},
    {"ElfSegmentPastTheFileEnd", {ifElf, 0}, Elf(4096)},
};

const TSectionWindow kWindows[] = {{0x0000, 0x200}, {0x810000, 0x40}};

class ContentsReading : public ::testing::TestWithParam<TContentsCase> {};

TEST_P(ContentsReading, ReadsAsTheFileReads) {
  const TContentsCase& c = GetParam();
  TTempDir dir;
  const std::string path = dir.Write("firmware", c.File);
  TFileContents contents;
  ASSERT_TRUE(contents.Load(path));
  EXPECT_TRUE(contents.Complete());
  EXPECT_EQ(contents.Text(), c.File);
  EXPECT_EQ(contents.Start(), c.File.substr(0, kFormatProbeSize));

  for (const TSectionWindow& w : kWindows) {
    SCOPED_TRACE("window at " + std::to_string(w.Start));
    THexFile fromFile(static_cast<uint32_t>(w.Start), 1, static_cast<uint32_t>(w.Size));
    THexFile fromMemory(static_cast<uint32_t>(w.Start), 1, static_cast<uint32_t>(w.Size));
    fromMemory.Fill(0x00);  // a fresh image, whatever it held
    const TImageReadResult file = ReadImageFile(fromFile, path, c.Reader);
    const TImageReadResult memory = ReadImageContents(fromMemory, contents, c.Reader);
    EXPECT_TRUE(memory.Opened);
    EXPECT_EQ(memory.Result, file.Result);
    EXPECT_EQ(memory.Line, file.Line);
    EXPECT_EQ(memory.Offset, file.Offset);
    EXPECT_EQ(fromMemory.DataCount(), fromFile.DataCount());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(fromMemory.Data()), fromMemory.Size()),
              std::string_view(reinterpret_cast<const char*>(fromFile.Data()), fromFile.Size()));

    TMemSection a, b;
    a.StartAddress = b.StartAddress = static_cast<uint32_t>(w.Start);
    a.PageSize = b.PageSize = static_cast<uint16_t>(w.Size);
    a.PageCount = b.PageCount = 1;
    bool openedA = false, openedB = false;
    EXPECT_EQ(a.LoadImage(contents, c.Reader, &openedA), b.LoadImage(path, c.Reader, &openedB));
    EXPECT_EQ(openedA, openedB);
  }

  const TFileCheck file = CheckImageFile(path, c.Reader, kWindows);
  const TFileCheck memory = CheckImageContents(contents, c.Reader, kWindows);
  EXPECT_TRUE(memory.Opened);
  EXPECT_EQ(memory.Result, file.Result);
  EXPECT_EQ(memory.Line, file.Line);
  EXPECT_EQ(memory.Offset, file.Offset);
  EXPECT_EQ(memory.Unwritten, file.Unwritten);
  EXPECT_EQ(memory.UnwrittenBytes, file.UnwrittenBytes);
  EXPECT_EQ(memory.AfterEnd.Records, file.AfterEnd.Records);
  EXPECT_EQ(memory.AfterEnd.EndLine, file.AfterEnd.EndLine);
  EXPECT_EQ(memory.WrittenTwice, file.WrittenTwice);
}

INSTANTIATE_TEST_SUITE_P(Files, ContentsReading, ::testing::ValuesIn(kContentsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileContents, HoldsTheWholeOfALargeFile) {
  TTempDir dir;
  std::string text;
  for (uint32_t a = 0; text.size() < 3 * kFormatProbeSize; a += 16)
    text += DataRecord(static_cast<uint16_t>(a), Bytes(16, static_cast<uint8_t>(a))) + "\n";
  text += kEndRecord + "\n";
  TFileContents contents;
  ASSERT_TRUE(contents.Load(dir.Write("big.hex", text)));
  EXPECT_EQ(contents.Text(), text);
  EXPECT_EQ(contents.Bytes().size(), text.size());
  EXPECT_EQ(contents.Start().size(), kFormatProbeSize);
  // Loading again replaces what was held.
  ASSERT_TRUE(contents.Load(dir.Write("small.hex", kEndRecord)));
  EXPECT_EQ(contents.Text(), kEndRecord);
}

TEST(FileContents, WhatCannotBeReadIsRefusedWithTheOpenersReason) {
  TTempDir dir;
  const std::string fifo = dir.Path("pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string Path;
    TOpenFailure Failure;
  } cases[] = {
      {dir.Path("missing").string(), TOpenFailure::NoSuchFile},
      {dir.Path("").string(), TOpenFailure::Directory},
      {fifo, TOpenFailure::NotRegular},
      {"/dev/zero", TOpenFailure::NotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    TFileContents contents;
    EXPECT_FALSE(contents.Load(c.Path));
    EXPECT_FALSE(contents.Loaded());
    EXPECT_EQ(contents.Failure(), c.Failure);
    EXPECT_TRUE(contents.Text().empty());
    for (TImageFormat_t f : {ifHex, ifSrec, ifElf, ifBin}) {
      THexFile image(0, 1, 16);
      const TImageReadResult read = ReadImageContents(image, contents, {f, 0});
      EXPECT_FALSE(read.Opened);
      EXPECT_EQ(read.Result, irCannotOpen);
      EXPECT_FALSE(CheckImageContents(contents, {f, 0}, kWindows).Opened);
      TMemSection section;
      bool opened = true;
      EXPECT_EQ(section.LoadImage(contents, {f, 0}, &opened), irCannotOpen);
      EXPECT_FALSE(opened);
    }
  }
}

}  // namespace
