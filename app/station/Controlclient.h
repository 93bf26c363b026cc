#pragma once
// One connection to the station's control port: the lines it sends, read a
// few at a time so that a client that floods the port does not hold up the
// bays, and what the station sends it, queued up to a bound. A client that
// asks faster than it reads is read no more until it has read; one that does
// not read at all (its queue stalls, or passes the bound with events) is
// dropped, never waited for.

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QTimer>

class TControlClient : public QObject {
  Q_OBJECT

 public:
  // `socket` is a connected QLocalSocket or QTcpSocket, which the client takes.
  TControlClient(QIODevice* socket, bool tokenRequired, QObject* parent = nullptr);
  ~TControlClient() override;

  // Queues `line` (a whole line with its newline); a client whose queue
  // would pass the bound is dropped instead.
  void Send(const QByteArray& line);
  // Closes the connection once what is queued has gone (a bad token).
  void CloseAfterSending();
  // The token has been shown, or none is needed.
  bool Trusted() const { return FTrusted; }
  void SetTrusted() { FTrusted = true; }
  bool Gone() const { return FGone; }

 signals:
  void LineReceived(TControlClient* client, const QByteArray& line);
  // A line longer than the port takes, read and thrown away.
  void LineTooLong(TControlClient* client);
  // Closed by the client, or dropped; the port deletes the client later.
  void Disconnected(TControlClient* client);

 private:
  void ReadSome();
  void Written();
  void Drop();

  QIODevice* FSocket;
  bool FTrusted;
  bool FGone = false;
  bool FClosing = false;
  bool FSkippingLongLine = false;
  bool FReadScheduled = false;
  bool FPaused = false;  // its replies wait unread: its lines wait too
  QTimer FStall;         // paused this long without reading anything: dropped
};
