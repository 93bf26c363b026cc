#include "Firmwarecheck.h"

#include "Filecontents.h"
#include "Fileopener.h"
#include "Imageformat.h"
#include "Imageresult.h"
#include "Memsection.h"
#include "Messagedetails.h"
#include "Operatormessages.h"
#include "Pathtext.h"
#include "Quotedtext.h"

namespace {
// The reason the readers' one opener gave.
QString WhyUnreadable(const TFileContents& contents) {
  return QLatin1String(
      OpenFailureText(contents.Failure() == TOpenFailure::None ? TOpenFailure::Other : contents.Failure()));
}

// Reads the file into `section`'s image exactly as a programming step does.
FirmwareRead Load(TMemSection& section, const TFileContents& contents, const TImageReader& reader) {
  FirmwareRead check;
  check.Reader = reader;
  bool opened = false;
  TImageReadResult read;
  const int result = section.LoadImage(contents, reader, &opened, &read);
  if (!opened) {
    check.Problem = WhyUnreadable(contents);
    return check;
  }
  check.Readable = true;
  check.Error = result < 0 ? result : 0;
  check.Line = check.Error != 0 ? read.Line : 0;
  check.Offset = check.Error != 0 ? read.Offset : 0;
  return check;
}
}  // namespace

ReaderChoice ChooseReader(const TFileContents& contents, const FirmwareFormat& format) {
  ReaderChoice choice;
  if (format.Forced) {
    choice.Chosen = true;
    choice.Reader = format.Reader;
    return choice;
  }
  // A read that failed before the bytes the format is told from were in.
  if (!contents.Loaded() || (!contents.Complete() && contents.Text().size() < kFormatProbeSize)) {
    choice.Readable = false;
    choice.Problem = WhyUnreadable(contents);
    return choice;
  }
  TImageFormat_t detected = ifHex;
  choice.Chosen = DetectImageFormat(contents.Start(), &detected);
  choice.Reader.Format = detected;
  if (!choice.Chosen) choice.Problem = QString::fromStdString(DescribeFileStart(contents.Start()));
  return choice;
}

QString FormatName(const TImageReader& reader) { return QLatin1String(ImageFormatName(reader.Format)); }

QString NoFormatMessage(const QString& path, const ReaderChoice& choice) {
  return QStringLiteral(
             "cannot tell the format of %1: %2, which is neither Intel HEX (':' records), S-records "
             "('S0'-'S9') nor ELF; name it with --format hex|srec|elf|bin (bin with --address A)")
      .arg(QuotedText(path), choice.Problem);
}

FirmwareRead ReadFirmwareFile(const TFileContents& contents, const TImageReader& reader) {
  // A window of no bytes: every record is read and checked, none is kept.
  TMemSection none;
  return Load(none, contents, reader);
}

FirmwareFileCheck CheckFirmwareFile(const TFileContents& contents, const QString& path, const FirmwareFormat& format) {
  FirmwareFileCheck file;
  const auto fail = [&file](FirmwareFileCheck::Failure failure, const QString& error) {
    file.Failed = failure;
    file.Error = error;
    return file;
  };
  file.Choice = ChooseReader(contents, format);
  if (!file.Choice.Readable)
    return fail(FirmwareFileCheck::Failure::Unreadable,
                QStringLiteral("cannot read %1: %2").arg(QuotedText(path), file.Choice.Problem));
  if (!file.Choice.Chosen) return fail(FirmwareFileCheck::Failure::UnknownFormat, NoFormatMessage(path, file.Choice));
  file.Check = ReadFirmwareFile(contents, file.Choice.Reader);
  if (!file.Check.Readable)
    return fail(FirmwareFileCheck::Failure::Unreadable,
                QStringLiteral("cannot read %1: %2").arg(QuotedText(path), file.Check.Problem));
  if (file.Check.Error != 0) return fail(FirmwareFileCheck::Failure::Refused, RefusalMessage(file.Check, path));
  return file;
}

FirmwareFileCheck CheckFirmwareFile(const QString& path, const FirmwareFormat& format) {
  TFileContents contents;
  contents.Load(PathBytes(path));
  return CheckFirmwareFile(contents, path, format);
}

QString WindowText(const FirmwareFileCheck& check) {
  switch (check.Failed) {
    case FirmwareFileCheck::Failure::Unreadable: return MessageText(TMessageId::NoFileSelected).trimmed();
    case FirmwareFileCheck::Failure::Refused: return MessageText(TMessageId::UnknownFileFormat).arg(check.Check.Error);
    case FirmwareFileCheck::Failure::UnknownFormat:
    case FirmwareFileCheck::Failure::None: break;
  }
  return check.Error;
}

QString RefusalMessage(const FirmwareRead& check, const QString& path) {
  // The window's details say it in the same words.
  TReaderRefusal refusal{check.Error, check.Line, check.Offset, TReaderRefusal::Where::Line};
  if (check.Reader.Format == ifElf) refusal.At = TReaderRefusal::Where::Offset;
  if (check.Reader.Format == ifBin) refusal.At = TReaderRefusal::Where::File;
  return QStringLiteral("Unknown file format : ") + ReaderRefusalText(refusal, path);
}

SectionContents InspectSection(const TFileContents& contents, const SectionGeometry& g, const TImageReader& reader,
                               int sectionNumber) {
  SectionContents c;
  TMemSection section;
  section.StartAddress = g.StartAddress;
  section.PageSize = g.PageSize;
  section.PageCount = g.PageCount;
  section.Kind = static_cast<int16_t>(g.Kind);
  // The check the window makes before a run: no image of a larger one is made.
  if (!section.FitsTransfer()) {
    c.Read.Problem = QStringLiteral("section %1 (%2 pages of %3 bytes) is larger than this tool can transfer")
                         .arg(sectionNumber)
                         .arg(g.PageCount)
                         .arg(g.PageSize);
    return c;
  }
  c.Read = Load(section, contents, reader);
  if (!c.Read.Readable || c.Read.Error != 0) return c;
  c.DataBytes = section.Image->DataCount();
  if (c.DataBytes == 0) return c;  // the step shows "SKIP" and sends nothing
  // The pages a write step would send, chosen as it chooses them.
  for (; section.FindNextPage(); ++section.PageIndex) c.Pages.push_back(section.PageIndex);
  return c;
}
