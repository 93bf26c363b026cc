#pragma once
// How a run without an operator (the command line, a station's bay) answers
// the window's questions: one table of answers by message id, each from what
// the run was asked to do, and every other box by its default button. No
// answer writes where the operator's default would not: a box whose default
// is not among its buttons gets its most cautious one.

#include <QString>

#include "Operatormessages.h"
#include "View.h"

struct THeadlessChoices {
  // Yes to "Do you want to start update device?": the run writes the file.
  // The commands that write no file (verify, start, erase) answer No.
  bool Write = true;
  // Yes to "Write successful. Would you like to run application ?".
  bool RunApplication = false;
  // Yes to "... Write the rest?": write a file some of whose data no memory takes.
  bool AllowUnwritten = false;
};

class THeadlessAnswers {
 public:
  explicit THeadlessAnswers(const THeadlessChoices& choices = {}) : FChoices(choices) {}

  // The button pressed on the box of message `id` that offers `buttons`.
  TModalResult Answer(TMessageId id, unsigned buttons, TMsgButton defaultButton) const;

 private:
  THeadlessChoices FChoices;
};

// The answer to a box that no choice decides: its default button, or the
// most cautious of Cancel, No, OK and Yes that it offers.
TModalResult DefaultAnswer(unsigned buttons, TMsgButton defaultButton);

// "Yes", "No", "OK", "Cancel", as the command line reports an answer.
QString AnswerText(TModalResult answer);
