#include "Exitstatus.h"

std::optional<ExitStatus> StatusOfMainMessage(const QString& text) {
  if (text.startsWith(QStringLiteral("Exception code : "))) return ExitStatus::DeviceException;
  if (text == QStringLiteral("Device not respond") || text == QStringLiteral("Data transfer error"))
    return ExitStatus::NoAnswer;
  if (text.trimmed() == QStringLiteral("No file selected.") ||
      text.startsWith(QStringLiteral("Unknown file format : error ")))
    return ExitStatus::Usage;
  if (text == QStringLiteral("Write failed. Please try again.")) return ExitStatus::StepFailed;
  // Every refusal of the device or its bootloader is a warning that comes
  // before the first page goes out.
  static const char* const refusals[] = {
      "Unknown Device",
      "Unsupported Device",
      "The bootloader in the device is unsupported.",
      "Unknown error.",
      "Out of date",
      "Current application in the device is not a bootloader.",
      "The current quarnel version not supported this device",
  };
  for (const char* r : refusals)
    if (text.startsWith(QLatin1String(r))) return ExitStatus::Refused;
  return std::nullopt;
}

ExitStatus StatusOfResults(const std::array<QString, 4>& results) {
  bool written = false;
  for (size_t i = 0; i < results.size(); ++i) {
    const QString& r = results[i];
    if (r == QStringLiteral("OK")) {
      if (i < 2) written = true;
    } else if (r != QStringLiteral("SKIP")) {
      return ExitStatus::StepFailed;  // "FALSE", or a step that never ran ("---")
    }
  }
  return written ? ExitStatus::Ok : ExitStatus::StepFailed;
}

const char* ExitStatusTable() {
  return "Exit status:\n"
         "  0  every step that had data passed and at least one section was written\n"
         "  1  a step failed (\"FALSE\"), or the file had nothing for the device (all \"SKIP\")\n"
         "  2  usage error, or the HEX file cannot be used (missing, bad record)\n"
         "  3  no matching device found, or the device or its bootloader was refused\n"
         "     before anything was written\n"
         "  4  the device stopped answering or the line failed during the run\n"
         "     (\"Device not respond\", \"Data transfer error\", time limit reached)\n"
         "  5  the device answered a request with a Modbus exception (\"Exception code : ...\")\n";
}
