// Completed transactions are handed to the client as the link would hand them
// over, with no port and no thread: one table row per reply shape.
#include <gtest/gtest.h>

#include <random>

#include "Eventlog.h"
#include "Modbustransaction.h"

using namespace client_test;

namespace {

enum class Crc { Good, Corrupt, None };

// A completed transaction whose buffers live as long as the object.
struct Completed {
  Bytes request, reply;
  TModbusTransaction t{};

  Completed(TCustomModbusClient* client, const Bytes& req, const Bytes& rep, Crc crc) {
    request = WithCrc16(req);
    reply = crc == Crc::None ? rep : WithCrc16(rep);
    if (crc == Crc::Corrupt) reply.back() ^= 0x5A;
    t.Request = request.data();
    t.RequestLength = static_cast<uint8_t>(request.size());
    t.Reply = reply.empty() ? nullptr : reply.data();
    t.ReplyLength = static_cast<uint16_t>(reply.size());
    t.Client = client;
    t.Info.TransactionId = 41;
    t.Info.ServerAddress = request[0];
    t.Info.Attempts = 1;
    CheckFrame(t);  // the link's verdict on length and CRC
  }
};

struct DecodeCase {
  const char* name;
  uint8_t clientAddress;
  Bytes request;  // without CRC
  Bytes reply;
  Crc crc;
  std::vector<std::string> events;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class ReplyDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReplyDecode, RaisesTheEventsOfTheRequestWithTheDecodedValues) {
  const DecodeCase& c = GetParam();
  TModbusClient client(nullptr);
  client.SetServerAddress(c.clientAddress);
  EventLog log;
  log.Bind(client);
  Completed done(&client, c.request, c.reply, c.crc);
  client.DoneTransaction(done.t);
  EXPECT_EQ(log.lines, c.events);
  for (const TTransactionInfo& info : log.infos) {
    EXPECT_EQ(info.TransactionId, 41);
    EXPECT_EQ(info.Attempts, 1);
  }
}

const Bytes kRead2At1010{0xF7, 0x03, 0x10, 0x10, 0x00, 0x02};
const Bytes kWrite2At20{0xF7, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFE};
const Bytes kReadFile1Rec2Len5{0xF7, 0x14, 0x06, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x05};
const Bytes kWriteFile3Rec4{0xF7, 0x15, 0x08, 0x06, 0x00, 0x03, 0x00, 0x04, 0x00, 0x01, 0x12, 0x34};
const Bytes kDeviceIdBasic{0xF7, 0x2B, 0x0E, 0x01, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyDecode,
    ::testing::Values(
        DecodeCase{"registers",
                   247,
                   kRead2At1010,
                   {0xF7, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD},
                   Crc::Good,
                   {"read st=3 @1010 n=2 1234 abcd"}},
        DecodeCase{"exception is translated before the function's event",
                   247,
                   kRead2At1010,
                   {0xF7, 0x83, 0x02},
                   Crc::Good,
                   {"translate 2 ILLEGAL DATA ADDRESS", "read st=2 ex=2 @1010 n=2"}},
        DecodeCase{"exception code without a text",
                   247,
                   kRead2At1010,
                   {0xF7, 0x83, 0x07},
                   Crc::Good,
                   {"translate 7 ", "read st=2 ex=7 @1010 n=2"}},
        DecodeCase{"reply from another address",
                   247,
                   kRead2At1010,
                   {0xF6, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD},
                   Crc::Good,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"address changed while the request was out",
                   1,
                   kRead2At1010,
                   {0xF7, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD},
                   Crc::Good,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"bad CRC",
                   247,
                   kRead2At1010,
                   {0xF7, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD},
                   Crc::Corrupt,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"exception flag behind a bad CRC is not looked at",
                   247,
                   kRead2At1010,
                   {0xF7, 0x83, 0x02},
                   Crc::Corrupt,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"silence", 247, kRead2At1010, {}, Crc::None, {"read st=0 @1010 n=2"}},
        DecodeCase{"late reply of a read of another size is not this read's answer",
                   247,
                   kRead2At1010,
                   {0xF7, 0x03, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
                   Crc::Good,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"late reply of a register write is not a read's answer",
                   247,
                   kRead2At1010,
                   {0xF7, 0x10, 0x10, 0x48, 0x00, 0x07},
                   Crc::Good,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"exception of another function is not this request's answer",
                   247,
                   kRead2At1010,
                   {0xF7, 0x90, 0x02},
                   Crc::Good,
                   {"read st=1 @1010 n=2"}},
        DecodeCase{"short reply yields only the registers received",
                   247,
                   kRead2At1010,
                   {0xF7, 0x03, 0x04, 0x12, 0x34},
                   Crc::Good,
                   {"read st=3 @1010 n=2 1234 0000"}},
        DecodeCase{"short reply with an odd byte",
                   247,
                   kRead2At1010,
                   {0xF7, 0x03, 0x04, 0x12, 0x34, 0x56},
                   Crc::Good,
                   {"read st=3 @1010 n=2 1234 5600"}},
        DecodeCase{"write of registers that timed out reports the values written",
                   247,
                   kWrite2At20,
                   {},
                   Crc::None,
                   {"write st=0 @0020 n=2 0001 fffe"}},
        DecodeCase{"write of registers acknowledged",
                   247,
                   kWrite2At20,
                   {0xF7, 0x10, 0x00, 0x20, 0x00, 0x02},
                   Crc::Good,
                   {"write st=3 @0020 n=2 0001 fffe"}},
        DecodeCase{"file record read, length byte 0x0B",
                   247,
                   kReadFile1Rec2Len5,
                   {0xF7, 0x14, 0x0C, 0x0B, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05},
                   Crc::Good,
                   {"fread st=3 [1/2: 0001 0002 0003 0004 0005]"}},
        DecodeCase{
            "file record read pairs sub-responses with sub-requests",
            247,
            {0xF7, 0x14, 0x0C, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x00, 0x02, 0x00, 0x07, 0x00, 0x02},
            {0xF7, 0x14, 0x0A, 0x03, 0x06, 0xAA, 0xBB, 0x05, 0x06, 0x01, 0x02, 0x03, 0x04},
            Crc::Good,
            {"fread st=3 [1/0: aabb] [2/7: 0102 0304]"}},
        DecodeCase{"file record read cut short keeps only whole registers received",
                   247,
                   kReadFile1Rec2Len5,
                   {0xF7, 0x14, 0x0C, 0x0B, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00},
                   Crc::Good,
                   {"fread st=3 [1/2: 0001 0002]"}},
        DecodeCase{"file record read with more sub-responses than were asked",
                   247,
                   kReadFile1Rec2Len5,
                   {0xF7, 0x14, 0x08, 0x03, 0x06, 0x00, 0x01, 0x03, 0x06, 0x00, 0x02},
                   Crc::Good,
                   {"fread st=3 [1/2: 0001]"}},
        DecodeCase{"file record read refused",
                   247,
                   kReadFile1Rec2Len5,
                   {0xF7, 0x94, 0x02},
                   Crc::Good,
                   {"translate 2 ILLEGAL DATA ADDRESS", "fread st=2 ex=2"}},
        DecodeCase{"file record read silence", 247, kReadFile1Rec2Len5, {}, Crc::None, {"fread st=0"}},
        DecodeCase{
            "file record write echo", 247, kWriteFile3Rec4, kWriteFile3Rec4, Crc::Good, {"fwrite st=3 [3/4: 1234]"}},
        DecodeCase{"file record write echo of two records",
                   247,
                   {0xF7, 0x15, 0x12, 0x06, 0x00, 0x03, 0x00, 0x04, 0x00, 0x01, 0x12, 0x34,
                    0x06, 0x00, 0x03, 0x00, 0x05, 0x00, 0x02, 0xAB, 0xCD, 0xEF, 0x01},
                   {0xF7, 0x15, 0x12, 0x06, 0x00, 0x03, 0x00, 0x04, 0x00, 0x01, 0x12, 0x34,
                    0x06, 0x00, 0x03, 0x00, 0x05, 0x00, 0x02, 0xAB, 0xCD, 0xEF, 0x01},
                   Crc::Good,
                   {"fwrite st=3 [3/4: 1234] [3/5: abcd ef01]"}},
        DecodeCase{"file record write echo with data cut short yields no record",
                   247,
                   kWriteFile3Rec4,
                   {0xF7, 0x15, 0x08, 0x06, 0x00, 0x03, 0x00, 0x04, 0x00, 0x02, 0x12, 0x34},
                   Crc::Good,
                   {"fwrite st=3"}},
        DecodeCase{"file record write echo with the header cut short yields no record",
                   247,
                   kWriteFile3Rec4,
                   {0xF7, 0x15, 0x08, 0x06, 0x00, 0x03},
                   Crc::Good,
                   {"fwrite st=3"}},
        DecodeCase{"file record write timed out", 247, kWriteFile3Rec4, {}, Crc::None, {"fwrite st=0"}},
        DecodeCase{"device identification objects",
                   247,
                   kDeviceIdBasic,
                   {0xF7, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x03, 0x00, 0x04, 'A', 'c',
                    'm',  'e',  0x01, 0x02, 'X',  '1',  0x02, 0x03, '1',  '.',  '0'},
                   Crc::Good,
                   {"devid st=3 0e 01 01 00 00 03 [0:4:Acme] [1:2:X1] [2:3:1.0]"}},
        DecodeCase{
            "device identification object running past the reply is not taken",
            247,
            kDeviceIdBasic,
            {0xF7, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x04, 'A', 'c', 'm', 'e', 0x01, 0x05, 'X', '1'},
            Crc::Good,
            {"devid st=3 0e 01 01 00 00 02 [0:4:Acme]"}},
        DecodeCase{"device identification with fewer objects than announced",
                   247,
                   kDeviceIdBasic,
                   {0xF7, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x03, 0x00, 0x01, 'Q'},
                   Crc::Good,
                   {"devid st=3 0e 01 01 00 00 03 [0:1:Q]"}},
        DecodeCase{"device identification header cut short",
                   247,
                   kDeviceIdBasic,
                   {0xF7, 0x2B, 0x0E, 0x01},
                   Crc::Good,
                   {"devid st=3 0e 01 00 00 00 00"}},
        DecodeCase{"device identification refused",
                   247,
                   kDeviceIdBasic,
                   {0xF7, 0xAB, 0x01},
                   Crc::Good,
                   {"translate 1 ILLEGAL FUNCTION", "devid st=2 ex=1"}},
        DecodeCase{"single register write raises no event",
                   247,
                   {0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01},
                   {0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01},
                   Crc::Good,
                   {}},
        DecodeCase{"single register write refused is still translated",
                   247,
                   {0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01},
                   {0xF7, 0x86, 0x04},
                   Crc::Good,
                   {"translate 4 SLAVE DEVICE FAILURE"}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(ReplyDispatch, OnlyTheIssuingClientDecodes) {
  TModbusClient mine(nullptr), other(nullptr);
  mine.SetServerAddress(247);
  other.SetServerAddress(247);
  EventLog mineLog, otherLog;
  mineLog.Bind(mine);
  otherLog.Bind(other);
  Completed done(&mine, kRead2At1010, {0xF7, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}, Crc::Good);
  // The link offers every completion to every registered client.
  other.DoneTransaction(done.t);
  mine.DoneTransaction(done.t);
  EXPECT_TRUE(otherLog.lines.empty());
  EXPECT_EQ(mineLog.lines, std::vector<std::string>{"read st=3 @1010 n=2 1234 abcd"});
}

TEST(ReplyDispatch, UnboundEventDecodesNothingButTheExceptionIsTranslated) {
  TModbusClient client(nullptr);
  client.SetServerAddress(247);
  std::vector<std::string> seen;
  client.OnTranslateExceptionCode = [&](TComponent* sender, uint8_t code, const std::string& text) {
    EXPECT_EQ(sender, &client);
    seen.push_back(std::to_string(code) + " " + text);
  };
  Completed ok(&client, kRead2At1010, {0xF7, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}, Crc::Good);
  Completed refused(&client, kRead2At1010, {0xF7, 0x83, 0x03}, Crc::Good);
  client.DoneTransaction(ok.t);
  client.DoneTransaction(refused.t);
  EXPECT_EQ(seen, std::vector<std::string>{"3 ILLEGAL DATA VALUE"});
}

TEST(ReplyDispatch, HandlerSeesItsOwnCopyAndTheCallersFieldsUntouched) {
  TModbusClient client(nullptr);
  client.SetServerAddress(247);
  int token = 0;
  Completed done(&client, kRead2At1010, {0xF7, 0x83, 0x02}, Crc::Good);
  done.t.Info.UserData = &token;
  done.t.Info.Attempts = 7;
  TTransactionInfo seen{};
  client.OnHoldingRegistersRead = [&](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t,
                                      const TRegValues&) { seen = info; };
  const TModbusTransaction before = done.t;
  client.DecodeReply(done.t);
  EXPECT_EQ(seen.Status, tsException);
  EXPECT_EQ(seen.ExceptionCode, 2);
  EXPECT_EQ(seen.UserData, &token);
  EXPECT_EQ(seen.Attempts, 7);
  EXPECT_EQ(seen.TransactionId, 41);
  // The caller's record is not the one that was changed.
  EXPECT_EQ(done.t.Info.Status, before.Info.Status);
}

struct ExceptionText {
  uint8_t code;
  const char* text;
};

class ExceptionTexts : public ::testing::TestWithParam<ExceptionText> {};

TEST_P(ExceptionTexts, Translate) {
  EXPECT_EQ(TCustomModbusClient::ExceptionCodeToStr(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExceptionTexts,
                         ::testing::Values(ExceptionText{0, ""}, ExceptionText{1, "ILLEGAL FUNCTION"},
                                           ExceptionText{2, "ILLEGAL DATA ADDRESS"},
                                           ExceptionText{3, "ILLEGAL DATA VALUE"},
                                           ExceptionText{4, "SLAVE DEVICE FAILURE"}, ExceptionText{5, "ACKNOWLEDGE"},
                                           ExceptionText{6, "SLAVE DEVICE BUSY"}, ExceptionText{7, ""},
                                           ExceptionText{8, "MEMORY PARITY ERROR"}, ExceptionText{9, ""},
                                           ExceptionText{10, "GATEWAY PATH UNAVAILABLE"},
                                           ExceptionText{11, "GATEWAY TARGET DEVICE FAILED TO RESPOND"},
                                           ExceptionText{12, ""}, ExceptionText{255, ""}));

struct WordCase {
  Bytes source;
  std::vector<uint16_t> words;
};

class ByteTabToWordTab : public ::testing::TestWithParam<WordCase> {};

TEST_P(ByteTabToWordTab, PairsHighByteFirstAndTouchesNothingBeyond) {
  const WordCase& c = GetParam();
  // Exactly sized source: a read past it is caught by the address sanitizer.
  auto source = std::make_unique<uint8_t[]>(c.source.size() + (c.source.empty() ? 1 : 0));
  std::copy(c.source.begin(), c.source.end(), source.get());
  std::vector<uint16_t> dest(c.words.size() + 2, 0xEEEE);
  TCustomModbusClient::ByteTab2WordTab(dest.data(), source.get(), static_cast<uint8_t>(c.source.size()));
  std::vector<uint16_t> expected = c.words;
  expected.push_back(0xEEEE);
  expected.push_back(0xEEEE);
  EXPECT_EQ(dest, expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ByteTabToWordTab,
                         ::testing::Values(WordCase{{}, {}}, WordCase{{0x12}, {0x1200}},
                                           WordCase{{0x12, 0x34}, {0x1234}},
                                           WordCase{{0x12, 0x34, 0x56}, {0x1234, 0x5600}},
                                           WordCase{{0xFF, 0x00, 0x00, 0xFF}, {0xFF00, 0x00FF}}));

// Arbitrary replies with a good CRC and the right address, for every request
// kind: every decoder stays inside the reply (the buffers are exactly sized,
// so the address sanitizer reports any read past them) and raises its event.
TEST(ReplyDecodeRobustness, ArbitraryRepliesStayInsideTheirBytes) {
  const std::vector<Bytes> requests{
      kRead2At1010,
      {0xF7, 0x03, 0x00, 0x00, 0x00, 0x7F},
      kWrite2At20,
      kReadFile1Rec2Len5,
      {0xF7, 0x14, 0x0C, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x79, 0x06, 0x00, 0x02, 0x00, 0x07, 0x00, 0x79},
      kWriteFile3Rec4,
      kDeviceIdBasic,
      {0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01},
  };
  std::mt19937 random(20261224);
  for (const Bytes& request : requests) {
    for (int length = 0; length <= kMaxReplyLength; ++length) {
      SCOPED_TRACE("function " + std::to_string(request[1]) + ", reply of " + std::to_string(length));
      Bytes body(static_cast<size_t>(length > 2 ? length - 2 : length));
      for (uint8_t& b : body) b = static_cast<uint8_t>(random());
      if (body.size() > 0) body[0] = 0xF7;
      if (body.size() > 1 && random() % 4 != 0) body[1] = request[1];
      TModbusClient client(nullptr);
      client.SetServerAddress(247);
      EventLog log;
      log.Bind(client);
      Completed done(&client, request, body, length > 2 ? Crc::Good : Crc::None);
      // The reply sits in storage of exactly its own size.
      auto exact = std::make_unique<uint8_t[]>(done.reply.size() + 1);
      std::copy(done.reply.begin(), done.reply.end(), exact.get());
      done.t.Reply = done.reply.empty() ? nullptr : exact.get();
      client.DoneTransaction(done.t);
      const bool raisesEvent = request[1] != 6;
      size_t functionEvents = 0;
      for (const std::string& line : log.lines) functionEvents += line.rfind("translate", 0) == 0 ? 0 : 1;
      EXPECT_EQ(functionEvents, raisesEvent ? 1u : 0u);
    }
  }
}

}  // namespace
