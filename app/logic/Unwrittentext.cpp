#include "Unwrittentext.h"

#include <QStringList>

namespace {

// The ranges a message names; the others are counted.
constexpr std::size_t kRangesNamed = 3;

QString Count(uint64_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Eight digits, or sixteen for a range that reaches past 4 GiB.
QString Address(uint64_t address, int digits) {
  return QStringLiteral("0x") + QStringLiteral("%1").arg(address, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString AddressRangeText(const TAddressRange& range) {
  const int digits = range.End - 1 > UINT32_MAX ? 16 : 8;
  return Address(range.Start, digits) + QLatin1Char('-') + Address(range.End - 1, digits);
}

QString UnwrittenSentence(const QString& path, const TFileCheck& check) {
  if (check.UnwrittenBytes == 0) return {};
  QStringList named;
  for (std::size_t i = 0; i < check.Unwritten.size() && i < kRangesNamed; ++i)
    named << AddressRangeText(check.Unwritten[i]);
  QString ranges = named.join(QStringLiteral(", "));
  if (check.Unwritten.size() > kRangesNamed)
    ranges += QStringLiteral(" and %1 more").arg(check.Unwritten.size() - kRangesNamed);
  return QStringLiteral(
             "The firmware file %1 holds %2 that no memory of the device takes (%3). They cannot be written.")
      .arg(path, Count(check.UnwrittenBytes, "byte", "bytes"), ranges);
}

QString AfterEndSentence(const QString& path, const TFileCheck& check) {
  const TAfterEnd& after = check.AfterEnd;
  if (after.Records == 0) return {};
  const bool one = after.Records == 1;
  return QStringLiteral("The firmware file %1 goes on after its end record at line %2: %3 (%4) %5 not read.")
      .arg(path)
      .arg(after.EndLine)
      .arg(QStringLiteral("%1 more %2").arg(after.Records).arg(QLatin1String(one ? "record" : "records")),
           Count(after.Bytes, "byte", "bytes"), QLatin1String(one ? "is" : "are"));
}

QString UnwrittenAccount(const QString& path, const TFileCheck& check) {
  QStringList sentences;
  for (const QString& s : {UnwrittenSentence(path, check), AfterEndSentence(path, check)})
    if (!s.isEmpty()) sentences << s;
  return sentences.join(QLatin1Char(' '));
}

QString WrittenTwiceSentence(const QString& path, const TFileCheck& check) {
  if (check.WrittenTwice == 0) return {};
  return QStringLiteral("%1 of the firmware file %2 %3 given more than once; the later record wins.")
      .arg(Count(check.WrittenTwice, "byte", "bytes"), path, QLatin1String(check.WrittenTwice == 1 ? "is" : "are"));
}

TFormMessage UnwrittenDataQuestion(const QString& path, const TFileCheck& check) {
  return FormMessage(TMessageId::UnwrittenDataQuestion,
                     UnwrittenAccount(path, check) + QStringLiteral(" Write the rest?"));
}
