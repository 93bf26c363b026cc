#pragma once
// A device that keeps Modbus files as registers and answers file-record
// requests. A per-request fault stands in for what a real line or device can do.

#include <map>
#include <mutex>

#include "Heldlink.h"

namespace client_test {

enum class Fault {
  None,
  Exception,   // the device refuses (exception code 4)
  Silence,     // nothing comes back
  BadCrc,      // the reply is damaged on the line
  EmptyEcho,   // the device acknowledges with nothing the client can decode
  OtherCount,  // the echo reports one register more than was written
  ShortRead,   // a read answers one register less than asked
};

struct SeenChunk {
  uint8_t function = 0;
  uint16_t file = 0, record = 0, length = 0;
  Bytes data;  // the data bytes as on the wire (function 21)
};

// The device side of file records: answers one request as the device would,
// or as the fault for that request says. Shared by a held link's driver and a
// scripted peer (which calls it on its own thread, hence the lock).
class FileStore {
 public:
  void SetFault(int requestIndex, Fault fault) {
    std::lock_guard lock(FMutex);
    FFaults[requestIndex] = fault;
  }
  void SetRegister(uint16_t file, uint16_t record, uint16_t value) {
    std::lock_guard lock(FMutex);
    FRegisters[Key(file, record)] = value;
  }
  std::vector<SeenChunk> Seen() const {
    std::lock_guard lock(FMutex);
    return FSeen;
  }
  void ClearSeen() {
    std::lock_guard lock(FMutex);
    FSeen.clear();
  }

  Bytes Answer(const Bytes& request) {
    std::lock_guard lock(FMutex);
    const int index = static_cast<int>(FSeen.size());
    const auto fault = FFaults.find(index);
    return AnswerLocked(request, fault == FFaults.end() ? Fault::None : fault->second);
  }

 private:
  static uint32_t Key(uint16_t file, uint16_t record) { return static_cast<uint32_t>(file) << 16 | record; }
  static uint16_t Be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

  Bytes AnswerLocked(const Bytes& request, Fault fault) {
    if (request.size() < 12) return {};  // not a single-record file request
    // One record per request: that is how the transfer engine asks.
    SeenChunk chunk{request[1], Be16(request, 4), Be16(request, 6), Be16(request, 8), {}};
    if (request[1] == 21) chunk.data.assign(request.begin() + 10, request.end() - 2);
    FSeen.push_back(chunk);
    switch (fault) {
      case Fault::Exception: return WithCrc16({request[0], static_cast<uint8_t>(request[1] | 0x80), 0x04});
      case Fault::Silence: return {};
      case Fault::BadCrc: {
        Bytes b = WithCrc16({request[0], request[1], 0x00});
        b.back() ^= 0xFF;
        return b;
      }
      case Fault::EmptyEcho: return WithCrc16({request[0], request[1], 0x00});
      default: break;
    }
    if (request[1] == 21) {
      for (uint16_t k = 0; k < chunk.length && 2u * k + 1 < chunk.data.size(); ++k)
        FRegisters[Key(chunk.file, static_cast<uint16_t>(chunk.record + k))] = Be16(chunk.data, 2u * k);
      Bytes echo(request.begin(), request.end() - 2);
      if (fault == Fault::OtherCount) {
        echo[9] = static_cast<uint8_t>(echo[9] + 1);
        echo.push_back(0);
        echo.push_back(0);
      }
      return WithCrc16(echo);
    }
    uint16_t count = chunk.length;
    if (fault == Fault::ShortRead && count > 0) --count;
    Bytes reply{request[0], 20, static_cast<uint8_t>(2 * count + 2), static_cast<uint8_t>(2 * count + 1), 6};
    for (uint16_t k = 0; k < count; ++k) {
      const uint16_t v = FRegisters[Key(chunk.file, static_cast<uint16_t>(chunk.record + k))];
      reply.push_back(static_cast<uint8_t>(v >> 8));
      reply.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return WithCrc16(reply);
  }

  mutable std::mutex FMutex;
  std::map<uint32_t, uint16_t> FRegisters;  // (file << 16 | record) -> value
  std::map<int, Fault> FFaults;             // by 0-based request number
  std::vector<SeenChunk> FSeen;
};

// Answers the requests a held link's queue holds, one by one, until the
// queue is empty (a completion may queue the next chunk).
class FileDevice {
 public:
  FileDevice(HeldLink& held, TCustomModbusClient& client) : FHeld(held), FClient(client) {}

  FileStore store;

  // Returns how many requests were answered.
  int Run() {
    int answered = 0;
    TModbusTransaction taken;
    Bytes request;
    while (FHeld.TakeRequest(taken, request)) {
      auto done = HeldLink::Complete(taken, request, store.Answer(request));
      FClient.DoneTransaction(done->t);
      ++answered;
    }
    return answered;
  }

 private:
  HeldLink& FHeld;
  TCustomModbusClient& FClient;
};

// What a done event reported; the buffer is copied and released at once.
struct DoneRecord {
  TTransactionInfo info{};
  int32_t transactionId = 0, size = 0, fileNo = 0, regIndex = 0;
  Bytes buffer;
};

inline TFileDoneEvent RecordDone(std::vector<DoneRecord>& into) {
  return [&into](TComponent*, const TTransactionInfo& info, int32_t id, uint8_t* buffer, int32_t size, int32_t fileNo,
                 int32_t regIndex) {
    DoneRecord r{info, id, size, fileNo, regIndex, Bytes(buffer, buffer + size)};
    ReleaseFileBuffer(buffer);  // the handler owns the buffer
    into.push_back(r);
  };
}

}  // namespace client_test
