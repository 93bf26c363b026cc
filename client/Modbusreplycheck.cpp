// Reply check and dispatch of completed transactions to the events.
#include "Modbusclient.h"
#include "Modbusprotocol.h"
#include "Replymatch.h"

namespace {

using namespace Modbus;

// Frame offsets and lengths as the decoders see them: the data of a frame ends
// where its two CRC bytes begin.
unsigned DataEnd(unsigned length) { return length >= 2 ? length - 2 : 0; }

// Copies the handler before calling it so that a handler which rebinds its
// own event does not destroy the function that is running.
template <typename Event, typename... Args>
void Raise(const Event& event, Args&&... args) {
  if (!event) return;
  Event handler = event;
  handler(std::forward<Args>(args)...);
}

}  // namespace

void TCustomModbusClient::DecodeReply(TModbusTransaction t) {
  if (t.Info.Status == tsOk) {
    if (t.Reply == nullptr || t.ReplyLength < 3) {
      // The link never passes such a frame as good; nothing to look at.
      t.Info.Status = tsNoReply;
    } else if (t.Reply[0] != FServerAddress) {
      // Not the server this client talks to now (its address changed while
      // the request was out).
      t.Info.Status = tsBadFrame;
    } else if (t.Request != nullptr &&
               !AnswersRequest(MatchReply(t.Request, t.RequestLength, t.Reply, t.ReplyLength))) {
      // The answer to another request. The link has tried again on such a
      // frame already; one handed in by another road is judged the same.
      t.Info.Status = tsBadFrame;
    } else if ((t.Reply[1] & kExceptionBit) != 0) {
      t.Info.Status = tsException;
      t.Info.ExceptionCode = t.Reply[2];
      Raise(OnTranslateExceptionCode, this, t.Reply[2], ExceptionCodeToStr(t.Reply[2]));
    }
  }

  if (t.Request == nullptr || t.RequestLength < 2) return;
  // The request's function code decides, not the reply's: an exception reply
  // still reaches the event of the function that was asked for.
  switch (t.Request[1]) {
    case fcReadHoldingRegisters:
      if (OnHoldingRegistersRead) DecodeHoldingRegisters(t);
      break;
    case fcWriteMultipleRegisters:
      if (OnMultipleRegistersWrite) DecodeMultipleRegistersWrite(t);
      break;
    case fcReadFileRecord:
      if (OnFileRecordRead) DecodeFileRecordRead(t);
      break;
    case fcWriteFileRecord:
      if (OnFileRecordWrite) DecodeFileRecordWrite(t);
      break;
    case fcEncapsulatedInterface:
      if (OnReadDeviceIdentification) DecodeDeviceIdentification(t);
      break;
    default: break;  // a single register write and anything else raise no event
  }
}

void TCustomModbusClient::DecodeHoldingRegisters(const TModbusTransaction& t) {
  uint16_t startReg = 0, regCount = 0;
  if (t.RequestLength >= 6) {
    startReg = GetBe16(t.Request + 2);
    regCount = GetBe16(t.Request + 4);
  }
  TRegValues values{};
  if (t.Info.Status == tsOk) {
    // The byte count is 8 bits wide; a short reply yields only what came.
    unsigned count = (2u * regCount) & 0xFF;
    const unsigned end = DataEnd(t.ReplyLength);
    const unsigned available = end > 3 ? end - 3 : 0;
    if (count > available) count = available;
    ByteTab2WordTab(values.data(), t.Reply + 3, static_cast<uint8_t>(count));
  }
  Raise(OnHoldingRegistersRead, this, t.Info, startReg, regCount, values);
}

void TCustomModbusClient::DecodeMultipleRegistersWrite(const TModbusTransaction& t) {
  uint16_t startReg = 0, regCount = 0;
  TRegValues values{};
  if (t.RequestLength >= 6) {
    startReg = GetBe16(t.Request + 2);
    regCount = GetBe16(t.Request + 4);
    // The handler gets the values that were written, whatever the outcome.
    unsigned count = (2u * regCount) & 0xFF;
    const unsigned end = DataEnd(t.RequestLength);
    const unsigned available = end > 7 ? end - 7 : 0;
    if (count > available) count = available;
    ByteTab2WordTab(values.data(), t.Request + 7, static_cast<uint8_t>(count));
  }
  Raise(OnMultipleRegistersWrite, this, t.Info, startReg, regCount, values);
}

void TCustomModbusClient::DecodeFileRecordRead(const TModbusTransaction& t) {
  TModbusFileRecordList list;
  if (t.Info.Status == tsOk) {
    const unsigned replyEnd = DataEnd(t.ReplyLength);
    const unsigned requestEnd = DataEnd(t.RequestLength);
    // The reply carries neither file nor record number: the k-th
    // sub-response answers the k-th sub-request.
    unsigned p = 3;  // length byte of the first sub-response
    unsigned q = 4;  // file number of the first sub-request
    while (p + 2 < t.ReplyLength && q + 4 <= requestEnd) {
      const unsigned length = t.Reply[p];  // reference type byte plus data bytes
      unsigned registers = length >= 1 ? (length - 1) / 2 : 0;
      const unsigned first = p + 2;
      const unsigned available = replyEnd > first ? replyEnd - first : 0;
      if (2 * registers > available) registers = available / 2;
      uint16_t words[kMaxRecordRegisters] = {};
      ByteTab2WordTab(words, t.Reply + first, static_cast<uint8_t>(2 * registers));
      list.Add(GetBe16(t.Request + q), GetBe16(t.Request + q + 2), words, static_cast<int32_t>(registers));
      q += 7;
      p += length + 1;
    }
  }
  Raise(OnFileRecordRead, this, t.Info, &list);
}

void TCustomModbusClient::DecodeFileRecordWrite(const TModbusTransaction& t) {
  TModbusFileRecordList list;
  if (t.Info.Status == tsOk) {
    const unsigned end = DataEnd(t.ReplyLength);
    unsigned p = 2;  // the byte count, whose value is not examined
    bool first = true;
    while (p + 2 < t.ReplyLength) {
      // Past the byte count and the reference type, later past the reference type only.
      p += first ? 2 : 1;
      first = false;
      if (p + 6 > end) break;  // the sub-request header is cut short
      const uint16_t fileNo = GetBe16(t.Reply + p);
      const uint16_t recordNo = GetBe16(t.Reply + p + 2);
      const unsigned registers = GetBe16(t.Reply + p + 4);
      p += 6;
      // Only a sub-request whose data lies wholly before the CRC is taken.
      if (p + 2 * registers <= end) {
        uint16_t words[kMaxRecordRegisters] = {};
        ByteTab2WordTab(words, t.Reply + p, static_cast<uint8_t>(2 * registers));
        list.Add(fileNo, recordNo, words, static_cast<int32_t>(registers));
      }
      p += 2 * registers;
    }
  }
  Raise(OnFileRecordWrite, this, t.Info, &list);
}

void TCustomModbusClient::DecodeDeviceIdentification(const TModbusTransaction& t) {
  TDeviceIdObjectList objects;
  // The objects live for the one event only, whatever happens while it runs.
  struct Release {
    TDeviceIdObjectList& list;
    ~Release() {
      for (TDeviceIdObject* o : list) {
        delete[] o->Value;
        delete o;
      }
    }
  } release{objects};
  TObjectResponseInfo response{};
  if (t.Info.Status == tsOk) {
    const unsigned end = DataEnd(t.ReplyLength);
    uint8_t header[6] = {};
    for (unsigned i = 0; i < 6 && 2 + i < end; ++i) header[i] = t.Reply[2 + i];
    response = {header[0], header[1], header[2], header[3], header[4], header[5]};
    unsigned p = 8;
    for (unsigned k = 0; k < response.NumberOfObjects; ++k) {
      if (p + 2 > end) break;
      const uint8_t id = t.Reply[p];
      const uint8_t length = t.Reply[p + 1];
      // An object whose value would run into the CRC or past the reply is not taken.
      if (p + 2 + length > end) break;
      auto* object = new TDeviceIdObject{id, length, new char[length + 1u]};
      for (unsigned i = 0; i < length; ++i) object->Value[i] = static_cast<char>(t.Reply[p + 2 + i]);
      object->Value[length] = '\0';
      objects.push_back(object);
      p += 2u + length;
    }
  }
  Raise(OnReadDeviceIdentification, this, t.Info, objects, response);
}
