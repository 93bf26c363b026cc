#include "Hexcheck.h"

#include <QFileInfo>

#include "Hexfile.h"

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

HexCheck Read(THexFile& image, const QString& path) {
  HexCheck check;
  if (image.Open(path.toStdString()) != 0) {
    check.Problem = WhyUnreadable(path);
    return check;
  }
  check.Readable = true;
  check.Error = image.Parse();
  check.Line = check.Error != 0 ? image.LastErrorLine() : 0;
  image.Close();
  return check;
}
}  // namespace

HexCheck CheckHexFile(const QString& path) {
  // A window of no bytes: every record is read and checked, none is kept.
  THexFile image(0, 0, 0);
  return Read(image, path);
}

SectionContents InspectSection(const QString& path, const SectionGeometry& g) {
  SectionContents c;
  if (static_cast<uint64_t>(g.PageCount) * g.PageSize > kLargestImage) {
    c.Read.Problem = QStringLiteral("the section is larger than %1 MiB").arg(kLargestImage >> 20);
    return c;
  }
  THexFile image(g.StartAddress, g.PageCount, g.PageSize);
  c.Read = Read(image, path);
  if (!c.Read.Readable || c.Read.Error != 0) return c;
  c.DataBytes = image.DataCount();
  if (c.DataBytes == 0) return c;  // the step shows "SKIP" and sends nothing
  for (uint32_t p = 0; p < g.PageCount; ++p)
    if (g.Kind == 3 || image.IsPageUsed(p)) c.Pages.push_back(static_cast<int>(p));
  return c;
}
