// Where a request ends, told from its first bytes.

#include "Framelength.h"

#include <gtest/gtest.h>

#include "Simframes.h"

using namespace sim_test;

namespace {

struct Row {
  const char* name;
  Bytes frame;
  int expected;
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

Bytes TwoRecordWrite() {
  // Records of 2 and 1 registers; counted bytes (6+4) + (6+2) = 18.
  return {247, 21, 18, 6, 0, 0, 0, 0, 0, 2, 1, 2, 3, 4, 6, 0, 0, 0, 2, 0, 1, 5, 6};
}

const std::vector<Row> kRows = {
    {"one byte is not enough", {247}, 0},
    {"read holding registers", {247, 3}, 8},
    {"write single register", {247, 6, 0}, 8},
    {"write multiple before its byte count", {247, 16, 0x10, 0x45, 0, 2}, 0},
    {"write multiple with byte count 4", {247, 16, 0x10, 0x45, 0, 2, 4}, 13},
    {"read file record, two sub-requests", {247, 20, 12}, 19},
    {"read file record, published byte count", {247, 20, 14}, -1},
    {"write file record, header incomplete", {247, 21, 8, 6, 0, 0}, 0},
    {"write file record, one record", WriteRecord(0, {1, 2}), 16},
    {"write file record, two records", TwoRecordWrite(), 25},
    {"write file record, published byte count", WriteRecord(0, {1, 2}, 1), 0},
    {"write file record, count ends inside a record", {247, 21, 5, 6, 0, 0, 0, 0, 0, 2}, -1},
    {"device identification", {247, 43, 14}, 7},
    {"device identification, other MEI type", {247, 43, 13}, -1},
    {"unknown function", {247, 5}, -1},
};

class ImpliedLength : public ::testing::TestWithParam<Row> {};

TEST_P(ImpliedLength, FollowsTheFunctionCode) {
  EXPECT_EQ(ImpliedRequestLength(GetParam().frame.data(), GetParam().frame.size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ImpliedLength, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
