// The link worker's reply assembly on arbitrary bursts from the line, up to
// and beyond the 256 bytes its receive buffer holds. The adapter here is a
// script: FT_Read hands out the input's chunks, never more than it is asked
// for (as a real adapter does), the rest of a chunk staying for the next read;
// an empty chunk is the silence that ends a read.
//
// Input: byte 0 picks the request the burst answers; byte 1 says whether the
// worker ends a read as soon as the reply is whole (bit 0), whether a second
// look follows the first read (bit 1), and whether the adapter fails once the
// script is spent (bit 2) instead of staying silent; the rest is chunks, each
// a length byte and that many bytes.
//
// What must hold: the assembled reply is never longer than the buffer and is
// exactly the bytes the line delivered, in order; the frame check agrees with
// the reply's CRC; the reply-length rule never asks a reader for more room
// than is left (a reader driven by it writes into storage of exactly 256
// bytes, so the sanitizer reports any overrun).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Ftd2xx.h"
#include "Modbusconnection.h"
#include "Modbuscrc.h"
#include "Modbusprotocol.h"
#include "Modbusthreadread.h"
#include "Modbustransaction.h"
#include "Replylength.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WriteFileRequest(int registers) {
  Bytes b{0xF7, 0x15, static_cast<uint8_t>(7 + 2 * registers), 0x06, 0x00, 0x01, 0x00,
          0x00, 0x00, static_cast<uint8_t>(registers)};
  for (int k = 0; k < 2 * registers; ++k) b.push_back(static_cast<uint8_t>(k));
  return WithCrc16(b);
}

const std::vector<Bytes>& Requests() {
  static const std::vector<Bytes> requests{
      WithCrc16({0xF7, 0x03, 0x10, 0x10, 0x00, 0x02}),
      WithCrc16({0xF7, 0x03, 0x00, 0x00, 0x00, Modbus::kMaxReadRegisters}),      // the most registers a reply can carry
      WithCrc16({0xF7, 0x03, 0x00, 0x00, 0x00, Modbus::kMaxReadRegisters + 1}),  // more than a reply can carry
      WithCrc16({0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01}),
      WithCrc16({0xF7, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFE}),
      WithCrc16({0xF7, 0x14, 0x07, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x79}),
      WriteFileRequest(121),
      WithCrc16({0xF7, 0x2B, 0x0E, 0x01, 0x00}),
      WithCrc16({0xF7, 0x41, 0x00}),  // a function the length rule does not know
  };
  return requests;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-link-burst: %s\n", what);
    std::abort();
  }
}

// The line as the script gives it.
struct Line {
  std::vector<Bytes> chunks;
  size_t next = 0;    // the chunk the next read takes from
  size_t offset = 0;  // bytes of it already handed out
  bool failWhenSpent = false;
  Bytes delivered;  // every byte handed out, in order
};

Line* gLine = nullptr;

}  // namespace

// The scripted adapter: only reads carry anything.
FT_STATUS FT_CreateDeviceInfoList(uint32_t* count) {
  if (count) *count = 1;
  return FT_OK;
}
FT_STATUS FT_Open(int32_t, FT_HANDLE* handle) {
  static int token;
  *handle = &token;
  return FT_OK;
}
FT_STATUS FT_Close(FT_HANDLE) { return FT_OK; }
FT_STATUS FT_SetLatencyTimer(FT_HANDLE, uint8_t) { return FT_OK; }
FT_STATUS FT_SetBaudRate(FT_HANDLE, uint32_t) { return FT_OK; }
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, uint8_t, uint8_t, uint8_t) { return FT_OK; }
FT_STATUS FT_SetUSBParameters(FT_HANDLE, uint32_t, uint32_t) { return FT_OK; }
FT_STATUS FT_SetTimeouts(FT_HANDLE, uint32_t, uint32_t) { return FT_OK; }
FT_STATUS FT_Purge(FT_HANDLE, uint32_t) { return FT_OK; }
FT_STATUS FT_Write(FT_HANDLE, const void*, uint32_t bytesToWrite, uint32_t* bytesWritten) {
  *bytesWritten = bytesToWrite;
  return FT_OK;
}
FT_STATUS FT_GetPortInfo(int32_t, FT_PortInfo*) { return FT_DEVICE_NOT_FOUND; }
const char* FT_StatusText(FT_STATUS) { return "scripted"; }
void FT_SetExtraPorts(const std::vector<std::string>&) {}

FT_STATUS FT_Read(FT_HANDLE, void* buffer, uint32_t bytesToRead, uint32_t* bytesReturned) {
  Line& line = *gLine;
  *bytesReturned = 0;
  if (line.next >= line.chunks.size()) return line.failWhenSpent ? FT_IO_ERROR : FT_OK;
  const Bytes& chunk = line.chunks[line.next];
  const size_t n = std::min<size_t>(bytesToRead, chunk.size() - line.offset);
  // The buffer is the caller's: writing the whole of what it asked for shows
  // an overrun of a buffer smaller than the request.
  if (n > 0) std::memcpy(buffer, chunk.data() + line.offset, n);
  line.delivered.insert(line.delivered.end(), chunk.begin() + static_cast<long>(line.offset),
                        chunk.begin() + static_cast<long>(line.offset + n));
  line.offset += n;
  if (line.offset >= chunk.size()) {
    ++line.next;
    line.offset = 0;
  }
  *bytesReturned = static_cast<uint32_t>(n);
  return FT_OK;
}

namespace {

// A reader that asks for exactly what the length rule says, into a buffer of
// exactly the longest frame.
void ReadByTheLengthRule(const Bytes& request, const Bytes& stream) {
  auto buffer = std::make_unique<uint8_t[]>(kMaxReplyLength);
  size_t received = 0;
  size_t taken = 0;
  while (taken < stream.size()) {
    const size_t wanted = ReplyBytesWanted(request.data(), request.size(), buffer.get(), received);
    Check(wanted <= kMaxReplyLength - received, "the length rule asks for more room than is left");
    if (wanted == 0) {
      Check(received == kMaxReplyLength, "the length rule asks for nothing before the buffer is full");
      break;
    }
    const size_t n = std::min(wanted, stream.size() - taken);
    std::memcpy(buffer.get() + received, stream.data() + taken, n);
    received += n;
    taken += n;
    const size_t expected = ExpectedReplyLength(request.data(), request.size(), buffer.get(), received);
    Check(expected <= kMaxReplyLength, "an implied length longer than a frame");
    if (IsReplyComplete(request.data(), request.size(), buffer.get(), received)) {
      Check(received == expected, "a complete reply of another length than implied");
      TModbusTransaction t;
      t.Reply = buffer.get();
      t.ReplyLength = static_cast<uint16_t>(received);
      CheckFrame(t);
      Check(t.Info.Status == tsOk, "a complete reply that fails the frame check");
      break;
    }
  }
}

void CheckAssembly(const TModbusTransaction& t, const Line& line, size_t start) {
  Check(t.ReplyLength <= kMaxReplyLength, "a reply longer than the receive buffer");
  Check(t.ReplyLength >= start, "the second look lost the first look's bytes");
  const size_t added = t.ReplyLength - start;
  Check(added <= line.delivered.size(), "reply bytes the line never delivered");
  // What the worker kept is what came first; a chunk it had no room for is
  // dropped whole, never in part.
  Check(std::equal(t.Reply + start, t.Reply + t.ReplyLength, line.delivered.begin()),
        "the reply is not the bytes the line delivered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Bytes& request = Requests()[data[0] % Requests().size()];
  const bool fast = data[1] & 1;
  const bool secondLook = data[1] & 2;

  Line line;
  line.failWhenSpent = data[1] & 4;
  for (size_t pos = 2; pos < size;) {
    const size_t length = std::min<size_t>(data[pos], size - pos - 1);
    line.chunks.emplace_back(data + pos + 1, data + pos + 1 + length);
    pos += 1 + length;
  }
  Bytes stream;
  for (const Bytes& chunk : line.chunks) stream.insert(stream.end(), chunk.begin(), chunk.end());
  gLine = &line;

  TModbusConnection connection(nullptr);
  connection.SetFastReplyEnd(fast);
  auto worker = std::make_unique<TModbusThreadRead>(connection);  // never resumed: no thread

  Bytes requestCopy = request;
  TModbusTransaction t;
  t.Request = requestCopy.data();
  t.RequestLength = static_cast<uint8_t>(requestCopy.size());
  t.Info.TransactionId = 5;

  int32_t rc = worker->ReceiveReply(0, t);
  Check(rc == 0 || rc == -4, "an unknown result of a read");
  if (rc == 0) {
    CheckAssembly(t, line, 0);
    CheckFrame(t);
    if (t.ReplyLength < 3) Check(t.Info.Status == tsNoReply, "a reply under 3 bytes is not silence");
    // The fast end stops at a whole reply. Bytes that only form a good frame
    // further on (the implied length held no good frame) are read on to the
    // silence, as without it, and judged by their CRC alone.
    const size_t implied = ExpectedReplyLength(t.Request, t.RequestLength, t.Reply, t.ReplyLength);
    if (fast && implied >= 3 && implied <= t.ReplyLength &&
        IsReplyComplete(t.Request, t.RequestLength, t.Reply, implied))
      Check(t.ReplyLength == implied, "a fast end read past a whole reply");
    if (secondLook) {
      const size_t first = t.ReplyLength;
      const Bytes firstBytes(t.Reply, t.Reply + first);
      line.delivered.clear();
      rc = worker->ReceiveReply(static_cast<int>(first), t);
      Check(rc == 0 || rc == -4, "an unknown result of the second look");
      if (rc == 0) {
        CheckAssembly(t, line, first);
        Check(std::equal(firstBytes.begin(), firstBytes.end(), t.Reply), "the second look changed the first bytes");
        CheckFrame(t);
      }
    }
    TModbusConnection::CheckReplyFrame(&t);
  }
  ReadByTheLengthRule(request, stream);
  worker.reset();
  gLine = nullptr;
  return 0;
}
