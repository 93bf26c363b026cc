#include "Unwrittentext.h"

#include <QCoreApplication>
#include <QStringList>

#include "Quotedtext.h"

namespace {

// The ranges a message names; the others are counted.
constexpr std::size_t kRangesNamed = 3;

// Each number's sentence whole, so that a translation words it freely.
QString Bytes(uint64_t n) {
  return (n == 1 ? QCoreApplication::translate("FileCheck", "%1 byte")
                 : QCoreApplication::translate("FileCheck", "%1 bytes"))
      .arg(n);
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
    ranges += QCoreApplication::translate("FileCheck", " and %1 more").arg(check.Unwritten.size() - kRangesNamed);
  return QCoreApplication::translate(
             "FileCheck",
             "The firmware file %1 holds %2 that no memory of the device takes (%3). They cannot be written.")
      .arg(QuotedText(path), Bytes(check.UnwrittenBytes), ranges);
}

QString AfterEndSentence(const QString& path, const TFileCheck& check) {
  const TAfterEnd& after = check.AfterEnd;
  if (after.Records == 0) return {};
  const QString sentence =
      after.Records == 1 ? QCoreApplication::translate("FileCheck",
                                                       "The firmware file %1 goes on after its end record at line %2: "
                                                       "%3 more record (%4) is not read.")
                         : QCoreApplication::translate("FileCheck",
                                                       "The firmware file %1 goes on after its end record at line %2: "
                                                       "%3 more records (%4) are not read.");
  const QString read = sentence.arg(QuotedText(path), QString::number(after.EndLine), QString::number(after.Records),
                                    Bytes(after.Bytes));
  if (after.Unreadable == 0) return read;
  const QString broken =
      after.Unreadable == 1
          ? QCoreApplication::translate("FileCheck",
                                        "%1 of these does not read as a record (a wrong checksum, a cut or mistyped "
                                        "line): its bytes are not counted.")
          : QCoreApplication::translate("FileCheck",
                                        "%1 of these do not read as records (a wrong checksum, a cut or mistyped "
                                        "line): their bytes are not counted.");
  return read + QLatin1Char(' ') + broken.arg(after.Unreadable);
}

QString UnwrittenAccount(const QString& path, const TFileCheck& check) {
  QStringList sentences;
  for (const QString& s : {UnwrittenSentence(path, check), AfterEndSentence(path, check)})
    if (!s.isEmpty()) sentences << s;
  return sentences.join(QLatin1Char(' '));
}

QString WrittenTwiceSentence(const QString& path, const TFileCheck& check) {
  if (check.WrittenTwice == 0) return {};
  const QString sentence =
      check.WrittenTwice == 1
          ? QCoreApplication::translate("FileCheck",
                                        "%1 of the firmware file %2 is given more than once; the later record wins.")
          : QCoreApplication::translate("FileCheck",
                                        "%1 of the firmware file %2 are given more than once; the later record wins.");
  return sentence.arg(Bytes(check.WrittenTwice), QuotedText(path));
}

TFormMessage UnwrittenDataQuestion(const QString& path, const TFileCheck& check) {
  return FormMessage(TMessageId::UnwrittenDataQuestion,
                     UnwrittenAccount(path, check) + QCoreApplication::translate("FileCheck", " Write the rest?"));
}
