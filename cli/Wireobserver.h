#pragma once
// Watches every transaction a link completes, as one more registered sink:
// counts attempts and bytes on the wire, picks the device's identification
// words and the page commands out of the frames, and writes the --trace
// lines. It never answers or changes a transaction.

#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Modbustransaction.h"
#include "Transactionsink.h"

class TModbusConnection;

struct WireFigures {
  uint64_t BytesSent = 0;      // every attempt of every request
  uint64_t BytesReceived = 0;  // the final reply of each transaction
  uint32_t Transactions = 0;
  uint32_t Attempts = 0;
  uint32_t Retries = 0;     // attempts beyond the first
  uint32_t Unanswered = 0;  // transactions that ended without a usable reply
  // Page commands the device acknowledged, per step: flash write, EEPROM
  // write, flash verify, EEPROM verify.
  std::array<uint32_t, 4> Pages{};
  bool HaveIdentification = false;
  std::array<uint16_t, 16> Identification{};  // the identification block
  int BootloaderVersion = -1;                 // the bootloader version register, -1 until read
};

// The wall-clock time as trace lines show it ("hh:mm:ss.zzz").
std::string TraceTimeOfDay();

class WireObserver {
 public:
  using Clock = std::function<std::string()>;  // timestamp text for trace lines
  // `trace` null: no trace lines.
  WireObserver(std::FILE* trace, Clock clock);
  ~WireObserver();
  WireObserver(const WireObserver&) = delete;
  WireObserver& operator=(const WireObserver&) = delete;

  // Registers with the link; `name` marks its trace lines. Detach before the
  // link goes away (the destructor detaches from links still attached).
  void Attach(TModbusConnection* link, const std::string& name);
  void DetachAll();
  // A run that ended before its links were idle leaves their last
  // completions undelivered: they are observed here (counted, traced) and
  // released, and no client sees them. The event loop must not run again
  // for these links.
  void ObserveUndelivered();

  // The decoding itself, apart from any link: `linkName` as given to Attach.
  void Observe(const TModbusTransaction& transaction, const std::string& linkName);

  const WireFigures& Figures() const { return FFigures; }

 private:
  // One registered sink per link, so that each transaction is known by the
  // link that completed it.
  class Tap : public TModbusTransactionSink {
   public:
    Tap(WireObserver* owner, TModbusConnection* link, std::string name)
        : Owner(owner), Link(link), Name(std::move(name)) {}
    void DoneTransaction(TModbusTransaction transaction) override { Owner->Observe(transaction, Name); }
    WireObserver* Owner;
    TModbusConnection* Link;
    std::string Name;
  };
  std::FILE* FTrace;
  Clock FClock;
  std::vector<std::unique_ptr<Tap>> FLinks;
  WireFigures FFigures;
};

// A valid RTU reply to `request`: CRC right, and an answer to it by the link's
// rule (Replymatch.h), not an exception.
bool IsNormalReply(const uint8_t* request, int requestLength, const uint8_t* reply, int replyLength);
std::string HexBytes(const uint8_t* data, int length);
