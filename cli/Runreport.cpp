#include "Runreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const std::array<const char*, 4> kStepCaptions = {
    "Flash write :", "Eeprom write :", "Flash verify :", "Eeprom verify :"};
const std::array<const char*, 7> kIdentificationCaptions = {
    "Vendor name :", "Product code :", "Revision :", "URL :", "Product name :", "Model name :", "Application :"};

QStringList ResultLines(const RunReport& report) {
  QStringList lines;
  for (size_t i = 0; i < kStepCaptions.size(); ++i)
    lines << QLatin1String(kStepCaptions[i]) + QLatin1Char(' ') + StepResultText(report.Results[i]);
  return lines;
}

QJsonObject ReportFields(const RunReport& r) {
  QJsonObject results, pages;
  for (size_t i = 0; i < kStepKeys.size(); ++i) {
    results.insert(QLatin1String(kStepKeys[i]), StepResultText(r.Results[i]));
    pages.insert(QLatin1String(kStepKeys[i]), r.PagesSent[i]);
  }
  QJsonObject device;
  device.insert(QStringLiteral("port"), r.Port);
  device.insert(QStringLiteral("adapter_index"), r.AdapterIndex);
  if (r.Wire.HaveIdentification) {
    QJsonObject words;
    for (size_t i = 0; i < kIdentificationKeys.size(); ++i)
      words.insert(QLatin1String(kIdentificationKeys[i]), r.Wire.Identification[i]);
    device.insert(QStringLiteral("identification"), words);
  } else {
    device.insert(QStringLiteral("identification"), QJsonValue::Null);
  }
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
  o.insert(QStringLiteral("results"), results);
  o.insert(QStringLiteral("pages_sent"), pages);
  o.insert(QStringLiteral("wire"), wire);
  o.insert(QStringLiteral("elapsed_seconds"), r.ElapsedSeconds);
  o.insert(QStringLiteral("device"), device);
  if (r.MemoriesMatch) o.insert(QStringLiteral("memories_match"), *r.MemoriesMatch);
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
