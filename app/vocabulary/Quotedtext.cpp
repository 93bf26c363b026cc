#include "Quotedtext.h"

#include <QCoreApplication>
#include <QJsonArray>

#include "Pathtext.h"

namespace {

constexpr char16_t kByteEscapeFirst = 0xDC80;  // PathText's code units for the bytes 0x80-0xFF
constexpr char16_t kByteEscapeLast = 0xDCFF;

bool IsEscapedByte(char16_t u) { return u >= kByteEscapeFirst && u <= kByteEscapeLast; }

// Characters that move the cursor, break a line or turn the direction of
// what follows, though they print nothing of their own.
bool IsHidden(char16_t u) {
  return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x200E || u == 0x200F ||
         (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool IsLoneSurrogate(const QString& text, qsizetype i) {
  const QChar c = text[i];
  if (c.isHighSurrogate()) return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
  if (c.isLowSurrogate()) return i == 0 || !text[i - 1].isHighSurrogate();
  return false;
}

QString Hex(unsigned value, int width) { return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')); }

QString Escape(char16_t u) {
  switch (u) {
    case '\n': return QStringLiteral("\\n");
    case '\t': return QStringLiteral("\\t");
    case '\r': return QStringLiteral("\\r");
    case '\a': return QStringLiteral("\\a");
    case '\b': return QStringLiteral("\\b");
    case '\f': return QStringLiteral("\\f");
    case '\v': return QStringLiteral("\\v");
    case 0x1B: return QStringLiteral("\\e");
    default: break;
  }
  if (u < 0x80) return QStringLiteral("\\x") + Hex(u, 2);
  return QStringLiteral("\\u") + Hex(u, 4);
}

bool HoldsEscapedBytes(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (IsLoneSurrogate(text, i)) return true;
  return false;
}

QJsonValue JsonValueTexts(const QJsonValue& value) {
  if (value.isString()) return JsonText(value.toString());
  if (value.isObject()) return JsonTexts(value.toObject());
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : value.toArray()) out.append(JsonValueTexts(item));
    return out;
  }
  return value;
}

QString CutMark(size_t bytes) {
  return QCoreApplication::translate("Details", "...(%1 bytes in all)").arg(static_cast<qulonglong>(bytes));
}

}  // namespace

bool NeedsQuoting(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (IsHidden(text[i].unicode()) || IsLoneSurrogate(text, i)) return true;
  return false;
}

QString QuotedText(const QString& text) {
  if (!NeedsQuoting(text)) return text;
  QString out = QStringLiteral("$'");
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u == '\\' || u == '\'') {
      out += QLatin1Char('\\');
      out += QChar(u);
    } else if (IsLoneSurrogate(text, i)) {
      // A byte that is not UTF-8 is given back as that byte; a surrogate
      // that stands for no byte (no path makes one) as the replacement
      // character.
      out += IsEscapedByte(u) ? QStringLiteral("\\x") + Hex(u - 0xDC00u, 2) : QStringLiteral("\\ufffd");
    } else if (IsHidden(u)) {
      out += Escape(u);
    } else {
      out += QChar(u);
    }
  }
  out += QLatin1Char('\'');
  return out;
}

QString ShownPath(const std::string& bytes) { return QuotedText(PathText(bytes)); }

namespace {

// The item's first characters, whether they had to be quoted, and the mark
// of a cut.
struct TEcho {
  QString Kept;
  bool Quoted = false;
  QString Mark;
};

TEcho Echo(std::string_view bytes) {
  // Each character takes at most four bytes: the first limit's worth of
  // bytes hold the characters kept, so a long item is never read whole.
  const size_t window = static_cast<size_t>(kEchoedItemLimit) * 4;
  const QString head = PathText(std::string(bytes.substr(0, window)));
  TEcho echo;
  qsizetype kept = head.size();
  if (bytes.size() > window || head.size() > kEchoedItemLimit) {
    kept = std::min(head.size(), kEchoedItemLimit);
    if (kept > 0 && head[kept - 1].isHighSurrogate()) --kept;
    echo.Mark = CutMark(bytes.size());
  }
  echo.Quoted = NeedsQuoting(head.left(kept));
  echo.Kept = QuotedText(head.left(kept));
  return echo;
}

}  // namespace

std::string EchoedItem(std::string_view bytes) {
  const TEcho echo = Echo(bytes);
  return (echo.Kept + echo.Mark).toStdString();
}

std::string EchoedInQuotes(std::string_view bytes, char quote) {
  const TEcho echo = Echo(bytes);
  if (echo.Quoted) return (echo.Kept + echo.Mark).toStdString();
  const QChar q = QLatin1Char(quote);
  return (q + echo.Kept + echo.Mark + q).toStdString();
}

QString JsonText(const QString& text) { return HoldsEscapedBytes(text) ? QuotedText(text) : text; }

QJsonObject JsonTexts(const QJsonObject& object) {
  QJsonObject out;
  for (auto it = object.begin(); it != object.end(); ++it) out.insert(it.key(), JsonValueTexts(it.value()));
  return out;
}
