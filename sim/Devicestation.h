#pragma once
// Several simulated devices at once, as on a production fixture: each on its
// own pseudo-terminal and thread, each with its own memories and serial
// number, and boards that are swapped for the next one.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Devicesimulator.h"

struct TDeviceSetup {
  TDeviceConfig Config;
  TDeviceFaults Faults;
};

class TDeviceStation {
 public:
  // Device i serves the first board of setups[i]; its later boards step their
  // serial number by the number of devices, so no two boards of the station
  // share one.
  explicit TDeviceStation(std::vector<TDeviceSetup> setups);
  TDeviceStation(const TDeviceStation&) = delete;
  TDeviceStation& operator=(const TDeviceStation&) = delete;

  // Starts every device; false (with the reason) when one cannot have a terminal.
  bool Start(std::string* error);
  void Stop();

  size_t Count() const { return FDevices.size(); }
  TDeviceSimulator& Device(size_t index) { return *FDevices[index]; }

  // The board on device `index` is taken out and the next one put in.
  void Swap(size_t index, std::chrono::milliseconds silence);
  // The identification words the next board of device `index` will have.
  std::array<uint16_t, 16> NextBoard(size_t index) const;

 private:
  std::vector<TDeviceSetup> FSetups;
  std::vector<std::unique_ptr<TDeviceSimulator>> FDevices;
};
