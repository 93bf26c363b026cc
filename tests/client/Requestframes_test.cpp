// Every request operation, byte for byte, as it sits in the link's queue.
#include <gtest/gtest.h>

#include <functional>

#include "Heldlink.h"

using namespace client_test;

namespace {

using Operation = std::function<int32_t(TCustomModbusClient&, void* userData)>;

struct FrameCase {
  const char* name;
  Operation op;
  Bytes expected;  // the whole frame, CRC included; empty when refused
  int32_t refusal = 0;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

Bytes Registers(uint16_t count) {
  Bytes b;
  for (uint16_t i = 0; i < count; ++i) {
    b.push_back(static_cast<uint8_t>(0xA0 + (i >> 8)));
    b.push_back(static_cast<uint8_t>(i & 0xFF));
  }
  return b;
}

std::vector<uint16_t> RegisterValues(uint16_t count) {
  std::vector<uint16_t> v;
  for (uint16_t i = 0; i < count; ++i) v.push_back(static_cast<uint16_t>((0xA0 + (i >> 8)) << 8 | (i & 0xFF)));
  return v;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Operation WriteRegisters(uint16_t start, uint16_t count) {
  return [=](TCustomModbusClient& c, void* u) {
    const auto values = RegisterValues(count);
    return c.WriteMultipleRegisters(start, values.data(), count, u);
  };
}

struct RecordShape {
  uint16_t file, record;
  int32_t length;
};

Operation FileRecords(bool write, std::vector<RecordShape> shapes) {
  return [=](TCustomModbusClient& c, void* u) {
    TModbusFileRecordList list;
    for (const RecordShape& s : shapes) {
      const auto values = RegisterValues(static_cast<uint16_t>(std::min(s.length, kMaxRecordRegisters)));
      TModbusFileRecord* r = list.Add(s.file, s.record, values.data(), std::min(s.length, kMaxRecordRegisters));
      r->SetLength(s.length);
    }
    return write ? c.WriteFileRecord(list, u) : c.ReadFileRecord(list, u);
  };
}

std::vector<RecordShape> ManyRecords(int n) {
  std::vector<RecordShape> v;
  for (int i = 0; i < n; ++i) v.push_back({1, static_cast<uint16_t>(i), 1});
  return v;
}

Bytes ReadRecordsFrame(int n) {
  Bytes b{0xF7, 0x14, static_cast<uint8_t>(6 * n)};
  for (int i = 0; i < n; ++i) b = Concat(b, {0x06, 0x00, 0x01, 0x00, static_cast<uint8_t>(i), 0x00, 0x01});
  return WithCrc16(b);
}

class RequestFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RequestFrames, QueueTheFrameOrRefuse) {
  const FrameCase& c = GetParam();
  HeldLink held;
  auto* client = new TModbusClient(&held.form);
  client->SetServerAddress(247);
  client->SetLinkedConnection(held.link);
  int token = 0;
  const int32_t result = c.op(*client, &token);
  TModbusTransaction taken;
  Bytes bytes;
  const bool queued = held.TakeRequest(taken, bytes);
  if (c.expected.empty()) {
    EXPECT_EQ(result, c.refusal);
    EXPECT_FALSE(queued) << "a refused request reached the queue";
    return;
  }
  ASSERT_GE(result, 0);
  ASSERT_TRUE(queued);
  EXPECT_EQ(bytes, c.expected);
  EXPECT_EQ(taken.Client, client);
  EXPECT_EQ(taken.Info.TransactionId, result);
  EXPECT_EQ(taken.Info.ServerAddress, 247);
  EXPECT_EQ(taken.Info.UserData, &token);
  // The link expects a fresh record: no reply, no attempts, no verdict.
  EXPECT_EQ(taken.Reply, nullptr);
  EXPECT_EQ(taken.ReplyLength, 0);
  EXPECT_EQ(taken.Info.Attempts, 0);
  EXPECT_EQ(taken.Info.Status, tsNoReply);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, RequestFrames,
    ::testing::Values(
        FrameCase{"read registers 0x1010 x2",
                  [](TCustomModbusClient& c, void* u) { return c.ReadHoldingRegisters(0x1010, 2, u); },
                  {0xF7, 0x03, 0x10, 0x10, 0x00, 0x02, 0xD5, 0x98}},
        FrameCase{"read registers 0x1010 x16",
                  [](TCustomModbusClient& c, void* u) { return c.ReadHoldingRegisters(0x1010, 16, u); },
                  {0xF7, 0x03, 0x10, 0x10, 0x00, 0x10, 0x55, 0x95}},
        FrameCase{"read registers has no count limit",
                  [](TCustomModbusClient& c, void* u) { return c.ReadHoldingRegisters(0xFFFF, 0xFFFF, u); },
                  WithCrc16({0xF7, 0x03, 0xFF, 0xFF, 0xFF, 0xFF})},
        FrameCase{"write single register",
                  [](TCustomModbusClient& c, void* u) { return c.WriteSingleRegister(14, 0xBEEF, u); },
                  WithCrc16({0xF7, 0x06, 0x00, 0x0E, 0xBE, 0xEF})},
        FrameCase{"write 7 registers", WriteRegisters(0x1068, 7),
                  WithCrc16(Concat({0xF7, 0x10, 0x10, 0x68, 0x00, 0x07, 14}, Registers(7)))},
        FrameCase{"write 123 registers fills 255 bytes", WriteRegisters(0x0100, 123),
                  WithCrc16(Concat({0xF7, 0x10, 0x01, 0x00, 0x00, 123, 246}, Registers(123)))},
        FrameCase{"write 124 registers refused", WriteRegisters(0x0100, 124), {}, -3},
        FrameCase{"write no registers",
                  [](TCustomModbusClient& c, void* u) { return c.WriteMultipleRegisters(5, nullptr, 0, u); },
                  WithCrc16({0xF7, 0x10, 0x00, 0x05, 0x00, 0x00, 0x00})},
        FrameCase{"read one file record of 121", FileRecords(false, {{0, 0, 121}}),
                  WithCrc16({0xF7, 0x14, 6, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79})},
        FrameCase{"read two file records", FileRecords(false, {{0x0102, 0x0304, 2}, {7, 0xFFFF, 0}}),
                  WithCrc16({0xF7, 0x14, 12, 0x06, 0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 0x06, 0x00, 0x07, 0xFF, 0xFF,
                             0x00, 0x00})},
        FrameCase{"read an empty file record list", FileRecords(false, {}), WithCrc16({0xF7, 0x14, 0x00})},
        FrameCase{"read 35 file records", FileRecords(false, ManyRecords(35)), ReadRecordsFrame(35)},
        FrameCase{"read 36 file records refused", FileRecords(false, ManyRecords(36)), {}, -3},
        FrameCase{"write one file record of 121 in 254 bytes", FileRecords(true, {{0, 0x0079, 121}}),
                  WithCrc16(Concat({0xF7, 0x15, 248, 0x06, 0x00, 0x00, 0x00, 0x79, 0x00, 0x79}, Registers(121)))},
        FrameCase{"write one file record of 122 refused", FileRecords(true, {{0, 0, 122}}), {}, -3},
        FrameCase{
            "write two file records", FileRecords(true, {{1, 2, 1}, {3, 4, 2}}),
            WithCrc16(Concat(Concat(Concat({0xF7, 0x15, 18, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01}, Registers(1)),
                                    {0x06, 0x00, 0x03, 0x00, 0x04, 0x00, 0x02}),
                             Registers(2)))},
        FrameCase{"write file records whose data no longer fits refused",
                  FileRecords(true, {{1, 0, 100}, {1, 100, 20}}),
                  {},
                  -3},
        FrameCase{"write a file record with a length it cannot hold refused", FileRecords(true, {{1, 0, 200}}), {}, -3},
        FrameCase{"write a file record with a negative length refused", FileRecords(true, {{1, 0, -1}}), {}, -3},
        FrameCase{"write an empty file record list", FileRecords(true, {}), WithCrc16({0xF7, 0x15, 0x00})},
        FrameCase{"write 36 file records refused", FileRecords(true, ManyRecords(36)), {}, -3},
        FrameCase{"device identification",
                  [](TCustomModbusClient& c, void* u) { return c.ReadDeviceIdentification(2, 0, u); },
                  WithCrc16({0xF7, 0x2B, 0x0E, 0x02, 0x00})}),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Every operation refuses the same way when the link is missing or closed.
const std::vector<std::pair<const char*, Operation>> kAllOperations{
    {"read registers", [](TCustomModbusClient& c, void* u) { return c.ReadHoldingRegisters(0, 1, u); }},
    {"write register", [](TCustomModbusClient& c, void* u) { return c.WriteSingleRegister(0, 1, u); }},
    {"write registers", WriteRegisters(0, 124)},  // too long as well: the link is refused first
    {"read file records", FileRecords(false, ManyRecords(36))},
    {"write file records", FileRecords(true, {{0, 0, 1}})},
    {"device identification", [](TCustomModbusClient& c, void* u) { return c.ReadDeviceIdentification(1, 0, u); }},
};

TEST(RequestRefusals, NoLinkIsMinusOneAndAClosedLinkMinusTwo) {
  TComponent form(nullptr);
  auto* closed = new TModbusConnection(&form);
  auto* unbound = new TModbusClient(&form);
  auto* onClosed = new TModbusClient(&form);
  onClosed->SetLinkedConnection(closed);
  for (const auto& [name, op] : kAllOperations) {
    SCOPED_TRACE(name);
    EXPECT_EQ(op(*unbound, nullptr), -1);
    EXPECT_EQ(op(*onClosed, nullptr), -2);
  }
  EXPECT_EQ(closed->CountPendingTransactions(nullptr), 0);
}

TEST(RequestRefusals, AFullQueueIsMinusThree) {
  HeldLink held;
  held.link->SetQueueDepth(1);
  auto* client = new TModbusClient(&held.form);
  client->SetLinkedConnection(held.link);
  EXPECT_GE(client->ReadHoldingRegisters(0, 1, nullptr), 0);
  EXPECT_EQ(client->ReadHoldingRegisters(0, 1, nullptr), -3);
}

TEST(RequestIds, ConsecutiveRequestsGetDistinctIdsCarriedInTheirTransactions) {
  HeldLink held;
  auto* client = new TModbusClient(&held.form);
  client->SetLinkedConnection(held.link);
  const int32_t first = client->ReadHoldingRegisters(0, 1, nullptr);
  const int32_t second = client->WriteSingleRegister(0, 1, nullptr);
  EXPECT_NE(first, second);
  TModbusTransaction taken;
  Bytes bytes;
  ASSERT_TRUE(held.TakeRequest(taken, bytes));
  EXPECT_EQ(taken.Info.TransactionId, first);
  ASSERT_TRUE(held.TakeRequest(taken, bytes));
  EXPECT_EQ(taken.Info.TransactionId, second);
  // The address in the request is the one the client had when it built it.
  client->SetServerAddress(9);
  client->ReadHoldingRegisters(0, 1, nullptr);
  ASSERT_TRUE(held.TakeRequest(taken, bytes));
  EXPECT_EQ(bytes.front(), 9);
  EXPECT_EQ(taken.Info.ServerAddress, 9);
}

}  // namespace
