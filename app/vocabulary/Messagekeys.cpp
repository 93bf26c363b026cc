#include "Messagekeys.h"

QString MessageIdKey(TMessageId id) {
  switch (id) {
    case TMessageId::NoFileSelected: return QStringLiteral("no_file_selected");
    case TMessageId::UnknownFileFormat: return QStringLiteral("unknown_file_format");
    case TMessageId::PageTooLarge: return QStringLiteral("page_too_large");
    case TMessageId::DataTransferError: return QStringLiteral("data_transfer_error");
    case TMessageId::NothingWritten: return QStringLiteral("nothing_written");
    case TMessageId::FileChanged: return QStringLiteral("file_changed");
    case TMessageId::SectionTooLarge: return QStringLiteral("section_too_large");
    case TMessageId::WriteDeclined: return QStringLiteral("write_declined");
    case TMessageId::WriteFailed: return QStringLiteral("write_failed");
    case TMessageId::VerifyFailed: return QStringLiteral("verify_failed");
    case TMessageId::NothingVerified: return QStringLiteral("nothing_verified");
    case TMessageId::DeviceNotRespond: return QStringLiteral("device_not_respond");
    case TMessageId::ExceptionCode: return QStringLiteral("exception_code");
    case TMessageId::UnknownDevice: return QStringLiteral("unknown_device");
    case TMessageId::UnsupportedDevice: return QStringLiteral("unsupported_device");
    case TMessageId::BootloaderUnsupported: return QStringLiteral("bootloader_unsupported");
    case TMessageId::UnknownError: return QStringLiteral("unknown_error");
    case TMessageId::OutOfDate: return QStringLiteral("out_of_date");
    case TMessageId::NotABootloader: return QStringLiteral("not_a_bootloader");
    case TMessageId::VersionNotSupported: return QStringLiteral("version_not_supported");
    case TMessageId::BoardChanged: return QStringLiteral("board_changed");
    case TMessageId::ProfileProblems: return QStringLiteral("profile_problems");
    case TMessageId::StationProfileRefused: return QStringLiteral("station_profile_refused");
    case TMessageId::PackageRefused: return QStringLiteral("package_refused");
    case TMessageId::StartUpdateQuestion: return QStringLiteral("start_update_question");
    case TMessageId::RunApplicationQuestion: return QStringLiteral("run_application_question");
    case TMessageId::CloseConnectionQuestion: return QStringLiteral("close_connection_question");
    case TMessageId::UnwrittenDataQuestion: return QStringLiteral("unwritten_data_question");
    case TMessageId::ErrorDisplay: return QStringLiteral("error_display");
    case TMessageId::VersionInfoError: return QStringLiteral("version_info_error");
  }
  return QStringLiteral("unknown");
}
