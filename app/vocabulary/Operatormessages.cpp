#include "Operatormessages.h"

#include <QCoreApplication>

// The windows show these texts in the operator's language when the program
// has installed a translation (the context "Messages"); the command line
// installs none and stays English.

QString MessageText(TMessageId id) {
  switch (id) {
    case TMessageId::NoFileSelected: return QCoreApplication::translate("Messages", "    No file selected.    ");
    case TMessageId::UnknownFileFormat:
      return QCoreApplication::translate("Messages", "Unknown file format : error %1");
    case TMessageId::PageTooLarge:
      return QCoreApplication::translate(
          "Messages", "Page %1 of %2 bytes does not fit the transfer buffer of %3 bytes. Nothing more was written.");
    case TMessageId::DataTransferError: return QCoreApplication::translate("Messages", "Data transfer error");
    case TMessageId::NothingWritten:
      return QCoreApplication::translate("Messages",
                                         "The HEX file holds no data for this device. Nothing was written.");
    case TMessageId::FileChanged:
      return QCoreApplication::translate(
          "Messages", "The HEX file %1 changed during the run. It was not verified; write it again.");
    case TMessageId::SectionTooLarge:
      return QCoreApplication::translate(
          "Messages",
          "The device reports section %1 (%2 pages of %3 bytes), which is larger than this tool can transfer. "
          "Nothing was written.");
    case TMessageId::WriteDeclined: return QCoreApplication::translate("Messages", "Nothing was written.");
    case TMessageId::WriteFailed: return QCoreApplication::translate("Messages", "Write failed. Please try again.");
    case TMessageId::VerifyFailed:
      return QCoreApplication::translate("Messages", "Verify failed: the device does not hold the image of the file.");
    case TMessageId::NothingVerified:
      return QCoreApplication::translate("Messages", "The file holds no data for this device. Nothing was verified.");
    case TMessageId::DeviceNotRespond: return QCoreApplication::translate("Messages", "Device not respond");
    case TMessageId::ExceptionCode: return QCoreApplication::translate("Messages", "Exception code : %1");
    case TMessageId::UnknownDevice: return QCoreApplication::translate("Messages", "Unknown Device");
    case TMessageId::UnsupportedDevice: return QCoreApplication::translate("Messages", "Unsupported Device");
    case TMessageId::BootloaderUnsupported:
      return QCoreApplication::translate(
          "Messages", "The bootloader in the device is unsupported.\n Please, check for application updates");
    case TMessageId::UnknownError:
      return QCoreApplication::translate("Messages", "Unknown error.\n Please, check for application updates");
    case TMessageId::OutOfDate: return QCoreApplication::translate("Messages", "Out of date");
    case TMessageId::NotABootloader:
      return QCoreApplication::translate("Messages", "Current application in the device is not a bootloader.");
    case TMessageId::VersionNotSupported:
      return QCoreApplication::translate("Messages", "The current quarnel version not supported this device");
    case TMessageId::BoardChanged:
      return QCoreApplication::translate("Messages", "the board was changed during the run");
    case TMessageId::ProfileProblems:
      return QCoreApplication::translate(
          "Messages",
          "The device profile %1 has problems:\n%2\nDevices are compared as if those lines were not there.");
    case TMessageId::StationProfileRefused:
      return QCoreApplication::translate(
          "Messages",
          "The device profile %1 has problems:\n%2\nThe station writes only boards that a profile without problems "
          "accepts. Correct the profile and open the station again, or check \"Any device (no profile check)\" to "
          "write every device that answers.");
    case TMessageId::PackageRefused:
      return QCoreApplication::translate("Messages",
                                         "The release package %1 is refused: the check of %2 failed. Nothing of it "
                                         "will be written.");
    case TMessageId::StartUpdateQuestion:
      return QCoreApplication::translate("Messages", "Do you want to start update device?");
    case TMessageId::RunApplicationQuestion:
      return QCoreApplication::translate("Messages", "Write successful. Would you like to run application ?");
    case TMessageId::CloseConnectionQuestion:
      return QCoreApplication::translate("Messages", "Process in progress. Do you really want to close connection?");
    case TMessageId::UnwrittenDataQuestion:  // made from the file check (Unwrittentext.h)
    case TMessageId::ErrorDisplay:
    case TMessageId::VersionInfoError: return {};
  }
  return {};
}

TFormMessage FormMessage(TMessageId id) { return {id, MessageText(id)}; }
