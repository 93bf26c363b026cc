#pragma once
// A device stand-in on the master side of a pseudo-terminal. It runs on its
// own thread, cuts the incoming byte stream into request frames (by silence,
// or by a length rule the test gives) and answers each one as the script says.
// Every request is recorded with the time its last byte was seen.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Modbuscrc.h"

namespace quarnel_test {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Flips the last CRC byte so that the frame fails its check.
Bytes CorruptCrc(Bytes frame);

// One piece of an answer: wait `delay` after the previous piece (the first
// one: after the request was recognised), then write the bytes.
struct Burst {
  std::chrono::milliseconds delay{0};
  Bytes bytes;
};

struct PeerAction {
  std::vector<Burst> bursts;  // empty: stay silent
  bool hangUp = false;        // close the master after the bursts

  static PeerAction Silence() { return {}; }
  static PeerAction Reply(Bytes bytes, std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
    return PeerAction{{Burst{after, std::move(bytes)}}, false};
  }
  static PeerAction TwoBursts(Bytes first, std::chrono::milliseconds gap, Bytes second,
                              std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
    return PeerAction{{Burst{after, std::move(first)}, Burst{gap, std::move(second)}}, false};
  }
  static PeerAction HangUp() { return PeerAction{{}, true}; }
};

struct SeenRequest {
  Bytes bytes;
  Clock::time_point at;  // when the frame was recognised as complete
};

class PtyPair;

class ScriptedPeer {
 public:
  // Given the request and its 0-based number, what to do.
  using Script = std::function<PeerAction(const Bytes& request, int index)>;
  // Given the bytes so far, the full length of the frame once known, else 0.
  using LengthRule = std::function<size_t(const Bytes& soFar)>;

  ScriptedPeer(PtyPair& pty, Script script, LengthRule rule = {},
               std::chrono::milliseconds silence = std::chrono::milliseconds(4));
  ~ScriptedPeer();  // stops the thread
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  void Stop();
  std::vector<SeenRequest> Requests() const;
  // Waits (up to `timeout`) until at least `n` requests were seen.
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout) const;

 private:
  void Run();
  void Handle(const Bytes& request);

  PtyPair& FPty;
  Script FScript;
  LengthRule FRule;
  std::chrono::milliseconds FSilence;
  std::atomic<bool> FStop{false};
  int FWakePipe[2] = {-1, -1};
  mutable std::mutex FMutex;
  mutable std::condition_variable FSeen;
  std::vector<SeenRequest> FRequests;
  int FCount = 0;
  std::thread FThread;
};

// The frame length rule for fixed-size requests (read/write single register, ...).
ScriptedPeer::LengthRule FixedLength(size_t n);

}  // namespace quarnel_test
