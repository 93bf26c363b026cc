#pragma once
// Decides when a command-line run is over and with which exit status: the
// first cause that ends the run wins, later ones are only printed.

#include <QObject>
#include <QString>
#include <optional>

#include "Exitstatus.h"

class RunController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Ends the run: Qt's event loops (also a modal one) are left once the
  // handler that called this has returned.
  void Finish(ExitStatus status, const QString& reason = {});
  // Remembers a cause without ending the run yet (it wins over later ones).
  void Note(ExitStatus status, const QString& reason);
  // Ends the run as the logic's run ended: `status` is that end's own
  // (StatusOfEnd) and wins over a cause only noted on the way, whose words
  // stay the reason. A run already finished keeps its status.
  void FinishRun(ExitStatus status, const QString& reason);

  bool Finished() const { return FFinished; }
  std::optional<ExitStatus> Status() const { return FStatus; }
  QString Reason() const { return FReason; }

 private:
  bool FFinished = false;
  std::optional<ExitStatus> FStatus;
  QString FReason;
};
