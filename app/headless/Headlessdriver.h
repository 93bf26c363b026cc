#pragma once
// One run of the main window's logic and its port search without an
// operator, as the command line's flash, verify, start and erase and every
// bay of a station make it. What they do alike is done here, one way:
//   - the file to write reaches the run by a call (OfferFirmwareFile), never
//     through the profile;
//   - the window's questions are answered as the run was asked
//     (THeadlessAnswers);
//   - the file dialog, opened when a device is accepted without a file
//     offered, is answered with the run's file, and a run that writes then
//     presses Write, once per board;
//   - the search window's OK is pressed as soon as the search found its
//     device, instead of its countdown;
//   - a found device has the connect time to be accepted: still
//     "Connecting..." after it, its bootloader does not run;
//   - at a time limit the run ends where it stands, and the links are drained.
// What the operator is told stays the front end's (its views).

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

#include "Headlessanswers.h"
#include "Operatormessages.h"
#include "View.h"

class TMainForm;
class TPortSearchForm;
class TModbusConnection;

struct THeadlessRunChoices {
  // The file written or verified; empty for the commands that read none.
  QString File;
  THeadlessChoices Answers;
  // How long a found device may stay "Connecting..." before it is given up.
  double ConnectTimeoutSeconds = 30;
};

class THeadlessDriver : public QObject {
  Q_OBJECT

 public:
  // The forms and their views are the front end's and outlive the driver.
  THeadlessDriver(TMainForm& main, IFormView& mainView, TPortSearchForm& search, IFormView& searchView,
                  const THeadlessRunChoices& choices);

  const THeadlessRunChoices& Choices() const { return FChoices; }

  // The button pressed on the box of `message`.
  TModalResult Answer(const TFormMessage& message, unsigned buttons, TMsgButton defaultButton) const;
  // The file dialog's answer: the run's file, or none for a run that reads
  // none. A run that writes presses Write once it has returned.
  std::optional<QString> AnswerOpenDialog();
  // Another board: Write may be pressed again.
  void NewBoard() { FWritePressed = false; }

  // The search found its device: its OK, now. The time the device has to be
  // accepted starts.
  void PressSearchOk();
  void StopAcceptanceLimit() { FAcceptance.stop(); }

  // A time limit passed: nothing queued goes out, and the logic's run ends
  // where it stands (a completion still on its way finds no run).
  void HaltAtTimeLimit();
  // Both forms' links.
  std::vector<TModbusConnection*> Links() const;
  // Waits until the links are idle. With `deliver` completions reach their
  // handlers meanwhile (a normal end: what was queued goes out, as while a
  // window stays open); without, the queued requests are dropped first and
  // only the transaction on the line ends.
  void Drain(bool deliver, int limitMs);

 signals:
  // The device found is still "Connecting..." after the connect time.
  void AcceptanceLimitPassed();

 private:
  TMainForm& FMain;
  IFormView& FMainView;
  TPortSearchForm& FSearch;
  IFormView& FSearchView;
  THeadlessRunChoices FChoices;
  THeadlessAnswers FAnswers;
  bool FWritePressed = false;
  QTimer FAcceptance;
};
