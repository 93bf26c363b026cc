#include "Commandreport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "Interruption.h"
#include "Processstreams.h"
#include "Quotedtext.h"

void CommandReport::Merge(const QJsonObject& fields) {
  for (auto it = fields.begin(); it != fields.end(); ++it) FFields.insert(it.key(), it.value());
}

ExitStatus CommandReport::Finish(ExitStatus status, int signo) {
  if (!FEnabled || FWritten) return status;
  FWritten = true;
  QJsonObject o = FFields;
  const int shown = signo ? 128 + signo : ToInt(status);
  o.insert(QStringLiteral("exit_status"), shown);
  o.insert(QStringLiteral("ok"), shown == 0);
  o.insert(QStringLiteral("message"), shown == 0 || FMessage.isEmpty() ? QJsonValue::Null : QJsonValue(FMessage));
  const QString& reason = FReason.isEmpty() ? FMessage : FReason;
  o.insert(QStringLiteral("reason"), shown == 0 || FMessage.isEmpty() ? QJsonValue::Null : QJsonValue(reason));
  o.insert(QStringLiteral("interrupted"), signo ? QJsonValue(QLatin1String(SignalName(signo))) : QJsonValue::Null);
  o.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(FWarnings));
  return StatusAfterReport(status, WriteToStdout(QJsonDocument(JsonTexts(o)).toJson(QJsonDocument::Compact) + '\n'));
}
