#pragma once
// The end of a run as the command line reports it: the four results in the
// window's wording on stdout, or one JSON object under --json.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "Commandreport.h"
#include "Filecheck.h"
#include "Formstate.h"
#include "Unitrecord.h"  // kStepKeys, kIdentificationKeys
#include "Wireobserver.h"

// Which of the four steps a command reports: flash all four, verify the
// two verify steps, the direct commands none.
enum class ReportedSteps { All, VerifyOnly, None };

// A direct command of the window's hidden buttons, by its caption.
enum class DirectCommandName { None, GotoApp, EraseAll };

struct RunReport {
  ReportedSteps Steps = ReportedSteps::All;
  DirectCommandName DirectCommand = DirectCommandName::None;
  std::optional<bool> Acknowledged;      // the direct command's answer, once it came
  std::array<TStepResult, 4> Results{};  // flash/EEPROM write, flash/EEPROM verify
  std::array<int, 4> PagesSent{};        // pages commanded per step
  bool Erased = false;                   // the flash was erased before the write, and the device answered again
  WireFigures Wire;
  double ElapsedSeconds = 0;
  int ExitStatus = 0;
  QString Reason;  // what ended the run, when it did not succeed, in the window's words where it has them
  QString Detail;  // the same as stderr gives it (the file's line, the steps done), when it says more
  QString Port;
  int AdapterIndex = -1;
  std::array<QString, 7> Texts;  // identification objects 0-6
  // The board the connection was for, and the other board's words where the
  // run found them when it read the identification again.
  std::optional<std::array<uint16_t, 16>> BoardIdentity;
  std::optional<std::array<uint16_t, 16>> ChangedIdentity;
  // The demo's check of the simulated device's memories against the file.
  std::optional<bool> MemoriesMatch;
  // What the check of the whole file found at the start of the write run.
  std::optional<TFileCheck> FileCheck;
};

// "Flash write : OK" and the three others, the captions of the window (the
// steps the command reports); "Goto app. : acknowledged" or "EraseAll :
// flash erased" for a direct command.
QStringList ResultLines(const RunReport& report);
// The run's keys of the JSON object (results, pages, wire figures, device).
QJsonObject ReportFields(const RunReport& report);
// Adds them to the command's object, with the reason as its message and the
// detail as its reason.
void AddToReport(const RunReport& report, CommandReport* commandReport);

extern const std::array<const char*, 4> kStepCaptions;            // "Flash write :" ...
extern const std::array<const char*, 7> kIdentificationCaptions;  // "Vendor name :" ...
