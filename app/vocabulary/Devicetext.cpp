#include "Devicetext.h"

#include <QStringDecoder>

QString DecodeDeviceText(QByteArrayView bytes) {
  // Stateless: a sequence cut short at the end is an error too, not a
  // beginning kept for more input.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}
