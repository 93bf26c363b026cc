#include "Commandchecks.h"

#include <cstdio>
#include <cstdlib>

#include "Commonoptions.h"
#include "Exitstatus.h"
#include "Interruption.h"
#include "Porturl.h"
#include "Profilecheck.h"
#include "Quotedtext.h"

namespace {

// Options that shape a write, or read the firmware, stand before or after
// the command that takes them; with any other command they would be a
// silent no-op.
std::string RefusedCommonOption(const std::string& command, const CommandNeeds& needs, const CommandLine& line) {
  for (const CommonOptionUse& use : CommonOptionUses()) {
    if (!use.Refused || !line.Given(use.Name)) continue;
    const bool readsFirmware = use.Name == "--format" || use.Name == "--address";
    if (!CommandTakes(command, use.Name) || (!needs.FirmwareOptions && readsFirmware)) return AppliesOnlyText(use.Name);
  }
  return {};
}

std::string ReadFirmwareFormat(CommandLine& line) {
  std::string error;
  FirmwareFormat format;
  const auto given = [&](const char* option, const std::string& value) {
    return line.Given(option) ? std::optional<std::string>(value) : std::nullopt;
  };
  if (!ParseFirmwareFormat(given("--format", line.FormatName), given("--address", line.BinaryAddress), &format, &error))
    return error;
  line.Flash.Format = format;
  line.Inspect.Format = format;
  line.Station.Format = format;
  return {};
}

void Warn(CommandReport& report, const std::string& text) {
  std::fprintf(stderr, "warning: %s\n", text.c_str());
  report.AddWarning(QString::fromLocal8Bit(text));
}

// A profile named outright must be there and be text: with none, every
// device that answers would be accepted, which is not what a typo, a wrong
// permission or a file saved as UTF-16 should lead to.
std::string CheckProfile(const CommandNeeds& needs, const CommandLine& line, CommandReport& report) {
  const CommonOptions& common = line.Common;
  const TProfileFileCheck profile = CheckProfileFile(common.Config);
  const bool read = profile.State == TProfileFileCheck::fsRead;
  if (line.Given("--config") && !read)
    return "--config " + ShownPath(common.Config).toStdString() + ": " + profile.Reason;
  if (line.Given("--config") && !profile.NotText.empty())
    return "--config " + ShownPath(common.Config).toStdString() + ": not a text file (" + profile.NotText +
           "); save it as UTF-8 or ASCII";
  if (!read && !common.Quiet)
    Warn(report, "no " + common.Config + " here (" + profile.Reason +
                     "): the profile's defaults accept every device that answers (name one with --config)");
  // The window shows such a profile's problems once; the command line warns of each.
  for (const TProfileProblem& problem : profile.Problems)
    Warn(report, common.Config + ": " + DescribeProfileProblem(problem));
  // A station writes board after board unattended: only on a profile that
  // refuses what its author meant it to.
  const std::string anyDevice = ", or give --any-device to write every device that answers";
  if (needs.StationProfile && !line.Station.AnyDevice && !read)
    return "station: no device profile to check the boards against (" + common.Config + ": " + profile.Reason +
           "); name one with --config" + anyDevice;
  if (needs.StationProfile && !line.Station.AnyDevice && !profile.Problems.empty())
    return "station: the device profile " + common.Config + " has problems (warned of above); correct it" + anyDevice;
  // A profile that compares nothing (an empty file, one without values)
  // accepts a board of any kind: as good as none for a station.
  if (!needs.StationProfile || !ComparesNoWord(profile)) return {};
  Warn(report, common.Config + ": " + ComparesNoWordSentence().Words());
  if (!line.Station.AnyDevice)
    return "station: the device profile " + common.Config +
           " compares no identification word (warned of above); give in [Supported device] the words its boards "
           "carry" +
           anyDevice;
  return {};
}

// A port named as a URL that is none would only fail later as "not found".
std::string CheckPortNames(const CommonOptions& common) {
  if (!common.Ports.empty()) {
    const std::string bad = ftd2xx_posix::DescribeMalformedPortName(common.Ports);
    return bad.empty() ? bad : "--port " + bad;
  }
  const char* variable = std::getenv("QUARNEL_PORTS");
  if (!variable) return {};
  const std::string bad = ftd2xx_posix::DescribeMalformedPortName(ftd2xx_posix::SplitPortNames(variable));
  return bad.empty() ? bad : "QUARNEL_PORTS: " + bad;
}

}  // namespace

int UsageError(CommandReport& report, const std::string& text) {
  std::fprintf(stderr, "error: %s\n", text.c_str());
  report.SetMessage(QString::fromLocal8Bit(text));
  return ToInt(report.Finish(ExitStatus::Usage, InterruptionSignal()));
}

std::optional<int> CheckCommandLine(const std::string& command, const CliCommand& entry, CommandLine& line,
                                    CommandReport& report) {
  line.Common.SimulatorLineTiming = !line.NoLineTiming;
  line.Station.EraseFirst = line.Flash.EraseFirst;
  line.Station.VerifyAll = line.Flash.VerifyAll;
  line.Station.AllowUnwritten = line.Flash.AllowUnwritten;
  const CommandNeeds needs = entry.Needs(line);
  std::string error = RefusedCommonOption(command, needs, line);
  if (error.empty()) error = CheckPortNames(line.Common);
  if (error.empty()) error = ReadFirmwareFormat(line);
  if (error.empty() && entry.Complete) error = entry.Complete(line);
  if (error.empty() && needs.Profile) error = CheckProfile(needs, line, report);
  const bool listAlone = line.Serial.List && !line.Serial.Placement && !line.Serial.Counter && !line.Serial.Start &&
                         !line.Serial.Step && !line.Serial.OverData;
  if (error.empty() && needs.SerialList && !listAlone)
    error = "serials import takes --serial-list postgresql://... and no other --serial option";
  if (error.empty() && line.Serial.Any() && !needs.Serial && !needs.SerialList)
    error = "--serial applies only to flash and station";
  if (!error.empty()) return UsageError(report, error);
  if (needs.SerialList) return std::nullopt;  // the list is loaded, not taken from

  const int serialStatus = PrepareSerialNumbering(line.Serial, &line.Flash, &error);
  if (serialStatus == ToInt(ExitStatus::Usage)) return UsageError(report, error);
  if (serialStatus != 0) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    report.SetMessage(QString::fromLocal8Bit(error));
    return ToInt(report.Finish(static_cast<ExitStatus>(serialStatus), InterruptionSignal()));
  }
  return std::nullopt;
}
