#include "Filefingerprint.h"

#include <QCryptographicHash>

#include "Filecontents.h"
#include "Filestream.h"
#include "Pathtext.h"

std::optional<QByteArray> FileFingerprint(const QString& path) {
  TFileStream stream;
  if (!stream.Open(PathBytes(path))) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (;;) {
    const char* data = nullptr;
    const long got = stream.NextBlock(data);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    hash.addData(QByteArrayView(data, got));
  }
  return hash.result();
}

std::optional<QByteArray> ContentsFingerprint(const TFileContents& contents) {
  if (!contents.Loaded() || !contents.Complete()) return std::nullopt;
  const std::string_view text = contents.Text();
  return QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                  QCryptographicHash::Sha256);
}
