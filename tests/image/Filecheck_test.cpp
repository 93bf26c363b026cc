// The check of a whole firmware file against the sections' windows: what no
// section takes, what stands after the end record, what is given twice. Each
// text row is read in one piece and in blocks of one character; both must
// agree. Files the readers refuse are refused here with the same result and
// line, and the readers' own images are untouched by the check.
#include "Filecheck.h"

#include <gtest/gtest.h>

#include "Addressranges.h"
#include "Binreader.h"
#include "Bytesource.h"
#include "Elfbuilder.h"
#include "Elfreader.h"
#include "Hexfile.h"
#include "Hexrecords.h"
#include "Hextextsource.h"
#include "Imageresult.h"
#include "Srecreader.h"

namespace {

// The simulated device's sections: 64 KiB of flash at 0, 1 KiB of EEPROM at 0x810000.
const TSectionWindow kWindows[] = {{0x0, 0x10000}, {0x810000, 0x400}};

std::string Lines(std::initializer_list<std::string> records) {
  std::string text;
  for (const auto& r : records) text += r + "\r\n";
  return text;
}

// ---------------------------------------------------------------- address sets

struct TRangeCase {
  const char* Name;
  std::vector<TAddressRange> Added;
  std::vector<TAddressRange> Held;
  std::vector<TAddressRange> Already;  // the parts added that were held before
};

void PrintTo(const TRangeCase& c, std::ostream* out) { *out << c.Name; }

const TRangeCase kRangeCases[] = {
    {"Disjoint", {{10, 20}, {30, 40}}, {{10, 20}, {30, 40}}, {}},
    {"Touching", {{10, 20}, {20, 30}}, {{10, 30}}, {}},
    {"TouchingBefore", {{20, 30}, {10, 20}}, {{10, 30}}, {}},
    {"Overlapping", {{10, 20}, {15, 25}}, {{10, 25}}, {{15, 20}}},
    {"Inside", {{10, 40}, {20, 30}}, {{10, 40}}, {{20, 30}}},
    {"Bridging", {{10, 20}, {30, 40}, {15, 35}}, {{10, 40}}, {{15, 20}, {30, 35}}},
    {"SameTwice", {{0, 16}, {0, 16}, {0, 16}}, {{0, 16}}, {{0, 16}}},
    {"Empty", {{5, 5}}, {}, {}},
    {"NearTheTop",
     {{UINT64_MAX - 8, UINT64_MAX}, {UINT64_MAX - 4, UINT64_MAX}},
     {{UINT64_MAX - 8, UINT64_MAX}},
     {{UINT64_MAX - 4, UINT64_MAX}}},
};

class RangeSets : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(RangeSets, MergeAndTellWhatWasHeld) {
  const auto& c = GetParam();
  TRangeSet set, already;
  for (const auto& r : c.Added) set.Add(r.Start, r.End, &already);
  EXPECT_EQ(set.Ranges(), c.Held);
  EXPECT_EQ(already.Ranges(), c.Already);
  uint64_t bytes = 0;
  for (const auto& r : c.Held) bytes += r.Bytes();
  EXPECT_EQ(set.Bytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Adds, RangeSets, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- text formats

struct TTextCase {
  const char* Name;
  TImageFormat_t Format;
  std::string Text;
  std::vector<TAddressRange> Unwritten;
  TAfterEnd AfterEnd;  // EndLine, Records, Bytes, Start, End, Unreadable
  uint64_t WrittenTwice;
};

void PrintTo(const TTextCase& c, std::ostream* out) { *out << c.Name; }

// Five data lines of 16 bytes from 0, as a file's first lines.
std::vector<std::string> FiveLines() {
  std::vector<std::string> lines;
  for (uint16_t i = 0; i < 5; ++i) lines.push_back(DataRecord(static_cast<uint16_t>(16 * i), Bytes(16, 1)));
  return lines;
}

std::string Join(const std::vector<std::string>& lines, std::initializer_list<std::string> more) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  for (const auto& l : more) text += l + "\n";
  return text;
}

const std::string kBootHex = Lines({DataRecord(0, Bytes(32, 1)), DataRecord(32, Bytes(32, 2)), kEndRecord});
const std::string kAppHex =
    Lines({LinearRecord(0x0000), DataRecord(0x100, Bytes(16, 3)), DataRecord(0x110, Bytes(16, 4)), LinearRecord(0x0081),
           DataRecord(0x0000, Bytes(8, 5)), Record(5, 0, {0, 0, 0x01, 0}), kEndRecord});

const TTextCase kTextCases[] = {
    {"HexAllTaken",
     ifHex,
     Lines({DataRecord(0, Bytes(16)), LinearRecord(0x0081), DataRecord(0x3F0, Bytes(16)), kEndRecord}),
     {},
     {3 + 1, 0, 0, 0, 0},
     0},
    {"HexRecordsAt0x10000",
     ifHex,
     Lines({DataRecord(0xFFF0, Bytes(16)), LinearRecord(0x0001), DataRecord(0, Bytes(16)), DataRecord(0x10, Bytes(16)),
            kEndRecord}),
     {{0x10000, 0x10020}},
     {5, 0, 0, 0, 0},
     0},
    {"HexRecordStraddlingTheFlashEndCountsWhole",
     ifHex,
     Lines({DataRecord(0xFFF0, Bytes(32)), kEndRecord}),
     {{0xFFF0, 0x10010}},
     {2, 0, 0, 0, 0},
     0},
    {"HexRecordStraddlingTheEepromEnd",
     ifHex,
     Lines({LinearRecord(0x0081), DataRecord(0x3F8, Bytes(16)), kEndRecord}),
     {{0x8103F8, 0x810408}},
     {3, 0, 0, 0, 0},
     0},
    {"HexBetweenTheWindows",
     ifHex,
     Lines({LinearRecord(0x0002), DataRecord(0, Bytes(4)), LinearRecord(0x0080), DataRecord(0, Bytes(4)),
            LinearRecord(0x0005), DataRecord(0, Bytes(4)), LinearRecord(0x0003), DataRecord(0, Bytes(4)), kEndRecord}),
     {{0x20000, 0x20004}, {0x30000, 0x30004}, {0x50000, 0x50004}, {0x800000, 0x800004}},
     {9, 0, 0, 0, 0},
     0},
    {"HexSegmentAddress",
     ifHex,
     Lines({SegmentRecord(0x1000), DataRecord(0, Bytes(8)), kEndRecord}),
     {{0x10000, 0x10008}},
     {3, 0, 0, 0, 0},
     0},
    {"HexStrayEndRecordAfterLine5",
     ifHex,
     Join(FiveLines(), {kEndRecord, DataRecord(0x50, Bytes(16)), DataRecord(0x60, Bytes(16)),
                        DataRecord(0x70, Bytes(16)), DataRecord(0x80, Bytes(16)), kEndRecord}),
     {},
     {6, 4, 64, 0x50, 0x90},
     0},
    {"HexGluedFiles",  // cat boot.hex app.hex
     ifHex,
     kBootHex + kAppHex,
     {},
     {3, 3, 40, 0x100, 0x810008},
     0},
    {"HexAfterTheEndOnlyTextAndEndRecords",
     ifHex,
     Lines({DataRecord(0, Bytes(4)), kEndRecord, "", "; built 2026-12-26", kEndRecord, "   ", Record(1, 0, {0})}),
     {},
     {2, 0, 0, 0, 0},
     0},
    {"HexBrokenRecordsAfterTheEndCount",  // data no one can tell: a wrong checksum, a cut line, a mistyped digit
     ifHex,
     Lines({DataRecord(0, Bytes(4)), kEndRecord, ":10000000FFFF", ":0400000001020304F0",
            DataRecord(0x10, Bytes(4)).substr(0, 12), "  " + DataRecord(0x20, Bytes(4)).replace(9, 1, "G")}),
     {},
     {2, 4, 0, 0, 0, 4},
     0},
    {"HexBrokenAndGoodRecordsAfterTheEnd",
     ifHex,
     Lines({DataRecord(0, Bytes(4)), kEndRecord, DataRecord(0x10, Bytes(4)), ":0400200001020304F0",
            DataRecord(0x30, Bytes(8))}),
     {},
     {2, 3, 12, 0x10, 0x38, 1},
     0},
    {"HexThenSrecGlued",  // cat boot.hex app.srec
     ifHex,
     kBootHex + Lines({SRecord(0, 0, {'a', 'p', 'p'}), SRecord(1, 0x100, Bytes(16)), SRecord(2, 0x810000, Bytes(8)),
                       SRecord(5, 2, {}), SRecord(9, 0, {})}),
     {},
     {3, 2, 24, 0x100, 0x810008},
     0},
    {"SrecThenHexGlued",  // cat boot.srec app.hex
     ifSrec,
     Lines({SRecord(1, 0, Bytes(4)), SRecord(9, 0, {})}) + kAppHex,
     {},
     {2, 3, 40, 0x100, 0x810008},
     0},
    {"SrecBrokenRecordAfterTheEnd",
     ifSrec,
     Lines(
         {SRecord(1, 0, Bytes(4)), SRecord(9, 0, {}), SRecord(1, 0x10, Bytes(4)).substr(0, 14), ":0400000001020304F0"}),
     {},
     {2, 2, 0, 0, 0, 2},
     0},
    {"TextAfterTheEndThatIsNoRecord",
     ifHex,
     Lines({DataRecord(0, Bytes(4)), kEndRecord, "built 12:30:45", ": see the notes", "S7 board", "S1000D manual",
            "Sum: 10", "\t"}),
     {},
     {2, 0, 0, 0, 0},
     0},
    {"HexRecordOnTheEndRecordsLine",
     ifHex,
     Lines({DataRecord(0, Bytes(4)), kEndRecord + DataRecord(0x10, Bytes(4)), "text " + DataRecord(0x20, Bytes(2))}),
     {},
     {2, 2, 6, 0x10, 0x22},
     0},
    {"HexEndRecordOfDataTypeWithCountZero",
     ifHex,
     Lines({DataRecord(0, Bytes(4)), ":0000000000", DataRecord(4, Bytes(4))}),
     {},
     {2, 1, 4, 4, 8},
     0},
    {"HexAfterTheEndAddressesRestartAtZero",
     ifHex,
     Lines({LinearRecord(0x0081), DataRecord(0, Bytes(4)), kEndRecord, DataRecord(0x20, Bytes(4))}),
     {},
     {3, 1, 4, 0x20, 0x24},
     0},
    {"HexOverlapsCounted",
     ifHex,
     Lines({DataRecord(0, Bytes(16)), DataRecord(8, Bytes(16)), DataRecord(0, Bytes(4)), DataRecord(0x100, Bytes(4)),
            kEndRecord}),
     {},
     {5, 0, 0, 0, 0},
     12},  // 8-15 and 0-3
    {"HexOverlapOutsideTheWindowsCountsOnce",
     ifHex,
     Lines({LinearRecord(0x0001), DataRecord(0, Bytes(16)), DataRecord(0, Bytes(16)), kEndRecord}),
     {{0x10000, 0x10010}},
     {4, 0, 0, 0, 0},
     16},
    {"SrecAllTaken",
     ifSrec,
     Lines({SRecord(0, 0, {'h', 'd', 'r'}), SRecord(1, 0, Bytes(16)), SRecord(3, 0x810000, Bytes(8)), SRecord(5, 2, {}),
            SRecord(9, 0, {})}),
     {},
     {5, 0, 0, 0, 0},
     0},
    {"SrecAt0x10000",
     ifSrec,
     Lines({SRecord(2, 0xFFF8, Bytes(16)), SRecord(2, 0x10008, Bytes(8)), SRecord(8, 0, {})}),
     {{0xFFF8, 0x10010}},
     {3, 0, 0, 0, 0},
     0},
    {"SrecS9InTheMiddle",
     ifSrec,
     Lines({SRecord(1, 0, Bytes(16)), SRecord(9, 0, {}), SRecord(1, 0x10, Bytes(16)), "", SRecord(1, 0x20, Bytes(8)),
            SRecord(5, 3, {}), SRecord(9, 0, {})}),
     {},
     {2, 2, 24, 0x10, 0x28},
     0},
    {"SrecS7AndS8InTheMiddle",
     ifSrec,
     Lines({SRecord(3, 0, Bytes(4)), SRecord(7, 0, {}), SRecord(3, 0x810000, Bytes(4)), SRecord(8, 0, {}),
            SRecord(2, 0x100, Bytes(4))}),
     {},
     {2, 2, 8, 0x100, 0x810004},
     0},
    {"SrecTwoOnALineAfterTheEnd",
     ifSrec,
     Lines({SRecord(1, 0, Bytes(4)), SRecord(9, 0, {}), SRecord(1, 0x10, Bytes(4)) + " " + SRecord(1, 0x20, Bytes(4)),
            "notes S1 " + SRecord(1, 0x30, Bytes(4))}),
     {},
     {2, 2, 8, 0x10, 0x24},
     0},
    {"SrecEndsAfterACount",
     ifSrec,
     Lines({SRecord(1, 0, Bytes(4)), SRecord(1, 2, Bytes(4)), SRecord(5, 2, {})}),
     {},
     {0, 0, 0, 0, 0},
     2},
    {"BinInside", ifBin, std::string(0x8000, '\x11'), {}, {}, 0},
    {"Bin70KiBAt0", ifBin, std::string(70 * 1024, '\x22'), {{0x10000, 0x11800}}, {}, 0},
};

class TextChecks : public ::testing::TestWithParam<TTextCase> {};

void ExpectAfterEnd(const TAfterEnd& got, const TAfterEnd& want) {
  EXPECT_EQ(got.EndLine, want.EndLine);
  EXPECT_EQ(got.Records, want.Records);
  EXPECT_EQ(got.Bytes, want.Bytes);
  EXPECT_EQ(got.Unreadable, want.Unreadable);
  if (want.Bytes > 0) {
    EXPECT_EQ(got.Start, want.Start);
    EXPECT_EQ(got.End, want.End);
  }
}

TEST_P(TextChecks, InOnePieceAndInTinyBlocks) {
  const auto& c = GetParam();
  for (std::size_t block : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(block == 0 ? "one piece" : "blocks of one");
    TMemoryTextSource source(c.Text, block);
    const TFileCheck check = CheckImageText(source, {c.Format, 0}, kWindows);
    ASSERT_EQ(check.Result, irOk);
    EXPECT_EQ(check.Unwritten, c.Unwritten);
    uint64_t bytes = 0;
    for (const auto& r : c.Unwritten) bytes += r.Bytes();
    EXPECT_EQ(check.UnwrittenBytes, bytes);
    ExpectAfterEnd(check.AfterEnd, c.AfterEnd);
    EXPECT_EQ(check.WrittenTwice, c.WrittenTwice);
    EXPECT_EQ(check.LosesData(), bytes > 0 || c.AfterEnd.Records > 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TextChecks, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The check must take what the readers take: in every row without overlaps,
// the bytes the readers store into the two windows and the bytes the check
// finds unwritten add up to all the data before the end record, which is what
// the check finds unwritten when no window is there at all.
class ReaderAgreement : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ReaderAgreement, AgreesWithTheReaders) {
  const auto& c = GetParam();
  uint64_t stored = 0;
  for (const TSectionWindow& w : kWindows) {
    THexFile image(static_cast<uint32_t>(w.Start), static_cast<uint32_t>(w.Size / 16), 16);
    TMemoryTextSource source(c.Text);
    int result = irOk;
    if (c.Format == ifHex) result = image.Parse(source);
    if (c.Format == ifSrec) result = ReadSrecords(source, image, nullptr);
    if (c.Format == ifBin) result = ReadBinary(source, 0, image);
    ASSERT_EQ(result, irOk);
    stored += image.DataCount();
  }
  TMemoryTextSource source(c.Text);
  const TFileCheck check = CheckImageText(source, {c.Format, 0}, kWindows);
  TMemoryTextSource again(c.Text);
  const TFileCheck withoutWindows = CheckImageText(again, {c.Format, 0}, {});
  EXPECT_EQ(stored + check.UnwrittenBytes, withoutWindows.UnwrittenBytes);
}

// The readers count overwrites twice, so the rows without any take part.
std::vector<TTextCase> RowsWithoutOverlaps() {
  std::vector<TTextCase> rows;
  for (const auto& c : kTextCases)
    if (c.WrittenTwice == 0) rows.push_back(c);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderAgreement, ::testing::ValuesIn(RowsWithoutOverlaps()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- refusals

struct TRefusalCase {
  const char* Name;
  TImageFormat_t Format;
  std::string Text;
};

void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }

const TRefusalCase kRefusals[] = {
    {"HexBadChecksum", ifHex, Lines({DataRecord(0, Bytes(4)), ":0400100001020304E0", kEndRecord})},
    {"HexNoEndRecord", ifHex, Lines({DataRecord(0, Bytes(4)), DataRecord(4, Bytes(4))})},
    {"HexCutRecord", ifHex, Lines({DataRecord(0, Bytes(4))}) + ":1000"},
    {"SrecBadCount", ifSrec, Lines({SRecord(1, 0, Bytes(4)), SRecord(5, 7, {}), SRecord(9, 0, {})})},
    {"SrecTextBetweenRecords", ifSrec, Lines({SRecord(1, 0, Bytes(4)), "hello", SRecord(9, 0, {})})},
    {"SrecNoEnd", ifSrec, Lines({SRecord(1, 0, Bytes(4))})},
};

class Refusals : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(Refusals, AsTheReaderRefuses) {
  const auto& c = GetParam();
  THexFile image(0, 16, 16);
  TMemoryTextSource readerSource(c.Text);
  int line = 0;
  int result;
  if (c.Format == ifHex) {
    result = image.Parse(readerSource);
    line = image.LastErrorLine();
  } else {
    result = ReadSrecords(readerSource, image, &line);
  }
  ASSERT_NE(result, irOk);
  TMemoryTextSource source(c.Text, 3);
  const TFileCheck check = CheckImageText(source, {c.Format, 0}, kWindows);
  EXPECT_EQ(check.Result, result);
  EXPECT_EQ(check.Line, line);
  EXPECT_FALSE(check.LosesData());
}

INSTANTIATE_TEST_SUITE_P(Files, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- ELF and files

TEST(ElfCheck, SegmentsOutsideTheWindowsAndOverlaps) {
  const std::vector<TElfSegment> segments = {
      {1, 0x0, 0x0, Bytes(0x40), 0},                  // flash
      {1, 0xFFF0, 0xFFF0, Bytes(0x20), 0},            // half past the flash: 16 bytes left out
      {1, 0x810000, 0x810000, Bytes(8), 0},           // EEPROM
      {1, 0x800100, 0x800100, Bytes(6), 64},          // RAM only: no memory takes it
      {1, 0x20, 0x20, Bytes(0x10), 0},                // over the first: 16 bytes given twice
      {4, 0x900000, 0x900000, Bytes(4), 0},           // not loadable
      {1, 0xFFFFFFFFull, 0xFFFFFFFFull, Bytes(2), 0}  // across 4 GiB
  };
  for (bool is64 : {false, true}) {
    SCOPED_TRACE(is64 ? "ELF64" : "ELF32");
    if (!is64 && segments.back().PhysicalAddress > UINT32_MAX) continue;
    TElfBuilder elf(is64, false, segments);
    TMemoryBytes bytes(elf.Bytes);
    const TFileCheck check = CheckElfImage(bytes, kWindows);
    ASSERT_EQ(check.Result, irOk);
    const std::vector<TAddressRange> want = {{0x10000, 0x10010}, {0x800100, 0x800106}, {0xFFFFFFFFull, 0x100000001ull}};
    EXPECT_EQ(check.Unwritten, want);
    EXPECT_EQ(check.UnwrittenBytes, 16u + 6u + 2u);
    EXPECT_EQ(check.WrittenTwice, 16u);
    EXPECT_EQ(check.AfterEnd.Records, 0u);
  }
}

TEST(ElfCheck, RefusedAsTheReaderRefuses) {
  TElfBuilder elf(false, false, {{1, 0, 0, Bytes(16), 0}});
  elf.Set(TElfField::FileSize, 0x1000);
  TMemoryBytes forReader(elf.Bytes);
  THexFile image(0, 16, 16);
  uint64_t offset = 0;
  const int result = ReadElf(forReader, image, &offset);
  ASSERT_NE(result, irOk);
  TMemoryBytes bytes(elf.Bytes);
  const TFileCheck check = CheckElfImage(bytes, kWindows);
  EXPECT_EQ(check.Result, result);
  EXPECT_EQ(check.Offset, offset);
}

TEST(FileCheck, ReadsFilesOfEveryFormatAndTellsAFileThatCannotBeOpened) {
  TTempDir dir;
  const std::string hex = dir.Write("a.hex", Lines({LinearRecord(1), DataRecord(0, Bytes(4)), kEndRecord}));
  const std::string srec = dir.Write("a.s19", Lines({SRecord(2, 0x10000, Bytes(4)), SRecord(8, 0, {})}));
  const std::string bin = dir.Write("a.bin", std::string(4, '\x01'));
  TElfBuilder elf(false, false, {{1, 0x10000, 0x10000, Bytes(4), 0}});
  const std::string elfFile = dir.Write("a.elf", std::string(elf.Bytes.begin(), elf.Bytes.end()));
  const struct {
    std::string Path;
    TImageReader Reader;
  } files[] = {{hex, {ifHex, 0}}, {srec, {ifSrec, 0}}, {bin, {ifBin, 0x10000}}, {elfFile, {ifElf, 0}}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.Path);
    const TFileCheck check = CheckImageFile(f.Path, f.Reader, kWindows);
    EXPECT_TRUE(check.Opened);
    EXPECT_EQ(check.Result, irOk);
    EXPECT_EQ(check.Unwritten, (std::vector<TAddressRange>{{0x10000, 0x10004}}));
    EXPECT_TRUE(check.LosesData());
  }
  for (const std::string& path : {dir.Path("missing.hex").string(), dir.Path("").string()}) {
    const TFileCheck check = CheckImageFile(path, {ifHex, 0}, kWindows);
    EXPECT_FALSE(check.Opened);
    EXPECT_FALSE(check.LosesData());
  }
}

}  // namespace
