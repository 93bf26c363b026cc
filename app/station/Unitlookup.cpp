#include "Unitlookup.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>

#include "Pathtext.h"
#include "Quotedtext.h"
#include "Unitlog.h"

namespace {

constexpr size_t kVendorIdWord = 0;
constexpr size_t kModelWord = 3;
constexpr size_t kSerialNoWord = 6;

// A word of the record's identification, if it holds one.
std::optional<uint16_t> Word(const QJsonObject& identification, size_t index) {
  const QJsonValue v = identification.value(QLatin1String(kIdentificationKeys[index]));
  if (!v.isDouble()) return std::nullopt;
  const int n = v.toInt(-1);
  if (n < 0 || n > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(n);
}

}  // namespace

TBoardKey BoardKeyOf(const std::array<uint16_t, 16>& identification, const TFirmwareFile& firmware) {
  TBoardKey key;
  key.VendorId = identification[kVendorIdWord];
  key.Model = identification[kModelWord];
  key.SerialNo = identification[kSerialNoWord];
  key.FirmwareSha256 = firmware.Sha256;
  return key;
}

bool IsPassOf(const QJsonObject& record, const TBoardKey& key) {
  if (key.FirmwareSha256.isEmpty()) return false;
  if (record.value(QStringLiteral("outcome")).toString() != QLatin1String("succeeded")) return false;
  if (record.value(QStringLiteral("exit_status")).toInt(-1) != 0) return false;
  const QJsonObject firmware = record.value(QStringLiteral("firmware")).toObject();
  if (firmware.value(QStringLiteral("sha256")).toString() != key.FirmwareSha256) return false;
  const QJsonObject id = record.value(QStringLiteral("identification")).toObject();
  return Word(id, kVendorIdWord) == key.VendorId && Word(id, kModelWord) == key.Model &&
         Word(id, kSerialNoWord) == key.SerialNo;
}

void TPassedBoards::Add(const QJsonObject& record) {
  const QJsonObject id = record.value(QStringLiteral("identification")).toObject();
  const std::optional<uint16_t> vendor = Word(id, kVendorIdWord), model = Word(id, kModelWord),
                                serialNo = Word(id, kSerialNoWord);
  if (!vendor || !model || !serialNo) return;
  TBoardKey key{*vendor, *model, *serialNo,
                record.value(QStringLiteral("firmware")).toObject().value(QStringLiteral("sha256")).toString()};
  if (!IsPassOf(record, key)) return;
  FPasses.emplace(TKey{key.VendorId, key.Model, key.SerialNo, key.FirmwareSha256},
                  record.value(QStringLiteral("start")).toString());
}

TPassLookup TPassedBoards::Find(const TBoardKey& key) const {
  TPassLookup found;
  const auto it = FPasses.find(TKey{key.VendorId, key.Model, key.SerialNo, key.FirmwareSha256});
  if (it != FPasses.end() && !key.FirmwareSha256.isEmpty()) found.PassStart = it->second;
  return found;
}

bool ReadPassedBoards(const QString& path, TPassedBoards* into, QString* error) {
  struct stat st {};
  if (::stat(PathBytes(path).c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // a new log: no board has passed yet
    if (error)
      *error = QCoreApplication::translate("UnitLog", "cannot read %1: %2")
                   .arg(QuotedText(path), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  // Reading a pipe or a terminal would take what it gives from the writer.
  if (!S_ISREG(st.st_mode)) {
    if (error)
      *error =
          QCoreApplication::translate("UnitLog", "cannot look boards up in %1: it is no file that can be read back")
              .arg(QuotedText(path));
    return false;
  }
  return ReadUnitLogLines(
      path,
      [into](const QByteArray& line, int, bool overlong) {
        if (overlong) return;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject()) into->Add(doc.object());
      },
      error);
}
