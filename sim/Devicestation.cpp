#include "Devicestation.h"

TDeviceStation::TDeviceStation(std::vector<TDeviceSetup> setups) : FSetups(std::move(setups)) {
  for (const TDeviceSetup& s : FSetups) {
    FDevices.push_back(std::make_unique<TDeviceSimulator>(s.Config, s.Faults));
    FSerials.push_back(s.Config.Identification[kSerialNoWord]);
  }
}

bool TDeviceStation::Start(std::string* error) {
  for (auto& d : FDevices)
    if (!d->Start(error)) {
      Stop();
      return false;
    }
  return true;
}

void TDeviceStation::Stop() {
  for (auto& d : FDevices) d->Stop();
}

std::array<uint16_t, 16> TDeviceStation::NextBoard(size_t index) const {
  std::array<uint16_t, 16> next = FSetups[index].Config.Identification;
  next[kSerialNoWord] = static_cast<uint16_t>(FSerials[index] + FDevices.size());
  return next;
}

void TDeviceStation::Swap(size_t index, std::chrono::milliseconds silence) {
  const std::array<uint16_t, 16> next = NextBoard(index);
  FSerials[index] = next[kSerialNoWord];
  FDevices[index]->Swap(next, silence);
}
