#include "Unitlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include "Pathtext.h"

TUnitLog::~TUnitLog() { Close(); }

bool TUnitLog::Open(const QString& path, QString* error) {
  Close();
  FFd = ::open(PathBytes(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (FFd < 0) {
    if (error)
      *error = QStringLiteral("cannot open the log %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  FPath = path;
  return true;
}

void TUnitLog::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

bool TUnitLog::Append(const TUnitRecord& record, QString* error) {
  auto fail = [&](int err) {
    if (error)
      *error = QStringLiteral("cannot write the log %1: %2").arg(FPath, QString::fromLocal8Bit(std::strerror(err)));
    return false;
  };
  if (FFd < 0) return fail(EBADF);
  const QByteArray line = UnitLogLine(record);
  // One write call for the whole line, so that concurrent appenders never
  // interleave inside it; the loop only finishes what a short write left.
  qsizetype done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(FFd, line.constData() + done, static_cast<size_t>(line.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += n;
  }
  // Pipes and character devices cannot be synced; there is nothing to lose there.
  if (::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS) return fail(errno);
  return true;
}

bool SummariseUnitLog(const QString& path, TUnitLogSummary* s, QString* error) {
  // Opened by its bytes: the name need not be valid UTF-8.
  const int fd = ::open(PathBytes(path).c_str(), O_RDONLY | O_CLOEXEC);
  QFile file;
  if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (error)
      *error = QStringLiteral("cannot read %1: %2")
                   .arg(path, fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString());
    if (fd >= 0) ::close(fd);
    return false;
  }
  *s = TUnitLogSummary();
  int number = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    ++number;
    if (line.isEmpty()) continue;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    const QJsonObject o = doc.object();
    if (parseError.error != QJsonParseError::NoError || !o.value(QStringLiteral("outcome")).isString() ||
        !o.value(QStringLiteral("exit_status")).isDouble()) {
      // A line cut short by a power cut, or not a record at all.
      s->UnreadableLines.push_back(number);
      continue;
    }
    ++s->Boards;
    if (o.value(QStringLiteral("exit_status")).toInt() == 0)
      ++s->Passed;
    else
      ++s->Failed;
    ++s->Outcomes[o.value(QStringLiteral("outcome")).toString()];
    s->TotalSeconds += o.value(QStringLiteral("elapsed_seconds")).toDouble();
  }
  return true;
}
