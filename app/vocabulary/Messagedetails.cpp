#include "Messagedetails.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "Deviceinfo.h"
#include "Deviceregisters.h"
#include "Ftd2xx.h"
#include "Imageresult.h"
#include "Layertexts.h"
#include "Modbusclient.h"
#include "Modbusprotocol.h"
#include "Pathtext.h"
#include "Quotedtext.h"

namespace {

using namespace Modbus;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

QString Hex4(uint16_t v) { return QString::asprintf("0x%04X", v); }

QString Registers(uint16_t first, uint16_t count) {
  if (count <= 1) return QCoreApplication::translate("Details", "register %1").arg(first);
  return QCoreApplication::translate("Details", "registers %1-%2").arg(first).arg(first + count - 1);
}

QString Answer(const TTransactionInfo& info) {
  // Read only for failed requests; "answered" stands for a success.
  switch (info.Status) {
    case tsOk: return QCoreApplication::translate("Details", "answered");
    case tsNoReply:
      if (info.AdapterStatus == FT_CONNECTION_CLOSED)
        return QCoreApplication::translate("Details", "none (the server closed the connection)");
      return QCoreApplication::translate("Details", "none (no reply within the time-out)");
    case tsBadFrame:
      return QCoreApplication::translate("Details", "a bad frame (wrong CRC, or the answer to another request)");
    case tsException:
      return QCoreApplication::translate("Details", "exception %1 (%2)")
          .arg(info.ExceptionCode)
          .arg(ExceptionText(info.ExceptionCode));
  }
  return {};
}

}  // namespace

QString AdapterText(int32_t adapterIndex) {
  FT_PortInfo info;
  if (adapterIndex < 0 || FT_GetPortInfo(adapterIndex, &info) != FT_OK || info.Path.empty())
    return QCoreApplication::translate("Details", "adapter %1").arg(adapterIndex);
  QString text = QuotedText(PathText(info.Path));
  if (!info.SerialNumber.empty())
    text += QCoreApplication::translate("Details", " (serial %1)")
                .arg(QuotedText(QString::fromStdString(info.SerialNumber)));
  return text;
}

QString RequestText(const uint8_t* frame, int length) {
  if (!frame || length < 2) return {};
  const uint8_t function = frame[1];
  switch (function) {
    case fcReadHoldingRegisters:
      if (length < 6) break;
      return QCoreApplication::translate("Details", "Read Holding Registers (function 3), %1")
          .arg(Registers(Be16(frame + 2), Be16(frame + 4)));
    case fcWriteSingleRegister:
      if (length < 6) break;
      return QCoreApplication::translate("Details", "Write Single Register (function 6), %1 := %2")
          .arg(Registers(Be16(frame + 2), 1))
          .arg(Be16(frame + 4));
    case fcWriteMultipleRegisters:
      if (length < 6) break;
      return QCoreApplication::translate("Details", "Write Multiple Registers (function 16), %1")
          .arg(Registers(Be16(frame + 2), Be16(frame + 4)));
    case fcReadFileRecord:
    case fcWriteFileRecord:
      // The first sub-request: reference type, file, record, length.
      if (length < 10) break;
      return (function == fcWriteFileRecord
                  ? QCoreApplication::translate("Details",
                                                "Write File Record (function %1), file %2, record %3, %4 registers")
                  : QCoreApplication::translate("Details",
                                                "Read File Record (function %1), file %2, record %3, %4 registers"))
          .arg(function)
          .arg(Be16(frame + 4))
          .arg(Be16(frame + 6))
          .arg(Be16(frame + 8));
    case fcEncapsulatedInterface:
      if (length < 5) break;
      return QCoreApplication::translate("Details", "Read Device Identification (function 43/%1), code %2, object %3")
          .arg(frame[2])
          .arg(frame[3])
          .arg(frame[4]);
    default: break;
  }
  return QCoreApplication::translate("Details", "function %1").arg(function);
}

QString TransactionDetails(const QString& port, const QString& request, const TTransactionInfo& info, int maxAttempts) {
  QStringList lines;
  lines << QCoreApplication::translate("Details", "Port: %1").arg(port);
  if (!request.isEmpty()) lines << QCoreApplication::translate("Details", "Request: %1").arg(request);
  lines << QCoreApplication::translate("Details", "Server address: %1").arg(info.ServerAddress);
  if (maxAttempts > 0)
    lines << QCoreApplication::translate("Details", "Attempts: %1 of %2").arg(info.Attempts).arg(maxAttempts);
  else
    lines << QCoreApplication::translate("Details", "Attempts: %1").arg(info.Attempts);
  lines << QCoreApplication::translate("Details", "Answer: %1").arg(Answer(info));
  return lines.join(QLatin1Char('\n'));
}

QString MismatchDetails(const QString& port, const TIdentificationWords& device, const TIdentificationWords& profile,
                        uint16_t mask) {
  QStringList lines;
  lines << QCoreApplication::translate("Details", "Port: %1").arg(port);
  lines << QCoreApplication::translate("Details", "Profile: %1").arg(QuotedText(ProfilePath()));
  const auto& names = TDeviceInfo::FieldNames();
  // A word the release package's product refuses is told as the package's,
  // one the profile refuses as the profile's (a word may be both).
  const std::optional<TProduct>& release = ReleaseProductInUse();
  TDeviceInfo words;
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) words[i] = device[i];
  const uint16_t byRelease = release ? CompareWithProduct(words, *release) : 0;
  TDeviceInfo profileWords;
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) profileWords[i] = profile[i];
  const uint16_t byProfile = CompareDeviceInfo(words, profileWords);
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) {
    if (!(mask & (1u << i))) continue;
    if ((byProfile & (1u << i)) || !(byRelease & (1u << i)))
      lines << QCoreApplication::translate("Details", "%1 (register %2): profile %3 (mask %4), device %5")
                   .arg(QLatin1String(names[i]))
                   .arg(DeviceRegisters::IdentificationBlock + static_cast<int>(i))
                   .arg(Hex4(profile[i]), Hex4(ComparedBits(i)), Hex4(device[i]));
    if (byRelease & (1u << i))
      lines << ProductWordLine(i, *release, device[i]);
  }
  return lines.join(QLatin1Char('\n'));
}

QString ProductWordLine(size_t word, const TProduct& product, uint16_t device) {
  return QCoreApplication::translate("Details", "%1 (register %2): release package %3 (mask %4), device %5")
      .arg(QLatin1String(TDeviceInfo::FieldNames()[word]))
      .arg(DeviceRegisters::IdentificationBlock + static_cast<int>(word))
      .arg(Hex4(product.Values[word]), Hex4(product.Masks[word]), Hex4(device));
}

QString BoardChangedDetails(const QString& port, const TIdentificationWords& found, const TIdentificationWords& now,
                            bool written) {
  const auto& names = TDeviceInfo::FieldNames();
  const auto words = [&](const TIdentificationWords& w) {
    QStringList parts;
    for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
      parts << QStringLiteral("%1 %2").arg(QLatin1String(names[i]), Hex4(w[i]));
    return parts.join(QStringLiteral(", "));
  };
  QStringList lines;
  lines << QCoreApplication::translate("Details", "Port: %1").arg(port);
  lines << QCoreApplication::translate("Details", "The board found: %1").arg(words(found));
  lines << QCoreApplication::translate("Details", "The board now: %1").arg(words(now));
  lines << (written ? QCoreApplication::translate(
                          "Details", "The run's pages went to whichever board answered: neither board is known to "
                                     "hold the file.")
                    : QCoreApplication::translate("Details", "Nothing was written."));
  return lines.join(QLatin1Char('\n'));
}

QString ReaderRefusalText(const TReaderRefusal& r, const QString& path) {
  QString where;
  switch (r.At) {
    case TReaderRefusal::Where::Offset:
      where = QCoreApplication::translate("Details", "at offset 0x%1 of %2").arg(r.Offset, 0, 16).arg(QuotedText(path));
      break;
    case TReaderRefusal::Where::File:
      where = QCoreApplication::translate("Details", "in %1").arg(QuotedText(path));
      break;
    case TReaderRefusal::Where::Line:
      where = QCoreApplication::translate("Details", "at line %1 of %2").arg(r.Line).arg(QuotedText(path));
      break;
  }
  return QCoreApplication::translate("Details", "error %1 %2 (%3)").arg(r.Error).arg(where, ImageResultText(r.Error));
}

QString FailedAnswerText(const TTransactionInfo& info, int maxAttempts) {
  if (info.Status == tsNoReply)
    return QCoreApplication::translate("Details", "no reply after %1 attempts")
        .arg(maxAttempts > 0 ? maxAttempts : info.Attempts);
  return Answer(info);
}

QString NotFoundDetails(const QStringList& journal) {
  QStringList lines;
  const QString profile = ProfilePath();
  if (QFileInfo(profile).isFile())
    lines
        << QCoreApplication::translate("Details", "Profile: %1").arg(QuotedText(QFileInfo(profile).absoluteFilePath()));
  else
    lines << QCoreApplication::translate("Details", "Profile: none: every device matches (no %1)")
                 .arg(QuotedText(profile));
  if (!journal.isEmpty()) {
    lines << QCoreApplication::translate("Details", "Adapters found:");
    for (const QString& line : journal) lines << QLatin1String("  ") + line;
    return lines.join(QLatin1Char('\n'));
  }
  lines << QCoreApplication::translate("Details", "Adapters found: none");
  lines << QCoreApplication::translate("Details", "What to check:");
  lines << QCoreApplication::translate("Details", "  - the adapter is plugged in and listed under /dev/serial/by-id/");
  lines << QCoreApplication::translate(
      "Details",
      "  - the port's permissions: the udev rule 70-quarnel.rules (installed with Quarnel) gives the seat's user "
      "the adapter; else join the group that owns the port (usually dialout) and log in again");
  lines << QCoreApplication::translate("Details",
                                       "  - QUARNEL_PORTS names the ports to try, e.g. QUARNEL_PORTS=/dev/ttyUSB0");
  lines << QCoreApplication::translate(
      "Details", "  - quarnel --simulator runs against a simulated device, to try the tool without one");
  return lines.join(QLatin1Char('\n'));
}

QString UnopenedFileDetails(const QString& path) {
  if (path.isEmpty()) return QCoreApplication::translate("Details", "File: none chosen");
  const QFileInfo info(path);
  QString reason;
  if (!info.exists())
    reason = QCoreApplication::translate("Details", "it does not exist");
  else if (info.isDir())
    reason = QCoreApplication::translate("Details", "it is a folder");
  else if (!info.isReadable())
    reason = QCoreApplication::translate("Details", "it cannot be read (permission denied)");
  else
    reason = QCoreApplication::translate("Details", "it could not be opened for reading");
  return QCoreApplication::translate("Details", "File: %1\nReason: %2").arg(QuotedText(path), reason);
}
