#include "Controlclient.h"

#include <QAbstractSocket>
#include <QLocalSocket>
#include <QTimer>
#include <utility>

namespace {
// A request is a short object; a line longer than this is no request.
constexpr qint64 kMaxLineBytes = 64 * 1024;
// What a client may have asked for and not yet read: some hundreds of status
// replies. Beyond it the client is dropped, so that the station never waits
// for a reader and never holds more than this for one.
constexpr qint64 kMaxQueuedBytes = 1024 * 1024;
// Queued beyond this, a client's lines are not read until it has read
// half of it: one that sends a thousand requests at once gets every answer
// at the pace it reads them.
constexpr qint64 kPauseBytes = 256 * 1024;
// A paused client that reads nothing for this long does not read at all.
constexpr int kStallLimitMs = 5000;
// What a paused client may send meanwhile (thousands of requests); one that
// sends more floods the port without reading, and is dropped.
constexpr qint64 kMaxUnreadBytes = 1024 * 1024;
// Lines handled per turn of the event loop: between turns the bays' links
// deliver their answers, whatever a client sends.
constexpr int kLinesPerTurn = 32;

qint64 QueuedBytes(QIODevice* socket) { return socket->bytesToWrite(); }

void Abort(QIODevice* socket) {
  if (auto* local = qobject_cast<QLocalSocket*>(socket))
    local->abort();
  else if (auto* tcp = qobject_cast<QAbstractSocket*>(socket))
    tcp->abort();
}
}  // namespace

TControlClient::TControlClient(QIODevice* socket, bool tokenRequired, QObject* parent)
    : QObject(parent), FSocket(socket), FTrusted(!tokenRequired) {
  FSocket->setParent(this);
  if (auto* local = qobject_cast<QLocalSocket*>(FSocket))
    connect(local, &QLocalSocket::disconnected, this, [this] { Drop(); });
  else if (auto* tcp = qobject_cast<QAbstractSocket*>(FSocket))
    connect(tcp, &QAbstractSocket::disconnected, this, [this] { Drop(); });
  connect(FSocket, &QIODevice::readyRead, this, [this] { ReadSome(); });
  connect(FSocket, &QIODevice::bytesWritten, this, [this] { Written(); });
  FStall.setSingleShot(true);
  FStall.setInterval(kStallLimitMs);
  connect(&FStall, &QTimer::timeout, this, [this] { Drop(); });
}

TControlClient::~TControlClient() = default;

void TControlClient::Send(const QByteArray& line) {
  if (FGone || FClosing) return;
  if (QueuedBytes(FSocket) + line.size() > kMaxQueuedBytes) {
    Drop();
    return;
  }
  FSocket->write(line);
}

void TControlClient::CloseAfterSending() {
  if (FGone) return;
  FClosing = true;
  if (QueuedBytes(FSocket) == 0) QTimer::singleShot(0, this, [this] { Drop(); });
}

void TControlClient::Written() {
  if (FGone) return;
  const qint64 queued = QueuedBytes(FSocket);
  if (FClosing && queued == 0) {
    Drop();
    return;
  }
  if (!FPaused) return;
  // It reads: the stall starts again, and below half the mark its lines are read again.
  FStall.start();
  if (queued < kPauseBytes / 2) {
    FPaused = false;
    FStall.stop();
    ReadSome();
  }
}

void TControlClient::ReadSome() {
  FReadScheduled = false;
  if (FGone) return;
  if (FSocket->bytesAvailable() > kMaxUnreadBytes) {
    Drop();
    return;
  }
  for (int handled = 0; handled < kLinesPerTurn; ++handled) {
    if (FGone || FClosing || FPaused) return;
    if (QueuedBytes(FSocket) > kPauseBytes) {
      FPaused = true;
      FStall.start();
      return;
    }
    if (!FSocket->canReadLine()) {
      if (FSocket->bytesAvailable() < kMaxLineBytes) return;
      // No newline in a whole line's room: thrown away up to the next one.
      FSocket->read(FSocket->bytesAvailable());
      if (!FSkippingLongLine) emit LineTooLong(this);
      FSkippingLongLine = true;
      continue;
    }
    QByteArray line = FSocket->readLine(kMaxLineBytes + 2);
    if (!line.endsWith('\n')) {
      if (!FSkippingLongLine) emit LineTooLong(this);
      FSkippingLongLine = true;
      continue;
    }
    if (std::exchange(FSkippingLongLine, false)) continue;  // the end of a line too long
    line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    emit LineReceived(this, line);
  }
  // More waits: the next turn, after what the bays have to do.
  if (!FReadScheduled && (FSocket->canReadLine() || FSocket->bytesAvailable() >= kMaxLineBytes)) {
    FReadScheduled = true;
    QTimer::singleShot(0, this, [this] { ReadSome(); });
  }
}

void TControlClient::Drop() {
  if (FGone) return;
  FGone = true;
  FStall.stop();
  Abort(FSocket);
  emit Disconnected(this);
}
