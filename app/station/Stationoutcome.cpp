#include "Stationoutcome.h"

#include <array>

#include "Runoutcome.h"

namespace {

struct TEndMeaning {
  TStationEnd End;
  ExitStatus Exit;
  const char* Key;
};

using S = TStationEnd;
using E = ExitStatus;

// The words stay as they are: logs and their readers (--summary) go by them.
constexpr std::array<TEndMeaning, 8> kEnds = {{
    {S::Mismatch, E::Refused, "mismatch"},
    {S::NotInBootloader, E::Refused, "bootloader_not_running"},
    {S::Refused, E::Refused, "refused"},
    {S::Lost, E::NoAnswer, "no_answer"},
    {S::Error, E::NoAnswer, "error"},
    // A stop ends the run as the operator closing the connection does.
    {S::Interrupted, E::NoAnswer, "interrupted"},
    {S::TimedOut, E::NoAnswer, "timed_out"},
    // Neither a pass of a new board nor a failure; the same word as kAlreadyWrittenOutcome.
    {S::AlreadyWritten, E::Ok, "already_written"},
}};

constexpr bool InEnumOrder() {
  for (size_t i = 0; i < kEnds.size(); ++i)
    if (static_cast<size_t>(kEnds[i].End) != i) return false;
  return static_cast<size_t>(S::AlreadyWritten) + 1 == kEnds.size();
}
static_assert(InEnumOrder(), "one row per station end, in the order of TStationEnd");

const TEndMeaning& MeaningOf(TStationEnd end) {
  const auto i = static_cast<size_t>(end);
  return i < kEnds.size() ? kEnds[i] : kEnds[static_cast<size_t>(S::Error)];
}

}  // namespace

QString BoardOutcomeKey(const TBoardOutcome& outcome) {
  if (const auto* run = std::get_if<TRunEnd>(&outcome)) return OutcomeKey(run->Outcome);
  return QString::fromLatin1(MeaningOf(std::get<TStationEnd>(outcome)).Key);
}

ExitStatus BoardExitStatus(const TBoardOutcome& outcome, std::optional<TMessageId> message) {
  if (const auto* run = std::get_if<TRunEnd>(&outcome)) return StatusOfEnd(*run);
  if (message)
    if (const std::optional<ExitStatus> s = StatusOfMessage(*message)) return *s;
  return MeaningOf(std::get<TStationEnd>(outcome)).Exit;
}
