#include "Unwrittenreport.h"

#include <QJsonObject>

namespace {
QJsonObject Entry(const char* kind, uint64_t start, uint64_t end, uint64_t bytes) {
  QJsonObject o;
  o.insert(QStringLiteral("kind"), QLatin1String(kind));
  // JSON numbers: exact up to 2^53, far beyond any address a reader stores.
  // Records that cannot be read give no address.
  if (bytes > 0) {
    o.insert(QStringLiteral("start"), static_cast<double>(start));
    o.insert(QStringLiteral("end"), static_cast<double>(end - 1));
  }
  o.insert(QStringLiteral("bytes"), static_cast<double>(bytes));
  return o;
}
}  // namespace

QJsonArray UnwrittenJson(const TFileCheck& check) {
  QJsonArray list;
  for (const TAddressRange& r : check.Unwritten) list.append(Entry("no_memory", r.Start, r.End, r.Bytes()));
  const TAfterEnd& after = check.AfterEnd;
  if (after.Records > 0) {
    QJsonObject o = Entry("after_end", after.Start, after.End, after.Bytes);
    o.insert(QStringLiteral("line"), after.EndLine);
    o.insert(QStringLiteral("records"), static_cast<qint64>(after.Records));
    o.insert(QStringLiteral("unreadable"), static_cast<qint64>(after.Unreadable));
    list.append(o);
  }
  return list;
}
