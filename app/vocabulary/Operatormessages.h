#pragma once
// Every message and question the windows' logic shows, by a stable
// identifier beside its text. Texts are for the operator and stay exactly as
// the windows have always worded them; programs (the command line's exit
// status, its answers to questions, its report) decide on the identifier.

#include <QString>

enum class TMessageId {
  // Programming run.
  NoFileSelected,     // "    No file selected.    "
  UnknownFileFormat,  // "Unknown file format : error " and the reader's code
  PageTooLarge,       // a page does not fit the transfer buffer
  DataTransferError,  // "Data transfer error"
  NothingWritten,     // the HEX file holds nothing for the device
  FileChanged,        // the HEX file changed between two steps of a write run
  SectionTooLarge,    // a section descriptor beyond what the tool can transfer
  WriteDeclined,      // "Nothing was written.": the operator would not write a file only in part
  WriteFailed,        // "Write failed. Please try again."
  VerifyFailed,       // a verify run judged alone: a verify step's result was not 0
  NothingVerified,    // a verify run judged alone sent no page
  // Link failures.
  DeviceNotRespond,  // "Device not respond"
  ExceptionCode,     // "Exception code : " and the exception's description
  // Identification and bootloader check.
  UnknownDevice,          // VendorId, FactoryId, Type or Model differ
  UnsupportedDevice,      // Version ... CpuSpeed differ
  BootloaderUnsupported,  // BootRevision differs
  UnknownError,           // Date0 or Date1 differ, as the main window words it
  OutOfDate,              // Date0 or Date1 differ, as the port search words it
  NotABootloader,         // the boot flag register is not 1 when a run is asked for
  VersionNotSupported,    // the bootloader's protocol version is above the highest known
  BoardChanged,           // the identification read again differs from the accepted board's
  // Device profile.
  ProfileProblems,        // the main window at start: the profile's mistakes, each of which lets devices through
  StationProfileRefused,  // the station window: no start on a profile with problems, or on none
  // Release packages.
  PackageRefused,  // a window's release package failed a check: which one, and the package
  // Questions.
  StartUpdateQuestion,      // "Do you want to start update device?"
  RunApplicationQuestion,   // "Write successful. Would you like to run application ?"
  CloseConnectionQuestion,  // "Process in progress. Do you really want to close connection?"
  UnwrittenDataQuestion,    // data of the file no memory takes, or after its end record: "... Write the rest?"
  // Texts made where they are shown.
  ErrorDisplay,      // an error that escaped a handler, described by the error display
  VersionInfoError,  // the About window could not read the version information
};

// A message as a view receives it. `Details` says what the tool saw (the
// port, the request, the words that differ, the reader's reason); the box
// shows it behind its text, the command line under it. Empty: nothing more.
struct TFormMessage {
  TMessageId Id;
  QString Text;
  // What lies behind the text, for a window's expandable details; empty
  // when there is nothing more to tell. Never part of the text itself.
  QString Details = QString();

  // The same message with its lowest placeholder filled.
  template <typename T>
  TFormMessage With(const T& value) const {
    return {Id, Text.arg(value), Details};
  }
  TFormMessage WithDetails(const QString& details) const { return {Id, Text, details}; }
};

// The text of `id`. Texts that carry a value hold %1 (and %2, %3) for it;
// ErrorDisplay and VersionInfoError have no fixed text (empty).
QString MessageText(TMessageId id);

// The message `id` with its fixed text (placeholders still open).
TFormMessage FormMessage(TMessageId id);
// A message whose whole text is made where it is shown.
inline TFormMessage FormMessage(TMessageId id, const QString& text) { return {id, text}; }
