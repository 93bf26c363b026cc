#include "Hexcheck.h"

#include <QFileInfo>

#include "Memsection.h"

namespace {
// A geometry given on the command line (or by a device) sets the size of the
// image the reader fills; beyond this the image would not fit in memory
// comfortably, and no bootloader section of this family is that large.
constexpr uint64_t kLargestImage = 256ull << 20;

QString WhyUnreadable(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("no such file");
  if (info.isDir()) return QStringLiteral("it is a directory");
  if (!info.isReadable()) return QStringLiteral("permission denied");
  return QStringLiteral("it cannot be opened for reading");
}

// Reads the file into `section`'s image exactly as a programming step does.
HexCheck Load(TMemSection& section, const QString& path) {
  HexCheck check;
  bool opened = false;
  const int result = section.LoadImage(path.toStdString(), &opened);
  if (!opened) {
    check.Problem = WhyUnreadable(path);
    return check;
  }
  check.Readable = true;
  check.Error = result < 0 ? result : 0;
  check.Line = check.Error != 0 ? section.Image->LastErrorLine() : 0;
  return check;
}
}  // namespace

HexCheck CheckHexFile(const QString& path) {
  // A window of no bytes: every record is read and checked, none is kept.
  TMemSection none;
  return Load(none, path);
}

SectionContents InspectSection(const QString& path, const SectionGeometry& g) {
  SectionContents c;
  if (static_cast<uint64_t>(g.PageCount) * g.PageSize > kLargestImage) {
    c.Read.Problem = QStringLiteral("the section is larger than %1 MiB").arg(kLargestImage >> 20);
    return c;
  }
  TMemSection section;
  section.StartAddress = g.StartAddress;
  section.PageSize = g.PageSize;
  section.PageCount = g.PageCount;
  section.Kind = static_cast<int16_t>(g.Kind);
  c.Read = Load(section, path);
  if (!c.Read.Readable || c.Read.Error != 0) return c;
  c.DataBytes = section.Image->DataCount();
  if (c.DataBytes == 0) return c;  // the step shows "SKIP" and sends nothing
  // The pages a write step would send, chosen as it chooses them.
  for (; section.FindNextPage(); ++section.PageIndex) c.Pages.push_back(section.PageIndex);
  return c;
}
