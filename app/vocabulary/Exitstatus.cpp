#include "Exitstatus.h"

std::optional<ExitStatus> StatusOfMessage(TMessageId id) {
  switch (id) {
    case TMessageId::ExceptionCode: return ExitStatus::DeviceException;
    case TMessageId::DeviceNotRespond:
    case TMessageId::DataTransferError: return ExitStatus::NoAnswer;
    case TMessageId::NoFileSelected:
    case TMessageId::UnknownFileFormat: return ExitStatus::Usage;
    case TMessageId::WriteFailed:
    case TMessageId::VerifyFailed: return ExitStatus::StepFailed;
    // Every refusal of the device or its bootloader is a warning that comes
    // before the first page goes out.
    case TMessageId::UnknownDevice:
    case TMessageId::UnsupportedDevice:
    case TMessageId::BootloaderUnsupported:
    case TMessageId::UnknownError:
    case TMessageId::OutOfDate:
    case TMessageId::NotABootloader:
    case TMessageId::VersionNotSupported:
    // The board is not the one the profile accepted: no run of it was asked for.
    case TMessageId::BoardChanged: return ExitStatus::Refused;
    // Ended by the outcome that follows them in the same handler.
    case TMessageId::PageTooLarge:
    case TMessageId::NothingWritten:
    case TMessageId::NothingVerified:
    case TMessageId::FileChanged:
    case TMessageId::SectionTooLarge:
    case TMessageId::WriteDeclined:
    // Told before anything starts; the command line says them itself.
    case TMessageId::ProfileProblems:
    case TMessageId::StationProfileRefused:
    case TMessageId::PackageRefused:
    // Questions and the texts made where they are shown.
    case TMessageId::StartUpdateQuestion:
    case TMessageId::RunApplicationQuestion:
    case TMessageId::CloseConnectionQuestion:
    case TMessageId::UnwrittenDataQuestion:
    case TMessageId::ErrorDisplay:
    case TMessageId::VersionInfoError: return std::nullopt;
  }
  return std::nullopt;
}

ExitStatus StatusAfterReport(ExitStatus run, bool reportWritten) {
  return run == ExitStatus::Ok && !reportWritten ? ExitStatus::ReportUnwritable : run;
}

const char* ExitStatusTable() {
  return "Exit status:\n"
         "  0  every step that had data passed and at least one section was written\n"
         "     (verify: verified; start: the device acknowledged \"Goto app.\"; erase:\n"
         "     the flash erased and the device answers again)\n"
         "  1  a step failed (\"FALSE\"; verify: the device does not hold the file), the\n"
         "     file had nothing for the device (no page sent), or it changed during the run\n"
         "  2  usage error, or the firmware file cannot be used (missing, of no known\n"
         "     format, bad record), or some of its data would not be written (outside\n"
         "     the device's memories, or after its end record) without --allow-unwritten\n"
         "  3  no matching device found, or the device or its bootloader was refused\n"
         "     before anything was written (also a section larger than the tool transfers),\n"
         "     or the board was changed during the run (its identification read again\n"
         "     before the first page or after the last step differs)\n"
         "  4  the device stopped answering or the line failed during the run\n"
         "     (\"Device not respond\", \"Data transfer error\"), or the time limit ended it\n"
         "  5  the device answered a request with a Modbus exception (\"Exception code : ...\")\n"
         "  6  the run succeeded, but its --json report could not be written to stdout\n"
         "     (station: or a board's line could not be added to the unit log)\n"
         "  7  a release package (.qpkg) was refused before any port was touched: not a\n"
         "     whole package, a manifest this tool cannot read, a signature by no trusted\n"
         "     key, or firmware that is not the manifest's (station --require-signed: a\n"
         "     plain firmware file); nothing was written\n"
         // Continuation lines stand under the text they continue, or the
         // manual page's generator takes them for a paragraph of their own.
         "  130, 143  ended by SIGINT (Ctrl-C) or SIGTERM: the request on the line was\n"
         "            let finish, the queued ones dropped, the port closed, and stderr\n"
         "            (and the --json report) says what was done; a second signal ends\n"
         "            the program at once\n"
         "Text that cannot be written (a closed pipe, a closed descriptor) is dropped and\n"
         "never changes the status. Under --json stdout holds exactly one JSON object in\n"
         "every case, as the JSON Schema share/quarnel/report.schema.json of the\n"
         "installation describes it (/usr/share/quarnel/ from the package).\n";
}
