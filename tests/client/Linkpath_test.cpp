// Every function code through the real link: the worker puts the frame on a
// pseudo-terminal, a scripted device answers, and the completion comes back
// through the message loop to the client that asked.
#include <gtest/gtest.h>

#include "Filedevice.h"
#include "Pumploop.h"
#include "Scriptedpeer.h"

using client_test::Bytes;
using client_test::DoneRecord;
using client_test::EventLog;
using client_test::FileStore;

namespace {

constexpr uint8_t kDevice = 247;
constexpr uint16_t kRefusedRegister = 0xDEAD;   // the device answers with exception 2
constexpr uint16_t kSilentRegister = 0x5151;    // the device never answers
constexpr uint16_t kStrangerRegister = 0x00F6;  // answered from address 246

uint16_t RegisterValue(uint16_t reg) { return static_cast<uint16_t>(reg ^ 0x5A00); }

// What the device on the other side of the line answers.
class DeviceScript {
 public:
  FileStore files;

  quarnel_test::PeerAction operator()(const Bytes& request, int) {
    if (request.size() < 4 || request[0] != kDevice) return quarnel_test::PeerAction::Silence();
    const auto be16 = [&](size_t at) { return static_cast<uint16_t>(request[at] << 8 | request[at + 1]); };
    switch (request[1]) {
      case 3: {
        const uint16_t start = be16(2), count = be16(4);
        if (start == kRefusedRegister) return Reply({kDevice, 0x83, 0x02});
        if (start == kSilentRegister) return quarnel_test::PeerAction::Silence();
        Bytes r{start == kStrangerRegister ? uint8_t{246} : kDevice, 3, static_cast<uint8_t>(2 * count)};
        for (uint16_t i = 0; i < count; ++i) {
          const uint16_t v = RegisterValue(static_cast<uint16_t>(start + i));
          r.push_back(static_cast<uint8_t>(v >> 8));
          r.push_back(static_cast<uint8_t>(v & 0xFF));
        }
        return Reply(r);
      }
      case 6: return Reply(Bytes(request.begin(), request.end() - 2));
      case 16: return Reply(Bytes(request.begin(), request.begin() + 6));
      case 20:
      case 21: return quarnel_test::PeerAction::Reply(files.Answer(request));
      case 43:
        return Reply({kDevice, 0x2B, 0x0E, request[3], 0x01, 0x00, 0x00, 0x03, 0x00, 0x04, 'A', 'c', 'm',
                      'e',     0x01, 0x03, 'Q',        'B',  'L',  0x02, 0x04, '1',  '.',  '0', '2'});
      default: return Reply({kDevice, static_cast<uint8_t>(request[1] | 0x80), 0x01});
    }
  }

 private:
  static quarnel_test::PeerAction Reply(const Bytes& body) { return quarnel_test::PeerAction::Reply(WithCrc16(body)); }
};

// One form with a link on the pseudo-terminal, a plain client and a
// transfer client, loaded as a window would load them.
struct LiveLink {
  quarnel_test::PtyPair pty;
  quarnel_test::ScopedPorts ports{{pty.SlavePath()}};
  DeviceScript device;
  quarnel_test::ScriptedPeer peer{pty, [this](const Bytes& r, int i) { return device(r, i); }};
  TComponent form{nullptr};
  TModbusConnection* link = new TModbusConnection(&form);
  TModbusClient* client = new TModbusClient(&form);
  TModbusClientExt* transfer = new TModbusClientExt(&form);

  LiveLink() {
    link->SetDeviceId(0);
    for (TCustomModbusClient* c :
         {static_cast<TCustomModbusClient*>(client), static_cast<TCustomModbusClient*>(transfer)}) {
      c->SetServerAddress(kDevice);
      c->SetLinkedConnection(link);
    }
    TComponent::LoadOwned(&form);
    link->Open();
  }
};

using Operation = std::function<int32_t(TCustomModbusClient&)>;

struct PathCase {
  const char* name;
  Operation op;
  std::vector<std::string> events;  // before the closing read's event
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ThroughTheLink : public ::testing::TestWithParam<PathCase> {};

TEST_P(ThroughTheLink, TheDeviceAnswersAndTheIssuerRaisesItsEvent) {
  const PathCase& c = GetParam();
  LiveLink live;
  live.device.files.SetRegister(3, 7, 0x0102);
  live.device.files.SetRegister(3, 8, 0x0304);
  EventLog log, otherLog;
  log.Bind(*live.client);
  otherLog.Bind(*live.transfer);

  c.op(*live.client);
  // Completions come back in queue order, so once this closing read is
  // answered everything queued before it has been dispatched.
  const int32_t closing = live.client->ReadHoldingRegisters(0x0001, 1, nullptr);
  ASSERT_GE(closing, 0);
  const std::string closingLine = "read st=3 @0001 n=1 5a01";
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return !log.lines.empty() && log.lines.back() == closingLine; }))
      << "closing read never completed";
  std::vector<std::string> expected = c.events;
  expected.push_back(closingLine);
  EXPECT_EQ(log.lines, expected);
  EXPECT_TRUE(otherLog.lines.empty()) << "a completion reached a client that did not ask";
}

Operation ReadFile(std::vector<std::array<uint16_t, 3>> records) {
  return [=](TCustomModbusClient& c) {
    TModbusFileRecordList list;
    for (const auto& r : records) list.Add(r[0], r[1], nullptr, 0)->SetLength(r[2]);
    return c.ReadFileRecord(list, nullptr);
  };
}

INSTANTIATE_TEST_SUITE_P(
    FunctionCodes, ThroughTheLink,
    ::testing::Values(
        PathCase{"read holding registers",
                 [](TCustomModbusClient& c) { return c.ReadHoldingRegisters(0x1010, 2, nullptr); },
                 {"read st=3 @1010 n=2 4a10 4a11"}},
        PathCase{"read refused by the device",
                 [](TCustomModbusClient& c) { return c.ReadHoldingRegisters(kRefusedRegister, 1, nullptr); },
                 {"translate 2 ILLEGAL DATA ADDRESS", "read st=2 ex=2 @dead n=1"}},
        PathCase{"read answered by another device",
                 [](TCustomModbusClient& c) { return c.ReadHoldingRegisters(kStrangerRegister, 1, nullptr); },
                 {"read st=1 @00f6 n=1"}},
        PathCase{"read never answered",
                 [](TCustomModbusClient& c) { return c.ReadHoldingRegisters(kSilentRegister, 1, nullptr); },
                 {"read st=0 @5151 n=1"}},
        PathCase{"write single register raises nothing",
                 [](TCustomModbusClient& c) { return c.WriteSingleRegister(14, 1, nullptr); },
                 {}},
        PathCase{"write multiple registers",
                 [](TCustomModbusClient& c) {
                   const uint16_t v[] = {0x0001, 0xFFFE};
                   return c.WriteMultipleRegisters(0x0020, v, 2, nullptr);
                 },
                 {"write st=3 @0020 n=2 0001 fffe"}},
        PathCase{"refused request raises nothing",
                 [](TCustomModbusClient& c) {
                   const std::vector<uint16_t> v(124);
                   return c.WriteMultipleRegisters(0, v.data(), 124, nullptr);
                 },
                 {}},
        PathCase{"read file record", ReadFile({{3, 7, 2}}), {"fread st=3 [3/7: 0102 0304]"}},
        PathCase{"write file record",
                 [](TCustomModbusClient& c) {
                   TModbusFileRecordList list;
                   const uint16_t v[] = {0xCAFE, 0xF00D};
                   list.Add(4, 9, v, 2);
                   return c.WriteFileRecord(list, nullptr);
                 },
                 {"fwrite st=3 [4/9: cafe f00d]"}},
        PathCase{"read device identification",
                 [](TCustomModbusClient& c) { return c.ReadDeviceIdentification(1, 0, nullptr); },
                 {"devid st=3 0e 01 01 00 00 03 [0:4:Acme] [1:3:QBL] [2:4:1.02]"}}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(ThroughTheLinkWire, TheRequestGoesOutByteForByte) {
  LiveLink live;
  EventLog log;
  log.Bind(*live.client);
  int token = 0;
  const int32_t id = live.client->ReadHoldingRegisters(0x1010, 2, &token);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return !log.infos.empty(); }));
  EXPECT_EQ(log.infos[0].TransactionId, id);
  EXPECT_EQ(log.infos[0].UserData, &token);
  EXPECT_GE(log.infos[0].Attempts, 1);
  const auto seen = live.peer.Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].bytes, (Bytes{0xF7, 0x03, 0x10, 0x10, 0x00, 0x02, 0xD5, 0x98}));
}

TEST(ThroughTheLinkTransfer, ABufferWrittenInChunksReadsBackTheSame) {
  LiveLink live;
  std::vector<DoneRecord> writes, reads;
  live.transfer->OnFileWriteDone = client_test::RecordDone(writes);
  live.transfer->OnFileReadDone = client_test::RecordDone(reads);
  Bytes data(512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);

  ASSERT_GE(live.transfer->SendFile(0, 0, data.data(), 512, nullptr), 0);
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return !writes.empty(); }));
  EXPECT_EQ(writes[0].info.Status, tsOk);
  EXPECT_EQ(writes[0].regIndex, 242);
  EXPECT_EQ(writes[0].size, 512);

  ASSERT_GE(live.transfer->ReadFile(0, 0, nullptr, 512, nullptr), 0);
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return !reads.empty(); }));
  EXPECT_EQ(reads[0].info.Status, tsOk);
  EXPECT_EQ(reads[0].buffer, data);

  std::vector<std::pair<uint8_t, uint16_t>> chunks;
  for (const auto& s : live.device.files.Seen()) chunks.emplace_back(s.function, s.length);
  EXPECT_EQ(chunks, (std::vector<std::pair<uint8_t, uint16_t>>{
                        {21, 121}, {21, 121}, {21, 14}, {20, 121}, {20, 121}, {20, 14}}));
}

TEST(ThroughTheLinkTransfer, ARefusedSecondChunkEndsTheTransferWithItsStatus) {
  LiveLink live;
  live.device.files.SetFault(1, client_test::Fault::Exception);
  std::vector<DoneRecord> writes;
  live.transfer->OnFileWriteDone = client_test::RecordDone(writes);
  const Bytes data(512, 0x42);
  ASSERT_GE(live.transfer->SendFile(1, 0, data.data(), 512, nullptr), 0);
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return !writes.empty(); }));
  EXPECT_EQ(writes[0].info.Status, tsException);
  EXPECT_EQ(writes[0].info.ExceptionCode, 4);
  EXPECT_EQ(writes[0].regIndex, 121);
  EXPECT_FALSE(live.transfer->Busy());
}

}  // namespace
