#include "Unitlookup.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <string_view>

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
  const bool leftAlone = record.value(QStringLiteral("outcome")).toString() == kAlreadyWrittenOutcome;
  const QString sha256 = record.value(QStringLiteral("firmware")).toObject().value(QStringLiteral("sha256")).toString();
  for (const char* field : {"identification", "changed_identification"}) {
    const QJsonObject id = record.value(QLatin1String(field)).toObject();
    const std::optional<uint16_t> vendor = Word(id, kVendorIdWord), model = Word(id, kModelWord),
                                  serialNo = Word(id, kSerialNoWord);
    if (!vendor || !model || !serialNo) continue;
    FKinds[*serialNo].insert({*vendor, *model});
    if (leftAlone) continue;
    // The board that answered in the found one's place got whatever the run sent: never a pass.
    const bool pass = field == std::string_view("identification") &&
                      IsPassOf(record, TBoardKey{*vendor, *model, *serialNo, sha256});
    FLatest[TBoard{*vendor, *model, *serialNo}] = {pass, sha256, record.value(QStringLiteral("start")).toString()};
  }
}

TPassLookup TPassedBoards::Find(const TBoardKey& key) const {
  TPassLookup found;
  if (key.FirmwareSha256.isEmpty() || key.SerialNo == 0 || key.SerialNo == 0xFFFF) return found;
  const auto kinds = FKinds.find(key.SerialNo);
  if (kinds != FKinds.end() && (kinds->second.size() > 1 || *kinds->second.begin() != std::pair(key.VendorId, key.Model)))
    return found;
  const auto it = FLatest.find(TBoard{key.VendorId, key.Model, key.SerialNo});
  if (it != FLatest.end() && it->second.Passed && it->second.Sha256 == key.FirmwareSha256)
    found.PassStart = it->second.Start;
  return found;
}

int TPassedBoards::Count() const {
  int passed = 0;
  for (const auto& [board, latest] : FLatest)
    if (latest.Passed) ++passed;
  return passed;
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
