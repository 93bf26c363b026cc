#include "Runreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Deviceregisters.h"
#include "Unwrittenreport.h"

const std::array<const char*, 4> kStepCaptions = {
    "Flash write :", "Eeprom write :", "Flash verify :", "Eeprom verify :"};
const std::array<const char*, 7> kIdentificationCaptions = {
    "Vendor name :", "Product code :", "Revision :", "URL :", "Product name :", "Model name :", "Application :"};

namespace {

bool StepReported(const RunReport& report, size_t step) {
  switch (report.Steps) {
    case ReportedSteps::All: return true;
    case ReportedSteps::VerifyOnly: return step >= 2;
    case ReportedSteps::None: return false;
  }
  return true;
}

struct DirectCommandWords {
  const char* Caption;
  uint16_t Register;
  uint16_t Value;
};

DirectCommandWords WordsOf(DirectCommandName command) {
  switch (command) {
    case DirectCommandName::GotoApp: return {"Goto app.", DeviceRegisters::RunApplicationRegister, 1};
    case DirectCommandName::EraseAll: return {"EraseAll", DeviceRegisters::EraseAllRegister, 32};
    case DirectCommandName::None: break;
  }
  return {"", 0, 0};
}

}  // namespace

QStringList ResultLines(const RunReport& report) {
  QStringList lines;
  for (size_t i = 0; i < kStepCaptions.size(); ++i)
    if (StepReported(report, i))
      lines << QLatin1String(kStepCaptions[i]) + QLatin1Char(' ') + StepResultText(report.Results[i]);
  if (report.DirectCommand != DirectCommandName::None && report.Acknowledged) {
    QString outcome = *report.Acknowledged ? QStringLiteral("acknowledged") : QStringLiteral("not acknowledged");
    // An erase is done once the device answers again.
    if (report.DirectCommand == DirectCommandName::EraseAll && *report.Acknowledged)
      outcome = report.Erased ? QStringLiteral("flash erased")
                              : QStringLiteral("acknowledged, but the device did not answer again");
    lines << QLatin1String(WordsOf(report.DirectCommand).Caption) + QStringLiteral(" : ") + outcome;
  }
  return lines;
}

QJsonObject ReportFields(const RunReport& r) {
  QJsonObject results, pages;
  for (size_t i = 0; i < kStepKeys.size(); ++i) {
    if (!StepReported(r, i)) continue;
    results.insert(QLatin1String(kStepKeys[i]), StepResultText(r.Results[i]));
    pages.insert(QLatin1String(kStepKeys[i]), r.PagesSent[i]);
  }
  QJsonObject device;
  device.insert(QStringLiteral("port"), r.Port);
  device.insert(QStringLiteral("adapter_index"), r.AdapterIndex);
  // The board the search found; a run that found another one when it read
  // the identification again names that one beside it.
  if (r.BoardIdentity)
    device.insert(QStringLiteral("identification"), IdentificationJson(*r.BoardIdentity));
  else if (r.Wire.HaveIdentification)
    device.insert(QStringLiteral("identification"), IdentificationJson(r.Wire.Identification));
  else
    device.insert(QStringLiteral("identification"), QJsonValue::Null);
  device.insert(QStringLiteral("changed_identification"),
                r.ChangedIdentity ? QJsonValue(IdentificationJson(*r.ChangedIdentity)) : QJsonValue::Null);
  QJsonObject texts;
  for (size_t i = 0; i < r.Texts.size(); ++i) {
    QString key = QLatin1String(kIdentificationCaptions[i]);
    key.chop(2);  // " :"
    texts.insert(key, r.Texts[i]);
  }
  device.insert(QStringLiteral("texts"), texts);
  device.insert(QStringLiteral("bootloader_version"),
                r.Wire.BootloaderVersion >= 0 ? QJsonValue(r.Wire.BootloaderVersion) : QJsonValue::Null);

  QJsonObject wire;
  wire.insert(QStringLiteral("transactions"), static_cast<qint64>(r.Wire.Transactions));
  wire.insert(QStringLiteral("attempts"), static_cast<qint64>(r.Wire.Attempts));
  wire.insert(QStringLiteral("retries"), static_cast<qint64>(r.Wire.Retries));
  wire.insert(QStringLiteral("unanswered"), static_cast<qint64>(r.Wire.Unanswered));
  wire.insert(QStringLiteral("bytes_sent"), static_cast<qint64>(r.Wire.BytesSent));
  wire.insert(QStringLiteral("bytes_received"), static_cast<qint64>(r.Wire.BytesReceived));
  // Page commands the device acknowledged, read off the frames themselves.
  QJsonObject acknowledged;
  for (size_t i = 0; i < kStepKeys.size(); ++i)
    acknowledged.insert(QLatin1String(kStepKeys[i]), static_cast<qint64>(r.Wire.Pages[i]));
  wire.insert(QStringLiteral("pages_acknowledged"), acknowledged);

  QJsonObject o;
  if (r.Steps != ReportedSteps::None) {
    o.insert(QStringLiteral("results"), results);
    o.insert(QStringLiteral("pages_sent"), pages);
  }
  if (r.Steps == ReportedSteps::All) o.insert(QStringLiteral("erased"), r.Erased);
  if (r.DirectCommand != DirectCommandName::None) {
    const DirectCommandWords words = WordsOf(r.DirectCommand);
    QJsonObject command;
    command.insert(QStringLiteral("name"), QLatin1String(words.Caption));
    command.insert(QStringLiteral("register"), words.Register);
    command.insert(QStringLiteral("value"), words.Value);
    command.insert(QStringLiteral("acknowledged"), r.Acknowledged.value_or(false));
    if (r.DirectCommand == DirectCommandName::EraseAll) command.insert(QStringLiteral("answered_again"), r.Erased);
    o.insert(QStringLiteral("command"), command);
  }
  o.insert(QStringLiteral("wire"), wire);
  o.insert(QStringLiteral("elapsed_seconds"), r.ElapsedSeconds);
  o.insert(QStringLiteral("device"), device);
  if (r.MemoriesMatch) o.insert(QStringLiteral("memories_match"), *r.MemoriesMatch);
  if (r.FileCheck) o.insert(QStringLiteral("unwritten"), UnwrittenJson(*r.FileCheck));
  return o;
}

void AddToReport(const RunReport& r, CommandReport* report) {
  if (!report) return;
  report->Merge(ReportFields(r));
  if (!r.Reason.isEmpty()) {
    report->SetMessage(r.Reason);
    report->SetReason(r.Detail.isEmpty() ? r.Reason : r.Detail);
  }
}
