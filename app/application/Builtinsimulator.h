#pragma once
// The built-in device simulator for trying the tool without hardware: a
// simulated bootloader device served on a pseudo-terminal in this process,
// whose port is added to the adapter list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBuiltInSimulator {
 public:
  ~TBuiltInSimulator();
  TBuiltInSimulator(const TBuiltInSimulator&) = delete;
  TBuiltInSimulator& operator=(const TBuiltInSimulator&) = delete;

  // The pseudo-terminal's slave path, as listed among the adapters.
  const std::string& PortPath() const;

  // Snapshots of the simulated device's memories, for checking a run.
  std::vector<uint8_t> FlashMemory() const;
  std::vector<uint8_t> EepromMemory() const;

 private:
  struct Impl;
  friend std::unique_ptr<TBuiltInSimulator> StartBuiltInSimulator(bool lineTiming);
  TBuiltInSimulator();
  std::unique_ptr<Impl> d;
};

// Starts the simulated device and appends its port to the adapter list
// (after the machine's own adapters). Null when it could not be started.
// The port leaves the list again when the returned object is destroyed.
std::unique_ptr<TBuiltInSimulator> StartBuiltInSimulator(bool lineTiming = true);
