#include "Runoutcome.h"

#include <array>
#include <optional>

#include "Operatormessages.h"

namespace {

// A reason in words of its own, or in the words of the window's message.
struct TReason {
  const char* Text = nullptr;
  std::optional<TMessageId> Message = std::nullopt;

  bool Given() const { return Text || Message; }
  QString Words() const { return Message ? MessageText(*Message) : QString::fromUtf8(Text ? Text : ""); }
};

constexpr TReason Own(const char* text) { return {text, std::nullopt}; }
constexpr TReason Shown(TMessageId id) { return {nullptr, id}; }

// The exit class of an outcome: one for every end, or, for an end by a
// failed request, the class of how it failed: silence or a broken answer
// (the outcome's own), or a Modbus exception.
struct TExitClass {
  ExitStatus Plain;
  ExitStatus ByException;
};

constexpr TExitClass Always(ExitStatus s) { return {s, s}; }
constexpr TExitClass ByRequest(ExitStatus s) { return {s, ExitStatus::DeviceException}; }

struct TOutcomeMeaning {
  TRunOutcome Outcome;
  TExitClass Exit;
  const char* Key;
  TReason Reason;
  TReason VerifyReason = {};  // in a verify run, where it reads otherwise
  TReason EraseReason = {};   // in a run that only erases, where it reads otherwise
};

using O = TRunOutcome;
using E = ExitStatus;

// Scripts branch on the exit classes and logs are read by the keys: both stay
// as they are. One row per outcome, in the enum's order.
constexpr std::array<TOutcomeMeaning, 18> kMeanings = {{
    {O::Succeeded, Always(E::Ok), "succeeded", {}},
    {O::StepFailed, Always(E::StepFailed), "step_failed", Shown(TMessageId::WriteFailed),
     Shown(TMessageId::VerifyFailed)},
    // Nothing written is no success, though no step failed.
    {O::NothingWritten, Always(E::StepFailed), "nothing_written",
     Own("the firmware file holds no byte for the device's sections"),
     Own("the file holds no byte for the device's sections; nothing was verified")},
    {O::FileChanged, Always(E::StepFailed), "file_changed", Own("the firmware file changed during the run")},
    {O::SectionTooLarge, Always(E::Refused), "section_too_large",
     Own("a section the device reports is too large to transfer")},
    {O::FileUnusable, Always(E::Usage), "file_unusable", Own("the firmware file cannot be used")},
    {O::PageRefused, Always(E::StepFailed), "page_refused", Own("a page does not fit the transfer buffer")},
    {O::TransferFailed, ByRequest(E::NoAnswer), "transfer_failed", Shown(TMessageId::DataTransferError)},
    {O::CommandFailed,
     ByRequest(E::NoAnswer),
     "command_failed",
     Own("a page command or the result read failed"),
     {},
     Own("the device did not acknowledge \"EraseAll\"")},
    {O::DeviceLost,
     ByRequest(E::NoAnswer),
     "device_lost",
     Shown(TMessageId::DeviceNotRespond),
     {},
     Own("the device did not answer again after \"EraseAll\" (Device not respond)")},
    {O::BootloaderRefused, Always(E::Refused), "bootloader_refused", Own("the bootloader refused the run")},
    {O::Disconnected, Always(E::NoAnswer), "disconnected", Own("the connection was closed during the run")},
    {O::TimedOut, Always(E::NoAnswer), "timed_out", Own("the run did not end within its time limit")},
    {O::UnwrittenData, Always(E::Usage), "unwritten_data",
     Own("some of the firmware file's data cannot be written (--allow-unwritten writes the rest)")},
    {O::SerialOutside, Always(E::Usage), "serial_outside_memory",
     Own("the serial number lies outside the device's memories")},
    {O::NoSerialNumber, Always(E::Refused), "no_serial_number", Own("no serial number could be taken for the board")},
    {O::NotRecorded, Always(E::ReportUnwritable), "not_recorded",
     Own("the board's record could not be begun in the log")},
    // Whatever was written went to a board the profile never accepted.
    {O::BoardChanged, Always(E::Refused), "board_changed", Shown(TMessageId::BoardChanged)},
}};

constexpr bool InEnumOrder() {
  for (size_t i = 0; i < kMeanings.size(); ++i)
    if (static_cast<size_t>(kMeanings[i].Outcome) != i) return false;
  return true;
}
static_assert(InEnumOrder(), "one row per outcome, in the order of TRunOutcome");
static_assert(static_cast<size_t>(O::BoardChanged) + 1 == kMeanings.size(), "every outcome has its row");

const TOutcomeMeaning& MeaningOf(TRunOutcome outcome) {
  const auto i = static_cast<size_t>(outcome);
  // An outcome from beyond the enum (a cast gone wrong) reads as a lost device.
  return i < kMeanings.size() ? kMeanings[i] : kMeanings[static_cast<size_t>(O::DeviceLost)];
}

}  // namespace

ExitStatus StatusOfEnd(const TRunEnd& end) {
  const TExitClass& exit = MeaningOf(end.Outcome).Exit;
  return end.DeviceException ? exit.ByException : exit.Plain;
}

QString OutcomeKey(TRunOutcome outcome) { return QString::fromLatin1(MeaningOf(outcome).Key); }

QString OutcomeReason(TRunOutcome outcome, TRunKind kind) {
  const TOutcomeMeaning& m = MeaningOf(outcome);
  if (kind == TRunKind::Verify && m.VerifyReason.Given()) return m.VerifyReason.Words();
  if (kind == TRunKind::Erase && m.EraseReason.Given()) return m.EraseReason.Words();
  return m.Reason.Words();
}
