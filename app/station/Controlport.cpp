#include "Controlport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>

#include "Controlclient.h"
#include "Controltoken.h"
#include "Station.h"
#include "Stationbay.h"

namespace {

const QString kNotRun = QStringLiteral("---");

TControlBayState StateOf(const TStationBay& bay) {
  if (bay.Finished()) return TControlBayState::Done;
  if (bay.Busy()) return bay.Held() ? TControlBayState::Stopping : TControlBayState::Writing;
  if (bay.Held()) return TControlBayState::Stopped;
  switch (bay.Phase()) {
    case TStationBay::TPhase::Probing:
    case TStationBay::TPhase::Waiting: return TControlBayState::Searching;
    case TStationBay::TPhase::Done: return TControlBayState::Done;
    default: return TControlBayState::Stopped;
  }
}

QString VerdictKey(TBayVerdict verdict) {
  switch (verdict) {
    case TBayVerdict::None: return {};
    case TBayVerdict::Passed: return QStringLiteral("passed");
    case TBayVerdict::Failed: return QStringLiteral("failed");
    case TBayVerdict::AlreadyWritten: return QStringLiteral("already_written");
  }
  return {};
}

// Whether a program answers on the Unix socket at `path`: a socket file
// left by a station that was killed answers nothing and may be replaced.
bool SocketAnswers(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

TControlPort::TControlPort(IStationView* next, QObject* parent) : QObject(parent), FNext(next) {}

TControlPort::~TControlPort() {
  // The clients go first: their sockets are children of theirs, not of the servers.
  for (TControlClient* client : FClients) delete client;
  FClients.clear();
}

bool TControlPort::Listen(const TControlEndpoint& endpoint, const QString& token, QString* error) {
  FEndpoint = endpoint;
  FToken = token;
  if (endpoint.Kind == TControlEndpoint::TKind::Unix) {
    const QByteArray path = QFile::encodeName(endpoint.Path);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) {
        *error = QStringLiteral("--control %1: a file that is no socket is in the way").arg(endpoint.Text());
        return false;
      }
      if (SocketAnswers(path)) {
        *error = QStringLiteral("--control %1: another program listens there (another station?)").arg(endpoint.Text());
        return false;
      }
      // Left by a station that ended without closing it (killed).
      ::unlink(path.constData());
    }
    FLocal = std::make_unique<QLocalServer>();
    // Only the station's own user may connect.
    FLocal->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FLocal->listen(endpoint.Path)) {
      *error = QStringLiteral("--control %1: %2").arg(endpoint.Text(), FLocal->errorString());
      FLocal.reset();
      return false;
    }
    connect(FLocal.get(), &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = FLocal->nextPendingConnection()) Accept(socket);
    });
    return true;
  }
  const bool localhost = endpoint.Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
  const QHostAddress address = localhost ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(endpoint.Host);
  FTcp = std::make_unique<QTcpServer>();
  if (!FTcp->listen(address, endpoint.Port)) {
    *error = QStringLiteral("--control %1: %2").arg(endpoint.Text(), FTcp->errorString());
    FTcp.reset();
    return false;
  }
  FEndpoint.Port = FTcp->serverPort();
  connect(FTcp.get(), &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = FTcp->nextPendingConnection()) Accept(socket);
  });
  return true;
}

QString TControlPort::Address() const { return FEndpoint.Text(); }

void TControlPort::Accept(QIODevice* socket) {
  auto* client = new TControlClient(socket, !FToken.isEmpty(), this);
  FClients.push_back(client);
  connect(client, &TControlClient::LineReceived, this, &TControlPort::Handle);
  connect(client, &TControlClient::LineTooLong, this, [this](TControlClient* c) {
    Refuse(c, {QStringLiteral("line_too_long"),
               QStringLiteral("the line is longer than a request can be; it was "
                              "thrown away"),
               {},
               QJsonValue::Undefined});
  });
  connect(client, &TControlClient::Disconnected, this, &TControlPort::Forget);
  client->Send(ControlLine(ControlHelloEvent(!FToken.isEmpty())));
}

void TControlPort::Forget(TControlClient* client) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
  FWaiters.erase(
      std::remove_if(FWaiters.begin(), FWaiters.end(), [client](const TWaiter& w) { return w.Client == client; }),
      FWaiters.end());
  // Not from inside its own signal.
  client->deleteLater();
}

void TControlPort::Refuse(TControlClient* client, const TControlError& error) {
  client->Send(ControlLine(ControlErrorReply(error)));
}

void TControlPort::Handle(TControlClient* client, const QByteArray& line) {
  const TControlParse parsed = ParseControlLine(line);
  if (!client->Trusted()) {
    // Nothing but the token until it has been shown; a wrong one ends the connection.
    if (parsed.Request && parsed.Request->Command == TControlCommand::Auth &&
        ControlTokenMatches(FToken, parsed.Request->Token)) {
      client->SetTrusted();
      client->Send(ControlLine(ControlReply(*parsed.Request)));
      return;
    }
    const bool shown = parsed.Request && parsed.Request->Command == TControlCommand::Auth;
    Refuse(client, {shown ? QStringLiteral("bad_token") : QStringLiteral("token_required"),
                    shown ? QStringLiteral("the token is not the station's; the connection is closed")
                          : QStringLiteral("send {\"cmd\": \"auth\", \"token\": ...} first; the connection is closed"),
                    parsed.Request ? parsed.Request->Name : parsed.Error.Name,
                    parsed.Request ? parsed.Request->Id : parsed.Error.Id});
    client->CloseAfterSending();
    return;
  }
  if (!parsed.Request) {
    Refuse(client, parsed.Error);
    return;
  }
  Answer(client, *parsed.Request);
}

bool TControlPort::KnownPort(const QString& port) const {
  if (!FStation) return false;
  const std::vector<TStationBay*> bays = FStation->Bays();
  return std::any_of(bays.begin(), bays.end(), [&port](const TStationBay* b) { return b->Port() == port; });
}

void TControlPort::Answer(TControlClient* client, const TControlRequest& request) {
  const bool commands = request.Command == TControlCommand::Start || request.Command == TControlCommand::Stop ||
                        request.Command == TControlCommand::Wait;
  if (commands && (!FStation || !FStation->Running())) {
    Refuse(client, {QStringLiteral("not_running"), QStringLiteral("the station is ending; it takes no command"),
                    request.Name, request.Id});
    return;
  }
  if (commands && !request.Port.isEmpty() && !KnownPort(request.Port)) {
    QStringList ports;
    if (FStation)
      for (const TStationBay* b : FStation->Bays()) ports << b->Port();
    Refuse(client, {QStringLiteral("unknown_port"),
                    QStringLiteral("no bay has the port \"%1\"; the bays are: %2")
                        .arg(request.Port, ports.isEmpty() ? QStringLiteral("none") : ports.join(QStringLiteral(", "))),
                    request.Name, request.Id});
    return;
  }
  switch (request.Command) {
    case TControlCommand::Auth:
    case TControlCommand::Status: break;
    case TControlCommand::Start: FStation->StartBays(request.Port); break;
    case TControlCommand::Stop: FStation->StopBays(request.Port); break;
    case TControlCommand::Wait:
      // Answered with the next board's record (of that bay, or of any).
      FWaiters.push_back({client, request});
      return;
  }
  client->Send(ControlLine(ControlReply(request, request.Command == TControlCommand::Auth ? QJsonObject() : Status())));
}

QJsonObject TControlPort::Status() const {
  std::vector<TControlBayStatus> bays;
  TControlCounts counts;
  bool running = false, loop = false;
  if (FStation) {
    running = FStation->Running();
    loop = FStation->Settings().Loop;
    for (const TStationBay* bay : FStation->Bays()) {
      const TBayDisplay& d = bay->Display();
      TControlBayStatus s;
      s.Port = bay->Port();
      s.State = StateOf(*bay);
      s.Text = d.State;
      s.SerialNo = d.SerialNo;
      s.SerialNumber = d.SerialNumber;
      s.Step = d.Step >= 0 ? kStepKeys[static_cast<size_t>(d.Step & 3)] : nullptr;
      s.Page = d.Page;
      s.Pages = d.Pages;
      s.Results = d.Results;
      s.Boards = d.Boards;
      s.LastVerdict = VerdictKey(d.Verdict);
      bays.push_back(s);
    }
    counts.AlreadyWritten = FStation->AlreadyWritten();
    counts.Boards = static_cast<int>(FStation->Records().size()) - counts.AlreadyWritten;
    counts.Passed = FStation->Passed();
    counts.Failed = FStation->Failed();
  }
  return ControlStatusFields(running, loop, bays, counts, kStepKeys);
}

void TControlPort::Broadcast(const QJsonObject& event) {
  const QByteArray line = ControlLine(event);
  // A client dropped on the way leaves the list; the copy stays whole.
  const std::vector<TControlClient*> clients = FClients;
  for (TControlClient* client : clients)
    if (!client->Gone() && client->Trusted()) client->Send(line);
}

void TControlPort::BoardCount(int bay, const TBayDisplay& display) {
  TSeenBay& seen = FSeen[bay];
  if (display.Boards <= seen.Boards) return;
  seen.Boards = display.Boards;
  seen.Results = {kNotRun, kNotRun, kNotRun, kNotRun};
  Broadcast(ControlBoardStartedEvent(display.Port, display.Boards));
}

void TControlPort::BayAdded(int bay, const TBayDisplay& display) {
  if (FNext) FNext->BayAdded(bay, display);
  FSeen[bay] = {display.Boards, display.Results};
}

void TControlPort::BayChanged(int bay, const TBayDisplay& display) {
  if (FNext) FNext->BayChanged(bay, display);
  BoardCount(bay, display);
  TSeenBay& seen = FSeen[bay];
  for (size_t step = 0; step < display.Results.size(); ++step) {
    if (display.Results[step] == seen.Results[step]) continue;
    seen.Results[step] = display.Results[step];
    if (display.Results[step] != kNotRun)
      Broadcast(ControlStepDoneEvent(display.Port, kStepKeys[step], display.Results[step]));
  }
}

void TControlPort::BayRemoved(int bay, const QString& port) {
  if (FNext) FNext->BayRemoved(bay, port);
  FSeen.erase(bay);
}

void TControlPort::UnitFinished(int bay, const TUnitRecord& record) {
  if (FNext) FNext->UnitFinished(bay, record);
  // A board that ends before its bay shows a change (a mismatch, one already
  // written) has its start said first.
  if (FStation)
    if (const TStationBay* b = FStation->Bay(bay)) BoardCount(bay, b->Display());
  // The record has the steps' results; the bay's tile repeats them.
  FSeen[bay].Results = record.Results;
  const QJsonObject json = UnitRecordJson(record);
  Broadcast(ControlBoardEndedEvent(record.Port, json));
  std::vector<TWaiter> answered;
  for (auto it = FWaiters.begin(); it != FWaiters.end();) {
    if (it->Request.Port.isEmpty() || it->Request.Port == record.Port) {
      answered.push_back(*it);
      it = FWaiters.erase(it);
    } else {
      ++it;
    }
  }
  for (const TWaiter& w : answered) {
    QJsonObject fields;
    fields.insert(QStringLiteral("port"), record.Port);
    fields.insert(QStringLiteral("record"), json);
    if (!w.Client->Gone()) w.Client->Send(ControlLine(ControlReply(w.Request, fields)));
  }
}

void TControlPort::Note(const QString& text) {
  if (FNext) FNext->Note(text);
}
