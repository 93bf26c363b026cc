#include "Operatormessages.h"

QString MessageText(TMessageId id) {
  switch (id) {
    case TMessageId::NoFileSelected: return QStringLiteral("    No file selected.    ");
    case TMessageId::UnknownFileFormat: return QStringLiteral("Unknown file format : error %1");
    case TMessageId::PageTooLarge:
      return QStringLiteral(
          "Page %1 of %2 bytes does not fit the transfer buffer of %3 bytes. Nothing more was written.");
    case TMessageId::DataTransferError: return QStringLiteral("Data transfer error");
    case TMessageId::NothingWritten:
      return QStringLiteral("The HEX file holds no data for this device. Nothing was written.");
    case TMessageId::FileChanged:
      return QStringLiteral("The HEX file %1 changed during the run. It was not verified; write it again.");
    case TMessageId::SectionTooLarge:
      return QStringLiteral(
          "The device reports section %1 (%2 pages of %3 bytes), which is larger than this tool can transfer. "
          "Nothing was written.");
    case TMessageId::WriteDeclined: return QStringLiteral("Nothing was written.");
    case TMessageId::WriteFailed: return QStringLiteral("Write failed. Please try again.");
    case TMessageId::VerifyFailed:
      return QStringLiteral("Verify failed: the device does not hold the image of the file.");
    case TMessageId::NothingVerified:
      return QStringLiteral("The file holds no data for this device. Nothing was verified.");
    case TMessageId::DeviceNotRespond: return QStringLiteral("Device not respond");
    case TMessageId::ExceptionCode: return QStringLiteral("Exception code : %1");
    case TMessageId::UnknownDevice: return QStringLiteral("Unknown Device");
    case TMessageId::UnsupportedDevice: return QStringLiteral("Unsupported Device");
    case TMessageId::BootloaderUnsupported:
      return QStringLiteral("The bootloader in the device is unsupported.\n Please, check for application updates");
    case TMessageId::UnknownError: return QStringLiteral("Unknown error.\n Please, check for application updates");
    case TMessageId::OutOfDate: return QStringLiteral("Out of date");
    case TMessageId::NotABootloader: return QStringLiteral("Current application in the device is not a bootloader.");
    case TMessageId::VersionNotSupported:
      return QStringLiteral("The current quarnel version not supported this device");
    case TMessageId::ProfileProblems:
      return QStringLiteral(
          "The device profile %1 has problems:\n%2\nDevices are compared as if those lines were not there.");
    case TMessageId::StationProfileRefused:
      return QStringLiteral(
          "The device profile %1 has problems:\n%2\nThe station writes only boards that a profile without problems "
          "accepts. Correct the profile and open the station again, or check \"Any device (no profile check)\" to "
          "write every device that answers.");
    case TMessageId::StartUpdateQuestion: return QStringLiteral("Do you want to start update device?");
    case TMessageId::RunApplicationQuestion:
      return QStringLiteral("Write successful. Would you like to run application ?");
    case TMessageId::CloseConnectionQuestion:
      return QStringLiteral("Process in progress. Do you really want to close connection?");
    case TMessageId::UnwrittenDataQuestion:  // made from the file check (Unwrittentext.h)
    case TMessageId::ErrorDisplay:
    case TMessageId::VersionInfoError: return {};
  }
  return {};
}

TFormMessage FormMessage(TMessageId id) { return {id, MessageText(id)}; }
