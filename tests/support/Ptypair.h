#pragma once
// A pseudo-terminal pair for tests that play the device: the test owns the
// master side, the code under test opens the slave path like a serial port.

#include <atomic>
#include <string>

namespace quarnel_test {

class PtyPair {
 public:
  PtyPair();  // throws std::runtime_error when no pseudo-terminal can be had
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int MasterFd() const { return FMaster; }
  const std::string& SlavePath() const { return FSlavePath; }

  // Closes the master: the slave side sees a hang-up, as when an adapter is
  // unplugged. Safe to call twice and from the peer's thread.
  void CloseMaster();

 private:
  std::atomic<int> FMaster{-1};
  // Held open so that the master stays readable (a pty whose slave is closed
  // reports a hang-up to the master) and nothing is echoed before the code
  // under test puts the line in raw mode.
  int FSlaveKeepAlive = -1;
  std::string FSlavePath;
};

}  // namespace quarnel_test
