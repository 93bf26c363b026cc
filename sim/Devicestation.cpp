#include "Devicestation.h"

TDeviceStation::TDeviceStation(std::vector<TDeviceSetup> setups) : FSetups(std::move(setups)) {
  for (const TDeviceSetup& s : FSetups) {
    FDevices.push_back(std::make_unique<TDeviceSimulator>(s.Config, s.Faults));
    FDevices.back()->SetSerialStep(static_cast<uint16_t>(FSetups.size()));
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

std::array<uint16_t, 16> TDeviceStation::NextBoard(size_t index) const { return FDevices[index]->NextIdentification(); }

void TDeviceStation::Swap(size_t index, std::chrono::milliseconds silence) { FDevices[index]->SwapToNext(silence); }
