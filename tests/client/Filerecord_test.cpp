#include <gtest/gtest.h>

#include <numeric>

#include "Modbusfile.h"

namespace {

struct IndexCase {
  int32_t index;
  bool valid;
};

class RegisterIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(RegisterIndex, OutsideTheRecordRaisesDataIndex) {
  TModbusFileRecord record;
  const IndexCase& c = GetParam();
  if (c.valid) {
    record.SetRegister(c.index, 0xBEEF);
    EXPECT_EQ(record.GetRegister(c.index), 0xBEEF);
  } else {
    EXPECT_THROW(record.SetRegister(c.index, 1), TModbusFileError);
    try {
      (void)record.GetRegister(c.index);
      ADD_FAILURE() << "no error for index " << c.index;
    } catch (TModbusFileError e) {
      EXPECT_EQ(e, feDataIndex);
    }
  }
}

// The register index is checked against the array, not against Length.
INSTANTIATE_TEST_SUITE_P(Indices, RegisterIndex,
                         ::testing::Values(IndexCase{-1, false}, IndexCase{0, true}, IndexCase{5, true},
                                           IndexCase{127, true}, IndexCase{128, false}, IndexCase{INT32_MIN, false},
                                           IndexCase{INT32_MAX, false}));

struct AddCase {
  int32_t count;
  int32_t expectedLength;
};

class AddRecord : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddRecord, CopiesUpTo128RegistersAndNothingForMore) {
  const AddCase& c = GetParam();
  std::vector<uint16_t> source(200);
  std::iota(source.begin(), source.end(), uint16_t{1});
  TModbusFileRecordList list;
  TModbusFileRecord* record = list.Add(3, 9, source.data(), c.count);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Record(0), record);
  EXPECT_EQ(record->FileNo, 3);
  EXPECT_EQ(record->GetRecordNo(), 9);
  EXPECT_EQ(record->GetLength(), c.expectedLength);
  for (int32_t i = 0; i < kMaxRecordRegisters; ++i)
    EXPECT_EQ(record->GetRegister(i), i < c.expectedLength ? source[static_cast<size_t>(i)] : 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, AddRecord,
                         ::testing::Values(AddCase{0, 0}, AddCase{1, 1}, AddCase{121, 121}, AddCase{128, 128},
                                           AddCase{129, 0}, AddCase{-1, 0}));

TEST(FileRecordList, RecordAccessOutsideTheListRaisesRecordIndex) {
  TModbusFileRecordList list;
  const uint16_t one = 1;
  list.Add(0, 0, &one, 1);
  list.Add(0, 1, &one, 1);
  for (int32_t index : {-1, 2, 1000}) {
    try {
      (void)list.Record(index);
      ADD_FAILURE() << "no error for record " << index;
    } catch (TModbusFileError e) {
      EXPECT_EQ(e, feRecordIndex);
    }
  }
  EXPECT_EQ(list.Record(1)->GetRecordNo(), 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW((void)list.Record(0), TModbusFileError);
}

}  // namespace
