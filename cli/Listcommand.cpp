#include <CLI/CLI.hpp>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "Commands.h"
#include "Devicequery.h"
#include "Deviceregisters.h"
#include "Devicetext.h"
#include "Exitstatus.h"
#include "Helpformat.h"
#include "Interruption.h"
#include "Mismatchreplies.h"
#include "Pathtext.h"
#include "Portdiagnosis.h"
#include "Profilebridge.h"
#include "Quotedtext.h"
#include "Runreport.h"
#include "Wireobserver.h"

namespace {
namespace R = DeviceRegisters;

QString Hex4(uint16_t v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')); }

// How one adapter's turn ended.
enum class TAdapterListed { Answered, Matching, Interrupted };

// The adapter itself: its line's start and its JSON entry's first keys.
QString AdapterHeading(const PortSurvey& p, QJsonObject& entry) {
  const QString path = PathText(p.Info.Path);
  entry.insert(QStringLiteral("index"), p.Index);
  entry.insert(QStringLiteral("port"), path);
  const QString serial = DecodeDeviceText(
      QByteArrayView(p.Info.SerialNumber.data(), static_cast<qsizetype>(p.Info.SerialNumber.size())));
  entry.insert(QStringLiteral("serial_number"), serial);
  entry.insert(QStringLiteral("latency_timer_ms"), p.Info.LatencyTimerMs);
  QString line = QStringLiteral("%1  %2").arg(p.Index).arg(QuotedText(path));
  if (!p.Info.SerialNumber.empty()) line += QStringLiteral("  serial %1").arg(QuotedText(serial));
  if (p.Info.LatencyTimerMs >= 0) line += QStringLiteral("  latency %1 ms").arg(p.Info.LatencyTimerMs);
  return line;
}

// Why an answer carries no identification words.
QString NoIdentificationText(const RegisterAnswer& answer) {
  return !answer.Placed                 ? QStringLiteral("the request could not be placed")
         : answer.Status == tsException ? QStringLiteral("exception %1").arg(answer.ExceptionCode)
         : answer.Status == tsBadFrame  ? QStringLiteral("bad frames only")
         : answer.Status == tsOk        ? QStringLiteral("a short answer")
                                        : QStringLiteral("no answer");
}

// The words and texts of a device that answered, held against the profile;
// true when the profile accepts it.
bool ShowIdentification(const QString& line, const RegisterAnswer& answer, const IdentificationAnswer& texts,
                        QJsonObject& entry, CliOutput& out) {
  std::array<uint16_t, 16> words{};
  QJsonObject jsonWords;
  QStringList shown;
  for (size_t i = 0; i < 16; ++i) {
    words[i] = answer.Values[i];
    jsonWords.insert(QLatin1String(kIdentificationKeys[i]), words[i]);
    shown << QStringLiteral("%1=%2").arg(QLatin1String(kIdentificationKeys[i]), Hex4(words[i]));
  }
  const uint16_t mask = CompareWithProfile(words);
  const QString verdict = mask == 0
                              ? QStringLiteral("matches the profile (%1)").arg(ProfileDeviceName())
                              : QStringLiteral("does not match: %1 (mask %2)").arg(MismatchText(mask), Hex4(mask));
  entry.insert(QStringLiteral("identification"), jsonWords);
  entry.insert(QStringLiteral("mismatch_mask"), mask);
  entry.insert(QStringLiteral("matches"), mask == 0);
  if (mask != 0) entry.insert(QStringLiteral("mismatch"), MismatchText(mask));
  QJsonObject jsonTexts;
  QStringList textLines;
  for (size_t i = 0; i < texts.Texts.size(); ++i) {
    if (!texts.Texts[i]) continue;
    QString key = QLatin1String(kIdentificationCaptions[i]);
    key.chop(2);  // " :", as the flash report names them
    jsonTexts.insert(key, *texts.Texts[i]);
    textLines << QStringLiteral("%1 %2").arg(QLatin1String(kIdentificationCaptions[i]), QuotedText(*texts.Texts[i]));
  }
  entry.insert(QStringLiteral("texts"), jsonTexts);
  out.Result(line + QStringLiteral("  device answers, ") + verdict);
  out.Result(QStringLiteral("    ") + shown.join(QLatin1Char(' ')));
  if (!textLines.isEmpty()) out.Result(QStringLiteral("    ") + textLines.join(QStringLiteral("; ")));
  return mask == 0;
}

// One adapter: opened, asked for its device's words and texts, closed, and
// shown with its JSON entry (unless a signal came during the questions).
TAdapterListed ListAdapter(const PortSurvey& p, DeviceQuery& query, QJsonArray& jsonPorts, CliOutput& out) {
  QJsonObject entry;
  const QString line = AdapterHeading(p, entry);
  const QString latency = LatencyAdvice(p.Info);
  if (!latency.isEmpty()) out.Warning(latency);

  const FT_STATUS open = query.Open(p.Index);
  if (open != FT_OK) {
    const QString advice = OpenFailureAdvice(p.Info.Path, open);
    out.Warning(advice);
    entry.insert(QStringLiteral("error"), advice);
    out.Result(line + QStringLiteral("  cannot be opened: ") + QLatin1String(FT_StatusText(open)));
    jsonPorts.append(entry);
    return TAdapterListed::Answered;
  }
  const RegisterAnswer answer = query.ReadHoldingRegisters(R::IdentificationBlock, R::IdentificationLength);
  if (InterruptionSignal()) {  // this adapter was not listed after all
    query.Close();
    return TAdapterListed::Interrupted;
  }
  // The texts only from a device that answered at all: a silent port would cost another round of retries.
  const IdentificationAnswer texts =
      answer.Status == tsNoReply ? IdentificationAnswer{} : query.ReadIdentificationTexts();
  query.Close();
  if (!answer.Placed || answer.Status != tsOk || answer.Values.size() < 16) {
    const QString why = NoIdentificationText(answer);
    entry.insert(QStringLiteral("answer"), why);
    out.Result(line + QStringLiteral("  ") + why);
    jsonPorts.append(entry);
    return TAdapterListed::Answered;
  }
  const bool matches = ShowIdentification(line, answer, texts, entry, out);
  jsonPorts.append(entry);
  return matches ? TAdapterListed::Matching : TAdapterListed::Answered;
}

}  // namespace

int RunListCommand(const CommonOptions& common, CliOutput& out) {
  ReadProfile(PathText(common.Config));
  FT_STATUS listStatus = FT_OK;
  const std::vector<PortSurvey> ports = SurveyPorts(false, &listStatus);
  if (listStatus != FT_OK) {
    out.Error(QStringLiteral("the adapter list cannot be read: %1").arg(QLatin1String(FT_StatusText(listStatus))));
    return ToInt(ExitStatus::Refused);
  }
  QJsonArray jsonPorts;
  int matching = 0;
  DeviceQuery query;
  // --trace shows this command's frames as it does a run's.
  WireObserver wire(common.Trace ? stderr : nullptr, TraceTimeOfDay);
  wire.Attach(query.Link(), "list");
  if (ports.empty() && !out.Json())
    out.Result(QStringLiteral("no adapter: plug in the FTDI adapter, or name its port with --port (or QUARNEL_PORTS)"));
  int listed = 0;
  for (const PortSurvey& p : ports) {
    if (InterruptionSignal()) {
      out.Error(QStringLiteral("%1: %2 of %3 adapters listed")
                    .arg(InterruptionText(InterruptionSignal()))
                    .arg(listed)
                    .arg(ports.size()));
      break;
    }
    const TAdapterListed listing = ListAdapter(p, query, jsonPorts, out);
    if (listing != TAdapterListed::Interrupted) ++listed;
    if (listing == TAdapterListed::Matching) ++matching;
  }
  wire.DetachAll();
  if (out.Report()) {
    QJsonObject o;
    o.insert(QStringLiteral("adapters"), jsonPorts);
    o.insert(QStringLiteral("profile_device_name"), ProfileDeviceName());
    out.Report()->Merge(o);
    if (matching == 0) out.Report()->SetMessage(QStringLiteral("no device that the profile accepts answers"));
  }
  // Listing succeeds when a device that the profile accepts answers somewhere.
  return matching > 0 ? ToInt(ExitStatus::Ok) : ToInt(ExitStatus::Refused);
}

CliCommand ListCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine&) {
    return program.add_subcommand(
        "list", Described("List the adapters and what answers on each",
                          "List the adapters and what answers on each: identification words and texts"));
  };
  c.Needs = [](const CommandLine&) {
    CommandNeeds needs;
    needs.Progress = false;
    return needs;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunListCommand(line.Common, out); };
  return c;
}
