#include "Filefingerprint.h"

#include <QCryptographicHash>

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
