// Which exit class each end of a session gives: a run's end by the one table
// of outcomes (StatusOfEnd), an end that is no run's by the window's message
// (StatusOfMessage). The command line and a station's log both go by these.

#include "Exitstatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "Operatormessages.h"
#include "Runoutcome.h"

namespace {

// ---------------------------------------------------------------- a run's end

struct EndCase {
  const char* Name;
  TRunEnd End;
  ExitStatus Expected;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.Name; }

class RunEndStatus : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEndStatus, OneClassPerEnd) { EXPECT_EQ(StatusOfEnd(GetParam().End), GetParam().Expected); }

using O = TRunOutcome;
using E = ExitStatus;

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunEndStatus,
    ::testing::Values(
        EndCase{"success", {O::Succeeded, false}, E::Ok},
        // A request that failed ends the run at its step: silence or a broken
        // answer is no answer, a Modbus exception is the device's refusal.
        EndCase{"transfer unanswered", {O::TransferFailed, false}, E::NoAnswer},
        EndCase{"transfer refused by an exception", {O::TransferFailed, true}, E::DeviceException},
        EndCase{"page command unanswered", {O::CommandFailed, false}, E::NoAnswer},
        EndCase{"page command or erase refused by an exception", {O::CommandFailed, true}, E::DeviceException},
        EndCase{"device lost", {O::DeviceLost, false}, E::NoAnswer},
        EndCase{"read of Write refused by an exception", {O::DeviceLost, true}, E::DeviceException},
        // Ends no request decides keep their class.
        EndCase{"step failed", {O::StepFailed, false}, E::StepFailed},
        EndCase{"nothing written", {O::NothingWritten, false}, E::StepFailed},
        EndCase{"bootloader refused", {O::BootloaderRefused, false}, E::Refused},
        EndCase{"board changed", {O::BoardChanged, false}, E::Refused},
        EndCase{"time limit", {O::TimedOut, true}, E::NoAnswer},
        EndCase{"unwritten data declined", {O::UnwrittenData, false}, E::Usage},
        EndCase{"record not begun", {O::NotRecorded, false}, E::ReportUnwritable}));

// ---------------------------------------------------------------- an end that is no run's

// Messages that end a session before (or without) a run: refusals while
// connecting, failures the window reports as they happen.
struct MessageCase {
  TMessageId Id;
  std::optional<ExitStatus> Expected;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << MessageText(c.Id).simplified().toStdString() << " (" << static_cast<int>(c.Id) << ')';
}

class MessageStatus : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageStatus, EndsTheSessionWithItsStatus) { EXPECT_EQ(StatusOfMessage(GetParam().Id), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(WindowMessages, MessageStatus,
                         ::testing::Values(MessageCase{TMessageId::ExceptionCode, ExitStatus::DeviceException},
                                           MessageCase{TMessageId::DeviceNotRespond, ExitStatus::NoAnswer},
                                           MessageCase{TMessageId::DataTransferError, ExitStatus::NoAnswer},
                                           MessageCase{TMessageId::NoFileSelected, ExitStatus::Usage},
                                           MessageCase{TMessageId::UnknownFileFormat, ExitStatus::Usage},
                                           MessageCase{TMessageId::UnknownDevice, ExitStatus::Refused},
                                           MessageCase{TMessageId::UnsupportedDevice, ExitStatus::Refused},
                                           MessageCase{TMessageId::BootloaderUnsupported, ExitStatus::Refused},
                                           MessageCase{TMessageId::UnknownError, ExitStatus::Refused},
                                           MessageCase{TMessageId::OutOfDate, ExitStatus::Refused},
                                           MessageCase{TMessageId::NotABootloader, ExitStatus::Refused},
                                           MessageCase{TMessageId::VersionNotSupported, ExitStatus::Refused},
                                           MessageCase{TMessageId::BoardChanged, ExitStatus::Refused},
                                           MessageCase{TMessageId::WriteFailed, ExitStatus::StepFailed},
                                           MessageCase{TMessageId::VerifyFailed, ExitStatus::StepFailed},
                                           // The outcome that follows at once decides.
                                           MessageCase{TMessageId::NothingWritten, std::nullopt},
                                           MessageCase{TMessageId::NothingVerified, std::nullopt},
                                           MessageCase{TMessageId::PageTooLarge, std::nullopt},
                                           MessageCase{TMessageId::FileChanged, std::nullopt},
                                           MessageCase{TMessageId::SectionTooLarge, std::nullopt},
                                           // Made where they are shown: an error display says
                                           // what it caught, and the run's end follows it.
                                           MessageCase{TMessageId::ErrorDisplay, std::nullopt},
                                           MessageCase{TMessageId::VersionInfoError, std::nullopt},
                                           // The operator declined; the outcome follows.
                                           MessageCase{TMessageId::WriteDeclined, std::nullopt},
                                           // Told before anything starts.
                                           MessageCase{TMessageId::ProfileProblems, std::nullopt},
                                           MessageCase{TMessageId::StationProfileRefused, std::nullopt},
                                           MessageCase{TMessageId::PackageRefused, std::nullopt},
                                           MessageCase{TMessageId::UnwrittenDataQuestion, std::nullopt},
                                           // Questions do not end a run by themselves.
                                           MessageCase{TMessageId::RunApplicationQuestion, std::nullopt},
                                           MessageCase{TMessageId::StartUpdateQuestion, std::nullopt},
                                           MessageCase{TMessageId::CloseConnectionQuestion, std::nullopt}));

}  // namespace
