#pragma once
// The one JSON object a command prints on stdout under --json, in every case:
// usage errors, refusals, failures, interruptions and successes alike. The
// commands add their own keys; the object always carries "exit_status" (what
// the shell sees), "ok" (true only for 0), "message" (what ended the command
// when it failed, or null), "reason" (the same as stderr gives it, with the
// line, the file or the steps done that the message leaves out; null with
// the message), "interrupted" (the signal's name, or null) and "warnings".
// cli/report.schema.json describes it.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "Exitstatus.h"

class CommandReport {
 public:
  explicit CommandReport(bool enabled) : FEnabled(enabled) {}

  bool Enabled() const { return FEnabled; }
  // The command's own keys; later values replace earlier ones.
  void Merge(const QJsonObject& fields);
  void AddWarning(const QString& text) { FWarnings << text; }
  // What ended the command. A later call replaces an earlier one; an error
  // line only fills it (and the reason) while nothing better is known.
  void SetMessage(const QString& text) { FMessage = text; }
  // The detail of what ended it; the message stands in when none is given.
  void SetReason(const QString& text) { FReason = text; }
  void NoteError(const QString& text) {
    if (FMessage.isEmpty()) FMessage = text;
    if (FReason.isEmpty()) FReason = text;
  }

  // Writes the object once (later calls write nothing) and returns the
  // status to end with: `status`, or 6 when a success could not be reported.
  // `signo` non-zero: the command was ended by that signal (exit 128 + signo).
  ExitStatus Finish(ExitStatus status, int signo = 0);

 private:
  bool FEnabled;
  bool FWritten = false;
  QJsonObject FFields;
  QStringList FWarnings;
  QString FMessage;
  QString FReason;
};
