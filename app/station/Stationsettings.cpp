#include "Stationsettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Unitdatabase.h"

std::string CheckSettleSeconds(const std::string& text, double* seconds) {
  constexpr double kWeek = 7 * 24 * 3600.0;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod takes "nan" and "inf"; neither is a settling time.
  if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(v) || errno == ERANGE)
    return "'" + text + "' is not a number of seconds";
  if (v < 0) return "'" + text + "' is below 0 seconds";
  if (v > kWeek) return "'" + text + "' is more than a week (604800 seconds)";
  *seconds = v;
  return {};
}

void ApplyStationChoices(const TStationBoardChoices& choices, TStationSettings* settings) {
  settings->HexFile = choices.FirmwarePath;
  settings->Reader = choices.Reader;
  settings->Firmware = DescribeFirmwareFile(choices.FirmwarePath);
  if (choices.Release) {
    settings->Firmware.Path = choices.PackagePath;
    settings->Firmware.Package = *choices.Release;
  }
  settings->Loop = choices.Loop;
  settings->SettleSeconds = choices.SettleSeconds;
  settings->EraseFirst = choices.EraseFirst;
  settings->VerifyAll = choices.VerifyAll;
  settings->AllowUnwritten = choices.AllowUnwritten;
  settings->SkipPassed = choices.SkipPassed;
  settings->Serial = choices.Serial;
  settings->TakeSerial = choices.TakeSerial;
  if (!choices.StationName.isEmpty()) settings->StationName = choices.StationName;
  if (settings->StationName.isEmpty()) settings->StationName = DefaultStationName();
}
