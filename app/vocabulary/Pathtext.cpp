#include "Pathtext.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a lone byte b >= 0x80 is held as kEscapeBase + b

// The length of the valid UTF-8 sequence at `s[i]` and its code point, or 0.
int Utf8Sequence(const std::string& s, size_t i, char32_t* cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int length;
  char32_t value, minimum;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + static_cast<size_t>(length) > s.size()) return 0;
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
  if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *cp = value;
  return length;
}

}  // namespace

QString PathText(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const int length = Utf8Sequence(bytes, i, &cp);
    if (length == 0) {
      text.append(QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
      ++i;
      continue;
    }
    text.append(QString::fromUcs4(&cp, 1));
    i += static_cast<size_t>(length);
  }
  return text;
}

std::string PathBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      const char32_t cp = QChar::surrogateToUcs4(u, text[i + 1].unicode());
      bytes += QString::fromUcs4(&cp, 1).toUtf8().toStdString();
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      bytes += static_cast<char>(u - kEscapeBase);
    } else {
      bytes += QString(QChar(u)).toUtf8().toStdString();
    }
  }
  return bytes;
}

std::string AbsolutePathBytes(const std::string& bytes) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(bytes, error);
  return error ? bytes : absolute.lexically_normal().string();
}

bool PathIsFile(const QString& text) {
  struct stat st {};
  return ::stat(PathBytes(text).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
