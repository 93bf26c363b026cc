// The S-record reader, one row per situation. Every row is read three ways:
// from memory in one piece, in tiny blocks (records straddle the block
// boundaries) and from a file through the reader choice; all must agree.
#include <gtest/gtest.h>

#include "Hexfile.h"
#include "Hexrecords.h"
#include "Imagereader.h"
#include "Imageresult.h"
#include "Parsecases.h"
#include "Srecreader.h"

namespace {

using quarnel_test::ExpectOutcome;
using quarnel_test::Lines;
using quarnel_test::TParseCase;

// The hexadecimal digits in lower case; the "S" stays as it is.
std::string LowerDigits(std::string record) {
  for (std::size_t i = 1; i < record.size(); ++i)
    record[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(record[i])));
  return record;
}

std::string BadSum(std::string record) {
  record.back() = record.back() == '0' ? '1' : '0';
  return record;
}

const std::vector<uint8_t> k4 = {0x11, 0x22, 0x33, 0x44};
const std::vector<uint8_t> kHeader = {'f', 'w'};
const std::string kS9 = SRecord(9, 0, {});

std::vector<TParseCase> Cases() {
  return {
      {"S1DataS9End", 0, 4, 16, Lines({SRecord(0, 0, kHeader), SRecord(1, 0x10, k4), kS9}), irOk, 4, 0, {{0x10, k4}}},
      {"S2DataS8End",
       0x810000,
       2,
       16,
       Lines({SRecord(2, 0x810004, k4), SRecord(8, 0, {})}),
       irOk,
       4,
       0,
       {{0x810004, k4}}},
      {"S3DataS7End",
       0x20000000,
       1,
       16,
       Lines({SRecord(3, 0x2000000C, k4), SRecord(7, 0x20000000, {})}),
       irOk,
       4,
       0,
       {{0x2000000C, k4}}},
      {"HeaderOnly", 0, 1, 16, Lines({SRecord(0, 0, kHeader), kS9}), irOk, 0, 0, {}},
      // srec_cat ends with the count when it is given no start address.
      {"TextEndsAfterMatchingCount",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(1, 4, k4), SRecord(5, 2, {})}),
       irOk,
       8,
       0,
       {{0, k4}, {4, k4}}},
      {"Count24Bit", 0, 1, 16, Lines({SRecord(1, 0, k4), SRecord(6, 1, {}), kS9}), irOk, 4, 0, {{0, k4}}},
      {"CountDiffers",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(1, 4, k4), SRecord(5, 3, {}), kS9}),
       irBadCount,
       8,
       3,
       {{0, k4}, {4, k4}}},
      {"CountWithDataBytes",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(5, 1, {0x00}), kS9}),
       irBadRecord,
       4,
       2,
       {{0, k4}}},
      {"EndRecordWithDataBytes",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(9, 0, {0x00})}),
       irBadRecord,
       4,
       2,
       {{0, k4}}},
      {"TextEndsWithoutEndRecord", 0, 1, 16, Lines({SRecord(1, 0, k4)}), irEnded, 4, 1, {{0, k4}}},
      {"DataAfterCountThenTextEnds",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(5, 1, {}), SRecord(1, 4, k4)}),
       irEnded,
       8,
       3,
       {{0, k4}, {4, k4}}},
      {"EmptyText", 0, 1, 16, "", irEnded, 0, 1, {}},
      {"TruncatedRecordAtEnd", 0, 1, 16, Lines({SRecord(1, 0, k4)}) + "S1070004112233", irEnded, 4, 2, {{0, k4}}},
      {"TruncatedAfterTheS", 0, 1, 16, Lines({SRecord(1, 0, k4)}) + "S", irEnded, 4, 2, {{0, k4}}},
      {"BadChecksumKeepsEarlierRecords",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), BadSum(SRecord(1, 4, k4)), SRecord(1, 8, k4), kS9}),
       irChecksum,
       4,
       2,
       {{0, k4}}},
      {"BadChecksumInHeader", 0, 1, 16, Lines({BadSum(SRecord(0, 0, kHeader)), kS9}), irChecksum, 0, 1, {}},
      {"NonHexDigitInData",
       0,
       1,
       16,
       Lines({"S1070000112G3344" + SRecord(1, 0, k4).substr(16), kS9}),
       irChecksum,
       0,
       1,
       {}},
      {"NonHexDigitInByteCount", 0, 1, 16, Lines({"S1G70000", kS9}), irChecksum, 0, 1, {}},
      {"TextThatIsNoRecord", 0, 1, 16, Lines({SRecord(1, 0, k4), "; comment", kS9}), irBadRecord, 4, 2, {{0, k4}}},
      {"TextAfterARecordOnItsLine", 0, 1, 16, Lines({SRecord(1, 0, k4) + " x", kS9}), irBadRecord, 4, 1, {{0, k4}}},
      {"LowerCaseS", 0, 1, 16, Lines({"s" + SRecord(1, 0, k4).substr(1), kS9}), irBadRecord, 0, 1, {}},
      {"ReservedTypeS4", 0, 1, 16, Lines({SRecord(4, 0, k4), kS9}), irBadRecord, 0, 1, {}},
      {"TypeNotADigit", 0, 1, 16, Lines({"SX070000", kS9}), irBadRecord, 0, 1, {}},
      // Three bytes cannot hold an S2's 24-bit address and its checksum.
      {"ByteCountTooShortForTheAddress", 0, 1, 16, Lines({"S2030000FC", kS9}), irBadRecord, 0, 1, {}},
      {"LowerCaseDigits",
       0,
       1,
       16,
       Lines({LowerDigits(SRecord(1, 0, {0xAB, 0xCD, 0xEF})), LowerDigits(kS9)}),
       irOk,
       3,
       0,
       {{0, {0xAB, 0xCD, 0xEF}}}},
      {"BlankLinesAndSpacesBetweenRecords",
       0,
       1,
       16,
       "\n\n  \t" + SRecord(1, 0, k4) + "  \r\n\t\r\n\n" + kS9 + "\n",
       irOk,
       4,
       0,
       {{0, k4}}},
      {"RecordsWithoutLineEnds", 0, 1, 16, SRecord(1, 0, k4) + SRecord(1, 4, k4) + kS9, irOk, 8, 0, {{0, k4}, {4, k4}}},
      {"ErrorLineCountsBlankLines", 0, 1, 16, "\n\n" + Lines({BadSum(SRecord(1, 0, k4))}), irChecksum, 0, 3, {}},
      {"OverwriteCountedTwice",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(1, 2, {0xAA, 0xBB}), kS9}),
       irOk,
       6,
       0,
       {{0, {0x11, 0x22, 0xAA, 0xBB}}}},
      {"RecordStraddlingWindowEndDropped",
       0,
       1,
       16,
       Lines({SRecord(1, 0, k4), SRecord(1, 12, Bytes(8)), kS9}),
       irOk,
       4,
       0,
       {{0, k4}}},
      {"RecordBelowWindowDropped",
       0x100,
       1,
       16,
       Lines({SRecord(1, 0xFE, k4), SRecord(1, 0x100, k4), kS9}),
       irOk,
       4,
       0,
       {{0x100, k4}}},
      {"PageCountZeroStoresNothing", 0, 0, 16, Lines({SRecord(1, 0, k4), kS9}), irOk, 0, 0, {}},
      // A byte count of 255: 252 data bytes after a 16-bit address, 250 after a 32-bit one.
      {"LongestRecords",
       0,
       2,
       256,
       Lines({SRecord(1, 0, Bytes(252, 1)), SRecord(3, 256, Bytes(250, 9)), kS9}),
       irOk,
       502,
       0,
       {{0, Bytes(252, 1)}, {256, Bytes(250, 9)}}},
      // Address plus length passes 2^32: the record lies past every window
      // and must not wrap to 0.
      {"RecordPastTheTopOfTheAddressSpace",
       0xFFFFFFF0,
       1,
       16,
       Lines({SRecord(3, 0xFFFFFFF8, Bytes(16)), SRecord(3, 0xFFFFFFF0, k4), SRecord(7, 0, {})}),
       irOk,
       4,
       0,
       {{0xFFFFFFF0, k4}}},
  };
}

class SrecParse : public ::testing::TestWithParam<TParseCase> {};

TEST_P(SrecParse, FromMemoryInOnePiece) {
  const auto& c = GetParam();
  THexFile image(c.Base, c.PageCount, c.PageSize);
  TMemoryTextSource source(c.Text);
  int line = -1;
  const int result = ReadSrecords(source, image, &line);
  ExpectOutcome(c, image, result, line);
}

TEST_P(SrecParse, FromMemoryInSmallBlocks) {
  const auto& c = GetParam();
  for (std::size_t block : {1, 2, 3, 7}) {
    SCOPED_TRACE("block size " + std::to_string(block));
    THexFile image(c.Base, c.PageCount, c.PageSize);
    TMemoryTextSource source(c.Text, block);
    int line = -1;
    const int result = ReadSrecords(source, image, &line);
    ExpectOutcome(c, image, result, line);
  }
}

TEST_P(SrecParse, FromFile) {
  const auto& c = GetParam();
  TTempDir dir;
  THexFile image(c.Base, c.PageCount, c.PageSize);
  const TImageReadResult read = ReadImageFile(image, dir.Write("image.srec", c.Text), {ifSrec, 0});
  ExpectOutcome(c, image, read.Result, read.Line);
}

INSTANTIATE_TEST_SUITE_P(Records, SrecParse, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
