// The record reader, one row per situation. Every row is read three ways: from
// memory in one piece, from memory in tiny blocks (records straddle the block
// boundaries) and from a file; all three must agree on everything.
#include <gtest/gtest.h>

#include <utility>

#include "Hexfile.h"
#include "Hexrecords.h"
#include "Parsecases.h"

namespace {

using quarnel_test::ExpectOutcome;
using quarnel_test::Lines;
using quarnel_test::TParseCase;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A record with its checksum changed.
std::string BadSum(std::string record) {
  record.back() = record.back() == '0' ? '1' : '0';
  return record;
}

const std::vector<uint8_t> k4 = {0x11, 0x22, 0x33, 0x44};

std::vector<TParseCase> Cases() {
  return {
      {"EndRecordOnly", 0, 4, 16, ":00000001FF\n", 0, 0, 0, {}},
      {"NoEndRecord", 0, 4, 16, Lines({DataRecord(0, k4)}), -3, 4, 1, {{0, k4}}},
      {"NoEndRecordNoFinalLineEnd",
       0,
       4,
       16,
       DataRecord(0, k4) + "\n" + DataRecord(8, k4),
       -3,
       8,
       2,
       {{0, k4}, {8, k4}}},
      {"EmptyText", 0, 4, 16, "", -3, 0, 1, {}},
      {"ZeroCountDataRecordEnds",
       0,
       4,
       16,
       Lines({DataRecord(0, k4), ":00000000", DataRecord(8, k4)}),
       0,
       4,
       0,
       {{0, k4}}},
      // Nothing after the byte count of an ending record is read, not even a
      // broken rest.
      {"ZeroCountEndsBeforeGarbage", 0, 4, 16, ":00zz", 0, 0, 0, {}},
      {"EndTypeWithDataAndGoodSum",
       0,
       4,
       16,
       Lines({DataRecord(0, k4), Record(1, 0, {0xAB}), DataRecord(8, k4)}),
       0,
       4,
       0,
       {{0, k4}}},
      {"EndTypeWithDataAndBadSum",
       0,
       4,
       16,
       Lines({DataRecord(0, k4), BadSum(Record(1, 0, {0xAB}))}),
       -11,
       4,
       2,
       {{0, k4}}},
      {"BadChecksumKeepsEarlierRecords",
       0,
       4,
       16,
       Lines({DataRecord(0, k4), DataRecord(4, k4), BadSum(DataRecord(8, k4)), kEndRecord}),
       -11,
       8,
       3,
       {{0, k4}, {4, k4}}},
      {"NonHexDigitInData",
       0,
       4,
       16,
       Lines({DataRecord(0, k4), ":04000000112G3344AA", kEndRecord}),
       -11,
       4,
       2,
       {{0, k4}}},
      {"NonHexDigitInByteCount", 0, 4, 16, Lines({":G4000000", kEndRecord}), -11, 0, 1, {}},
      {"TruncatedRecordAtEnd", 0, 4, 16, Lines({DataRecord(0, k4)}) + ":0400080011", -3, 4, 2, {{0, k4}}},
      {"TruncatedByteCountAtEnd", 0, 4, 16, ":0", -3, 0, 1, {}},
      // Characters are taken by position, so the next line's colon lands
      // inside the short record and fails its check.
      {"TruncatedRecordBeforeNextLine", 0, 4, 16, Lines({":0400000011", DataRecord(8, k4), kEndRecord}), -11, 0, 1, {}},
      {"LowerCaseDigits",
       0,
       4,
       16,
       Lower(Lines({DataRecord(0, {0xAB, 0xCD, 0xEF}), kEndRecord})),
       0,
       3,
       0,
       {{0, {0xAB, 0xCD, 0xEF}}}},
      {"TextAndBlankLinesBetweenRecords",
       0,
       4,
       16,
       "comment line\n\n  \t" + DataRecord(0, k4) + "  trailing text\r\n\r\nmore\n" + kEndRecord + "\n",
       0,
       4,
       0,
       {{0, k4}}},
      {"OverwriteCountedTwice",
       0,
       4,
       16,
       Lines({DataRecord(0, k4), DataRecord(2, {0xAA, 0xBB}), kEndRecord}),
       0,
       6,
       0,
       {{0, {0x11, 0x22, 0xAA, 0xBB}}}},
      {"RecordStraddlingWindowEndDropped",
       0,
       1,
       16,
       Lines({DataRecord(0, k4), DataRecord(12, Bytes(8)), kEndRecord}),
       0,
       4,
       0,
       {{0, k4}}},
      {"RecordBelowWindowDropped",
       0x100,
       1,
       16,
       Lines({DataRecord(0xFE, k4), DataRecord(0x100, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x100, k4}}},
      {"RecordEndingExactlyAtWindowEnd", 0, 1, 16, Lines({DataRecord(12, k4), kEndRecord}), 0, 4, 0, {{12, k4}}},
      {"PageCountZeroStoresNothing", 0, 0, 16, Lines({DataRecord(0, k4), kEndRecord}), 0, 0, 0, {}},
      {"LinearAddress",
       0x810000,
       2,
       16,
       Lines({LinearRecord(0x0081), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x810000, k4}}},
      {"SegmentAddress",
       0x10000,
       2,
       16,
       Lines({SegmentRecord(0x1000), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x10000, k4}}},
      {"SegmentAddressNotOnA64KiBBoundary",
       0x12340,
       1,
       16,
       Lines({SegmentRecord(0x1234), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x12340, k4}}},
      {"LastAddressRecordWins",
       0x20000,
       1,
       16,
       Lines({LinearRecord(0x0005), SegmentRecord(0x2000), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x20000, k4}}},
      {"AddressRecordStaysInForce",
       0x30000,
       1,
       16,
       Lines({LinearRecord(0x0003), DataRecord(0, k4), DataRecord(4, k4), kEndRecord}),
       0,
       8,
       0,
       {{0x30000, k4}, {0x30004, k4}}},
      // Only the first two data bytes count; the byte count is not checked.
      {"LinearAddressWithExtraBytes",
       0x40000,
       1,
       16,
       Lines({Record(4, 0, {0x00, 0x04, 0x99}), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x40000, k4}}},
      // With a byte count of 1 the second byte taken is the checksum (0xED).
      {"SegmentAddressWithOneByte",
       0x10ED0,
       1,
       16,
       Lines({Record(2, 0, {0x10}), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0x10ED0, k4}}},
      {"RecordCrossing64KiBStoredContiguously",
       0xFFF0,
       2,
       16,
       Lines({DataRecord(0xFFFC, Bytes(8)), kEndRecord}),
       0,
       8,
       0,
       {{0xFFFC, Bytes(8)}}},
      {"StartAddressRecordsIgnored",
       0,
       1,
       16,
       Lines({Record(3, 0, {0, 0, 0x12, 0x34}), Record(5, 0, {0, 0, 0x12, 0x34}), DataRecord(0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0, k4}}},
      {"UnassignedTypeIsData",
       0,
       1,
       16,
       Lines({Record(6, 4, k4), Record(0xFF, 8, k4), kEndRecord}),
       0,
       8,
       0,
       {{4, k4}, {8, k4}}},
      {"RecordOf255Bytes",
       0,
       1,
       256,
       Lines({DataRecord(1, Bytes(255, 7)), kEndRecord}),
       0,
       255,
       0,
       {{1, Bytes(255, 7)}}},
      // The sum of upper address and record address plus the length passes
      // 2^32: the record lies past every window and must not wrap to 0.
      {"RecordPastTheTopOfTheAddressSpace",
       0xFFFFFFF0,
       1,
       16,
       Lines({LinearRecord(0xFFFF), DataRecord(0xFFF8, Bytes(16)), DataRecord(0xFFF0, k4), kEndRecord}),
       0,
       4,
       0,
       {{0xFFFFFFF0, k4}}},
      {"WindowAtTheTopOfTheAddressSpace",
       0xFFFFFFF0,
       1,
       16,
       Lines({LinearRecord(0xFFFF), DataRecord(0xFFFC, k4), kEndRecord}),
       0,
       4,
       0,
       {{0xFFFFFFFC, k4}}},
  };
}

class HexParse : public ::testing::TestWithParam<TParseCase> {};

TEST_P(HexParse, FromMemoryInOnePiece) {
  const auto& c = GetParam();
  THexFile hex(c.Base, c.PageCount, c.PageSize);
  const int result = hex.ParseText(c.Text);
  ExpectOutcome(c, hex, result, hex.LastErrorLine());
}

TEST_P(HexParse, FromMemoryInSmallBlocks) {
  const auto& c = GetParam();
  for (std::size_t block : {1, 2, 3, 7}) {
    SCOPED_TRACE("block size " + std::to_string(block));
    THexFile hex(c.Base, c.PageCount, c.PageSize);
    TMemoryTextSource source(c.Text, block);
    const int result = hex.Parse(source);
    ExpectOutcome(c, hex, result, hex.LastErrorLine());
  }
}

TEST_P(HexParse, FromFile) {
  const auto& c = GetParam();
  TTempDir dir;
  THexFile hex(c.Base, c.PageCount, c.PageSize);
  ASSERT_EQ(hex.Open(dir.Write("image.hex", c.Text)), 0);
  int result = hex.Parse();
  EXPECT_EQ(hex.Close(), 0);
  ExpectOutcome(c, hex, result, hex.LastErrorLine());
}

INSTANTIATE_TEST_SUITE_P(Records, HexParse, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
