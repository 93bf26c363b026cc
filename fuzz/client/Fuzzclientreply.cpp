// The client's reply check and decoders on arbitrary replies. Byte 0 picks
// the request the reply answers; bit 0 of byte 1 says whether the reply gets
// a correct CRC appended (so that the decoders behind the CRC check are
// reached); the rest, up to the 256 bytes the link can hold, is the reply.
// The reply sits in storage of exactly its own size, so the sanitizer reports
// any read past it; the events must hand out only sound values.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Modbusclient.h"
#include "Modbuscrc.h"
#include "Modbusprotocol.h"
#include "Modbustransaction.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WriteFileRequest(int records, int registers) {
  Bytes b{0xF7, 0x15, static_cast<uint8_t>(records * (6 + 2 * registers))};
  for (int r = 0; r < records; ++r) {
    const Bytes head{0x06, 0x00, 0x01, 0x00, static_cast<uint8_t>(r), 0x00, static_cast<uint8_t>(registers)};
    b.insert(b.end(), head.begin(), head.end());
    for (int k = 0; k < 2 * registers; ++k) b.push_back(static_cast<uint8_t>(k));
  }
  return WithCrc16(b);
}

const std::vector<Bytes>& Requests() {
  static const std::vector<Bytes> requests{
      WithCrc16({0xF7, 0x03, 0x10, 0x10, 0x00, 0x02}),
      WithCrc16({0xF7, 0x03, 0x00, 0x00, 0x00, Modbus::kMaxReadRegisters}),  // the most registers a reply can carry
      WithCrc16({0xF7, 0x03, 0x00, 0x00, 0xFF, 0xFF}),                       // a count the reply cannot carry
      WithCrc16({0xF7, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFE}),
      WithCrc16({0xF7, 0x14, 0x06, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x79}),
      WithCrc16({0xF7, 0x14, 0x12, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x06, 0x00,
                 0x02, 0x00, 0x07, 0x00, 0x01, 0x06, 0x00, 0x03, 0x00, 0x09, 0x00, 0x79}),
      WriteFileRequest(1, 121),
      WriteFileRequest(3, 4),
      WithCrc16({0xF7, 0x2B, 0x0E, 0x01, 0x00}),
      WithCrc16({0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01}),
      WithCrc16({0xF7, 0x41, 0x00}),
  };
  return requests;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-client-reply: %s\n", what);
    std::abort();
  }
}

void CheckInfo(const TTransactionInfo& info, const uint8_t* reply, size_t length) {
  Check(info.TransactionId == 77, "transaction id changed");
  Check(info.Status <= tsOk, "status out of range");
  if (info.Status == tsOk || info.Status == tsException) {
    Check(length >= 3 && reply[0] == 0xF7, "a reply from another address was accepted");
    Check(((reply[1] & 0x80) != 0) == (info.Status == tsException), "exception flag and status disagree");
  }
}

void CheckRecords(const TModbusFileRecordList* list, const TTransactionInfo& info) {
  Check(list != nullptr, "no record list");
  if (info.Status != tsOk) Check(list->Count() == 0, "records decoded from a failed reply");
  for (int32_t i = 0; i < list->Count(); ++i) {
    const int32_t length = list->Record(i)->GetLength();
    Check(length >= 0 && length <= kMaxRecordRegisters, "record length out of range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Bytes& requestBytes = Requests()[data[0] % Requests().size()];
  const bool appendCrc = (data[1] & 1) != 0;
  Bytes body(data + 2, data + size);
  if (appendCrc) {
    if (body.size() > kMaxReplyLength - 2) body.resize(kMaxReplyLength - 2);
    body = WithCrc16(body);
  } else if (body.size() > kMaxReplyLength) {
    body.resize(kMaxReplyLength);
  }
  auto reply = std::make_unique<uint8_t[]>(body.size());
  if (!body.empty()) std::memcpy(reply.get(), body.data(), body.size());
  auto request = std::make_unique<uint8_t[]>(requestBytes.size());
  std::memcpy(request.get(), requestBytes.data(), requestBytes.size());

  TModbusClient client(nullptr);
  client.SetServerAddress(0xF7);
  const uint8_t* replyBytes = reply.get();
  const size_t replyLength = body.size();
  int events = 0;
  client.OnTranslateExceptionCode = [&](TComponent*, uint8_t code, const std::string& text) {
    Check(replyLength >= 3 && code == replyBytes[2], "translated code is not the reply's");
    Check(text == TCustomModbusClient::ExceptionCodeToStr(code), "wrong exception text");
  };
  client.OnHoldingRegistersRead = [&](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t,
                                      const TRegValues&) {
    CheckInfo(info, replyBytes, replyLength);
    ++events;
  };
  client.OnMultipleRegistersWrite = [&](TComponent*, const TTransactionInfo& info, uint16_t start, uint16_t count,
                                        const TRegValues& values) {
    CheckInfo(info, replyBytes, replyLength);
    Check(start == 0x20 && count == 2 && values[0] == 0x0001 && values[1] == 0xFFFE,
          "written values not those of the request");
    ++events;
  };
  client.OnFileRecordRead = [&](TComponent*, const TTransactionInfo& info, TModbusFileRecordList* list) {
    CheckInfo(info, replyBytes, replyLength);
    CheckRecords(list, info);
    ++events;
  };
  client.OnFileRecordWrite = [&](TComponent*, const TTransactionInfo& info, TModbusFileRecordList* list) {
    CheckInfo(info, replyBytes, replyLength);
    CheckRecords(list, info);
    ++events;
  };
  client.OnReadDeviceIdentification = [&](TComponent*, const TTransactionInfo& info, const TDeviceIdObjectList& objects,
                                          TObjectResponseInfo&) {
    CheckInfo(info, replyBytes, replyLength);
    if (info.Status != tsOk) Check(objects.empty(), "objects decoded from a failed reply");
    for (const TDeviceIdObject* o : objects) Check(o->Value[o->Length] == '\0', "object value not terminated");
    ++events;
  };

  TModbusTransaction t{};
  t.Request = request.get();
  t.RequestLength = static_cast<uint8_t>(requestBytes.size());
  t.Reply = body.empty() ? nullptr : reply.get();
  t.ReplyLength = static_cast<uint16_t>(body.size());
  t.Client = &client;
  t.Info.TransactionId = 77;
  CheckFrame(t);
  client.DoneTransaction(t);

  const uint8_t function = requestBytes[1];
  const bool raises = function == 3 || function == 16 || function == 20 || function == 21 || function == 43;
  Check(events == (raises ? 1 : 0), "the request's event was not raised exactly once");
  return 0;
}
