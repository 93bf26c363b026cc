#pragma once
// The device's end of a pseudo-terminal pair: the master side, on which the
// device reads requests and writes replies, and the slave path that the host
// opens as its serial port.

#include <atomic>
#include <string>

class TPseudoTerminal {
 public:
  TPseudoTerminal() = default;
  ~TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  // Opens a new pair. The device keeps the slave open itself, raw, so that
  // the terminal (and the settings a host applies) survives the host closing
  // and reopening its port, and nothing is echoed before a host sets it up.
  bool Open(std::string* error);
  // Closes both ends: the host's port hangs up, as when a cable is pulled.
  void Close();

  // A host marks the terminal exclusive while it holds it and clears the mark
  // when it closes; a host that is killed cannot. Because the device keeps the
  // slave open, the mark would outlive the host and keep every other user out
  // until the device restarts. Called regularly: clears a mark that no host's
  // lock on the terminal backs any more. True when it cleared one.
  bool ReleaseStaleExclusion();

  int MasterFd() const { return FMaster; }
  int SlaveFd() const { return FSlave; }
  const std::string& SlavePath() const { return FSlavePath; }

 private:
  // Atomic: the device's thread may close them while another thread asks.
  std::atomic<int> FMaster{-1};
  std::atomic<int> FSlave{-1};
  std::string FSlavePath;
};
