#include "Builtinsimulator.h"

#include <vector>

#include "Devicesimulator.h"
#include "Ftd2xx.h"

struct TBuiltInSimulator::Impl {
  explicit Impl(const TDeviceConfig& config) : Device(config) {}
  TDeviceSimulator Device;
};

TBuiltInSimulator::TBuiltInSimulator() = default;

TBuiltInSimulator::~TBuiltInSimulator() {
  if (!d) return;
  FT_SetExtraPorts({});
  d->Device.Stop();
}

const std::string& TBuiltInSimulator::PortPath() const { return d->Device.SlavePath(); }

std::vector<uint8_t> TBuiltInSimulator::FlashMemory() const { return d->Device.Flash(); }
std::vector<uint8_t> TBuiltInSimulator::EepromMemory() const { return d->Device.Eeprom(); }

std::unique_ptr<TBuiltInSimulator> StartBuiltInSimulator(bool lineTiming) {
  TDeviceConfig config = DefaultDeviceConfig();
  config.LineTiming = lineTiming;
  std::unique_ptr<TBuiltInSimulator> simulator(new TBuiltInSimulator());
  simulator->d = std::make_unique<TBuiltInSimulator::Impl>(config);
  if (!simulator->d->Device.Start()) return nullptr;
  FT_SetExtraPorts({simulator->d->Device.SlavePath()});
  return simulator;
}
