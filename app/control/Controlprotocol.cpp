#include "Controlprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <utility>

namespace {

struct TCommandName {
  const char* Name;
  TControlCommand Command;
  bool TakesPort;
};

// Every command, with whether it may name one bay.
constexpr TCommandName kCommands[] = {
    {"auth", TControlCommand::Auth, false},  {"status", TControlCommand::Status, false},
    {"start", TControlCommand::Start, true}, {"stop", TControlCommand::Stop, true},
    {"wait", TControlCommand::Wait, true},
};

QString CommandList() {
  QStringList names;
  for (const TCommandName& c : kCommands) names << QLatin1String(c.Name);
  return names.join(QStringLiteral(", "));
}

TControlParse Refuse(QString code, QString message, QString name = {}, QJsonValue id = QJsonValue::Undefined) {
  TControlParse p;
  p.Error = {std::move(code), std::move(message), std::move(name), std::move(id)};
  return p;
}

}  // namespace

TControlParse ParseControlLine(const QByteArray& line) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return Refuse(QStringLiteral("malformed"),
                  QStringLiteral("the line is not JSON (%1 at offset %2); send one object a line, such as "
                                 "{\"cmd\": \"status\"}")
                      .arg(parseError.errorString())
                      .arg(parseError.offset));
  if (!doc.isObject())
    return Refuse(QStringLiteral("malformed"),
                  QStringLiteral("the line is JSON but not an object; send one object a line, such as "
                                 "{\"cmd\": \"status\"}"));
  const QJsonObject o = doc.object();
  const QJsonValue id = o.value(QStringLiteral("id"));
  const QJsonValue cmd = o.value(QStringLiteral("cmd"));
  if (!cmd.isString())
    return Refuse(QStringLiteral("malformed"),
                  QStringLiteral("the object names no command: \"cmd\" must be one of %1").arg(CommandList()), {}, id);
  const QString name = cmd.toString();
  const TCommandName* known = nullptr;
  for (const TCommandName& c : kCommands)
    if (name == QLatin1String(c.Name)) known = &c;
  if (!known)
    return Refuse(QStringLiteral("unknown_command"),
                  QStringLiteral("unknown command \"%1\"; the commands are %2").arg(name, CommandList()), name, id);
  TControlRequest request;
  request.Command = known->Command;
  request.Name = name;
  request.Id = id;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString key = it.key();
    if (key == QLatin1String("cmd") || key == QLatin1String("id")) continue;
    if (key == QLatin1String("port") && known->TakesPort) {
      // A bay is named by its port as the station lists it; a mistyped one
      // must not pass for "every bay".
      if (!it.value().isString() || it.value().toString().isEmpty())
        return Refuse(QStringLiteral("malformed"), QStringLiteral("\"port\" must be a port's name"), name, id);
      request.Port = it.value().toString();
    } else if (key == QLatin1String("token") && request.Command == TControlCommand::Auth) {
      if (!it.value().isString())
        return Refuse(QStringLiteral("malformed"), QStringLiteral("\"token\" must be a string"), name, id);
      request.Token = it.value().toString();
    } else {
      return Refuse(QStringLiteral("unknown_field"), QStringLiteral("\"%1\" takes no field \"%2\"").arg(name, key),
                    name, id);
    }
  }
  if (request.Command == TControlCommand::Auth && !o.contains(QStringLiteral("token")))
    return Refuse(QStringLiteral("malformed"), QStringLiteral("\"auth\" needs the \"token\""), name, id);
  TControlParse p;
  p.Request = request;
  return p;
}

QByteArray ControlLine(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject ControlReply(const TControlRequest& request, const QJsonObject& fields) {
  QJsonObject o = fields;
  o.insert(QStringLiteral("reply"), request.Name);
  o.insert(QStringLiteral("ok"), true);
  if (!request.Id.isUndefined()) o.insert(QStringLiteral("id"), request.Id);
  return o;
}

QJsonObject ControlErrorReply(const TControlError& error) {
  QJsonObject o;
  o.insert(QStringLiteral("reply"), error.Name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(error.Name));
  o.insert(QStringLiteral("ok"), false);
  o.insert(QStringLiteral("error"), error.Code);
  o.insert(QStringLiteral("message"), error.Message);
  if (!error.Id.isUndefined()) o.insert(QStringLiteral("id"), error.Id);
  return o;
}

const char* ControlBayStateKey(TControlBayState state) {
  switch (state) {
    case TControlBayState::Stopped: return "stopped";
    case TControlBayState::Searching: return "searching";
    case TControlBayState::Writing: return "writing";
    case TControlBayState::Stopping: return "stopping";
    case TControlBayState::Done: return "done";
  }
  return "stopped";
}

QJsonObject ControlStatusFields(bool running, bool loop, const std::vector<TControlBayStatus>& bays,
                                const TControlCounts& counts, const std::array<const char*, 4>& stepKeys) {
  QJsonArray list;
  for (const TControlBayStatus& b : bays) {
    QJsonObject bay;
    bay.insert(QStringLiteral("port"), b.Port);
    bay.insert(QStringLiteral("state"), QLatin1String(ControlBayStateKey(b.State)));
    bay.insert(QStringLiteral("text"), b.Text);
    bay.insert(QStringLiteral("serial_no"), b.SerialNo >= 0 ? QJsonValue(b.SerialNo) : QJsonValue(QJsonValue::Null));
    // As the record's "serial" gives its "number".
    bay.insert(QStringLiteral("serial_number"),
               b.SerialNumber ? QJsonValue(static_cast<qint64>(*b.SerialNumber)) : QJsonValue(QJsonValue::Null));
    bay.insert(QStringLiteral("step"), b.Step ? QJsonValue(QLatin1String(b.Step)) : QJsonValue(QJsonValue::Null));
    bay.insert(QStringLiteral("page"), b.Page);
    bay.insert(QStringLiteral("pages"), b.Pages);
    QJsonObject results;
    for (size_t i = 0; i < stepKeys.size(); ++i) results.insert(QLatin1String(stepKeys[i]), b.Results[i]);
    bay.insert(QStringLiteral("results"), results);
    bay.insert(QStringLiteral("boards"), b.Boards);
    bay.insert(QStringLiteral("last_verdict"),
               b.LastVerdict.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(b.LastVerdict));
    list.append(bay);
  }
  QJsonObject totals;
  totals.insert(QStringLiteral("boards"), counts.Boards);
  totals.insert(QStringLiteral("passed"), counts.Passed);
  totals.insert(QStringLiteral("failed"), counts.Failed);
  totals.insert(QStringLiteral("already_written"), counts.AlreadyWritten);
  QJsonObject o;
  o.insert(QStringLiteral("running"), running);
  o.insert(QStringLiteral("loop"), loop);
  o.insert(QStringLiteral("bays"), list);
  o.insert(QStringLiteral("totals"), totals);
  return o;
}

namespace {
QJsonObject Event(const char* name, const QString& port) {
  QJsonObject o;
  o.insert(QStringLiteral("event"), QLatin1String(name));
  if (!port.isNull()) o.insert(QStringLiteral("port"), port);
  return o;
}
}  // namespace

QJsonObject ControlHelloEvent(bool tokenRequired) {
  QJsonObject o = Event("hello", QString());
  o.insert(QStringLiteral("protocol"), kControlProtocolVersion);
  o.insert(QStringLiteral("token_required"), tokenRequired);
  return o;
}

QJsonObject ControlBoardStartedEvent(const QString& port, int board) {
  QJsonObject o = Event("board_started", port);
  o.insert(QStringLiteral("board"), board);
  return o;
}

QJsonObject ControlStepDoneEvent(const QString& port, const char* step, const QString& result) {
  QJsonObject o = Event("step_done", port);
  o.insert(QStringLiteral("step"), QLatin1String(step));
  o.insert(QStringLiteral("result"), result);
  return o;
}

QJsonObject ControlBoardEndedEvent(const QString& port, const QJsonObject& record) {
  QJsonObject o = Event("board_ended", port);
  o.insert(QStringLiteral("record"), record);
  return o;
}
