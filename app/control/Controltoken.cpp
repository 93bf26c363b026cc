#include "Controltoken.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// A token is a line; a file much larger is not one.
constexpr ssize_t kMaxTokenFileBytes = 4096;
}  // namespace

bool ReadControlToken(const QString& path, QString* token, QString* error) {
  const QByteArray name = path.toLocal8Bit();
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = QStringLiteral("--control-token-file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  struct stat st {};
  QByteArray text;
  QString refusal;
  if (::fstat(fd, &st) != 0) {
    refusal = QString::fromLocal8Bit(std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    refusal = QStringLiteral("not a regular file");
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    refusal = QStringLiteral(
                  "others may read or change it (mode %1); the token must be its owner's alone: "
                  "chmod 600 %2")
                  .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                  .arg(path);
  } else {
    char buffer[kMaxTokenFileBytes + 1];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0)
      refusal = QString::fromLocal8Bit(std::strerror(errno));
    else if (n > kMaxTokenFileBytes)
      refusal = QStringLiteral("longer than %1 bytes, not a token").arg(kMaxTokenFileBytes);
    else
      text = QByteArray(buffer, static_cast<qsizetype>(n));
  }
  ::close(fd);
  if (refusal.isEmpty()) {
    const qsizetype newline = text.indexOf('\n');
    *token = QString::fromUtf8(newline < 0 ? text : text.left(newline)).trimmed();
    if (token->isEmpty()) refusal = QStringLiteral("holds no token (its first line is empty)");
  }
  if (!refusal.isEmpty()) {
    *error = QStringLiteral("--control-token-file %1: %2").arg(path, refusal);
    return false;
  }
  return true;
}

bool ControlTokenMatches(const QString& expected, const QString& shown) {
  const QByteArray a = expected.toUtf8();
  const QByteArray b = shown.toUtf8();
  // Every byte of the longer one is looked at, whatever differs first.
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0 && !a.isEmpty();
}
