#pragma once
// What the link tests share: a sink that records what it is offered, frames
// to send, and a link on a pseudo-terminal with a scripted device behind it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Modbusconnection.h"
#include "Ptypair.h"
#include "Pumploop.h"
#include "Scopedports.h"
#include "Scriptedpeer.h"

namespace link_test {

using quarnel_test::Bytes;

struct Offered {
  int32_t id;
  TTransactionStatus status;
  uint16_t attempts;
  Bytes request;
  Bytes reply;
};

// Stands in for a client: records every completed transaction offered to it.
class RecordingSink final : public TModbusTransactionSink {
 public:
  explicit RecordingSink(std::string name = "sink", std::vector<std::string>* log = nullptr)
      : FName(std::move(name)), FLog(log) {}
  void DoneTransaction(TModbusTransaction t) override {
    seen.push_back({t.Info.TransactionId, t.Info.Status, t.Info.Attempts, Bytes(t.Request, t.Request + t.RequestLength),
                    Bytes(t.Reply, t.Reply + t.ReplyLength)});
    if (FLog) FLog->push_back(FName + ":" + std::to_string(t.Info.TransactionId));
  }
  std::vector<Offered> seen;

 private:
  std::string FName;
  std::vector<std::string>* FLog;
};

// Read `count` holding registers from `start` at server 247, with its CRC.
inline Bytes ReadRegisters(uint16_t start, uint16_t count) {
  return WithCrc16({0xF7, 0x03, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

inline Bytes RegisterReply(uint16_t value) {
  return WithCrc16({0xF7, 0x03, 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// Queues `frame` under `id`; the link copies the bytes, the local goes away.
inline int32_t Enqueue(TModbusConnection& link, const Bytes& frame, int32_t id) {
  Bytes local = frame;
  TModbusTransaction t;
  t.Request = local.data();
  t.RequestLength = static_cast<uint8_t>(local.size());
  t.Info.TransactionId = id;
  t.Info.ServerAddress = 247;
  return link.EnqueueTransaction(t);
}

// A loaded link on a pseudo-terminal (list entry 0) and a device script.
class LinkOnPty : public ::testing::Test {
 protected:
  // Requests are 8 bytes unless the test asks for frames cut by silence (no rule).
  void StartPeer(quarnel_test::ScriptedPeer::Script script,
                 quarnel_test::ScriptedPeer::LengthRule rule = quarnel_test::FixedLength(8)) {
    peer = std::make_unique<quarnel_test::ScriptedPeer>(pty, std::move(script), std::move(rule));
  }
  void MakeLink(bool open = true) {
    link = std::make_unique<TModbusConnection>(nullptr);
    link->Loaded();
    link->RegisterClient(&sink);
    if (open) link->Open();
  }
  bool WaitForCompletions(size_t n) {
    return quarnel_test::PumpUntil([&] { return sink.seen.size() >= n; });
  }
  void TearDown() override {
    link.reset();
    if (peer) peer->Stop();
  }

  quarnel_test::PtyPair pty;
  quarnel_test::ScopedPorts ports{{pty.SlavePath()}};
  std::unique_ptr<quarnel_test::ScriptedPeer> peer;
  RecordingSink sink;
  std::unique_ptr<TModbusConnection> link;
};

}  // namespace link_test
