#pragma once
// The station's control port: test equipment, a PLC gateway or a script
// drives the station with one JSON object a line (Controlprotocol.h) over a
// Unix socket or a TCP port. It asks for the status, starts and stops the
// bays and waits for the next board's result; the port pushes the events of
// every board (started, each step done, ended with its record) to every
// client as they happen. It stands between the station and the front end's
// own view, which sees everything as before.
//
// A client never holds up the station: its lines are read a few at a time,
// what it does not read is queued up to a bound and then it is dropped, and
// one that goes away mid-event is forgotten.

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "Controlendpoint.h"
#include "Controlprotocol.h"
#include "Stationview.h"

class QLocalServer;
class QTcpServer;
class TControlClient;
class TStation;

class TControlPort : public QObject, public IStationView {
  Q_OBJECT

 public:
  // `next` is the front end's view, told everything the station tells this one.
  explicit TControlPort(IStationView* next, QObject* parent = nullptr);
  ~TControlPort() override;

  // Listens at `endpoint`; a non-empty `token` must be shown by every client
  // before its first command. False with the reason when it cannot listen
  // (the address is taken, a file other than a socket is in the way).
  bool Listen(const TControlEndpoint& endpoint, const QString& token, QString* error);
  // Where it listens, the port the system chose included.
  QString Address() const;
  // The station the commands go to; set before its first bay joins.
  void Attach(TStation* station) { FStation = station; }

  void BayAdded(int bay, const TBayDisplay& display) override;
  void BayChanged(int bay, const TBayDisplay& display) override;
  void BayRemoved(int bay, const QString& port) override;
  void UnitFinished(int bay, const TUnitRecord& record) override;
  void Note(const QString& text) override;

 private:
  struct TSeenBay {
    int Boards = 0;
    std::array<QString, 4> Results;
  };
  struct TWaiter {
    TControlClient* Client;
    TControlRequest Request;
  };

  void Accept(QIODevice* socket);
  void Handle(TControlClient* client, const QByteArray& line);
  void Answer(TControlClient* client, const TControlRequest& request);
  void Refuse(TControlClient* client, const TControlError& error);
  void Forget(TControlClient* client);
  QJsonObject Status() const;
  // Sends an event to every client that has shown its token.
  void Broadcast(const QJsonObject& event);
  // The board_started of a bay whose board count has grown, once.
  void BoardCount(int bay, const TBayDisplay& display);
  bool KnownPort(const QString& port) const;

  IStationView* FNext;
  TStation* FStation = nullptr;
  TControlEndpoint FEndpoint;
  QString FToken;
  std::unique_ptr<QLocalServer> FLocal;
  std::unique_ptr<QTcpServer> FTcp;
  std::vector<TControlClient*> FClients;  // children of the port
  std::vector<TWaiter> FWaiters;
  std::map<int, TSeenBay> FSeen;
};
