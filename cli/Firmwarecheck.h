#pragma once
// Reads a firmware file of any format (Intel HEX, S-records, ELF, raw
// binary) the way a programming step does, without a device: which reader
// reads it, the reader's result with the line or file offset it
// stopped at, and what each section would receive.

#include <QString>
#include <vector>

#include "Filecontents.h"
#include "Imagereader.h"
#include "Options.h"

// The reader for a file: the one --format names, else the one the file's
// first bytes show.
struct ReaderChoice {
  bool Chosen = false;
  TImageReader Reader;
  bool Readable = true;  // false: the file cannot be read at all
  QString Problem;       // why it cannot be read, or (readable) what it starts with
};

ReaderChoice ChooseReader(const TFileContents& contents, const FirmwareFormat& format);

// "hex", "srec", "elf" or "bin", as --format takes them.
QString FormatName(const TImageReader& reader);

// The usage error for a file whose format none of the readers shows.
QString NoFormatMessage(const QString& path, const ReaderChoice& choice);

struct FirmwareRead {
  bool Readable = false;
  QString Problem;      // why the file cannot be opened
  int Error = 0;        // the reader's result: 0, -3, -11, -12 ... (TImageResult_t)
  int Line = 0;         // text formats: the line of the failing record (1-based), 0 when none
  uint64_t Offset = 0;  // ELF: the file offset of the refused header or segment
  TImageReader Reader;
};

// Reads the whole file with the reader, whatever its format; addresses play
// no part.
FirmwareRead ReadFirmwareFile(const TFileContents& contents, const TImageReader& reader = {});

// "Unknown file format : error -11 at line 3 of FILE (the reason)", and the
// same with the offset for ELF.
QString RefusalMessage(const FirmwareRead& check, const QString& path);

// The checks every command makes of its firmware file before it touches a
// port: it can be read, a reader knows its format, and that reader reads it
// whole without an error.
struct FirmwareFileCheck {
  enum class Failure { None, Unreadable, UnknownFormat, Refused };
  Failure Failed = Failure::None;
  QString Error;  // the usage error to print, when it failed
  ReaderChoice Choice;
  FirmwareRead Check;  // what the reader made of the file, once one was chosen
};

// The file is read once, into memory, for all of them.
FirmwareFileCheck CheckFirmwareFile(const QString& path, const FirmwareFormat& format);
// The same over a file already read (inspect goes on with the same bytes).
FirmwareFileCheck CheckFirmwareFile(const TFileContents& contents, const QString& path, const FirmwareFormat& format);

// What the window says of a file that failed the check, where it has words
// for it ("No file selected.", "Unknown file format : error -11"); else the
// check's own error.
QString WindowText(const FirmwareFileCheck& check);

struct SectionContents {
  FirmwareRead Read;
  long DataBytes = 0;      // bytes the reader stored inside the section
  std::vector<int> Pages;  // the page indexes a write step would send
};

// `sectionNumber` (0 flash, 1 EEPROM) names the section in a refusal.
SectionContents InspectSection(const TFileContents& contents, const SectionGeometry& geometry,
                               const TImageReader& reader = {}, int sectionNumber = 0);
