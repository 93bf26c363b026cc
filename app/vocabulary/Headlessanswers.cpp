#include "Headlessanswers.h"

#include <array>

namespace {

TModalResult ResultOf(TMsgButton b) {
  switch (b) {
    case mbYes: return TModalResult::mrYes;
    case mbNo: return TModalResult::mrNo;
    case mbCancel: return TModalResult::mrCancel;
    case mbOK: return TModalResult::mrOk;
  }
  return TModalResult::mrNone;
}

// Which of the run's choices answers a question.
enum class TChoice {
  Write,           // the run writes the file
  RunApplication,  // the application is started after a successful write
  AllowUnwritten,  // a file is written in part
  CloseAlways,     // the run closes the connection only when it means to: Yes
};

struct TQuestion {
  TMessageId Id;
  TChoice Choice;
};

// The questions the window asks; each is Yes only when the run was asked for
// what Yes does.
constexpr std::array<TQuestion, 4> kQuestions = {{
    {TMessageId::StartUpdateQuestion, TChoice::Write},
    {TMessageId::RunApplicationQuestion, TChoice::RunApplication},
    {TMessageId::UnwrittenDataQuestion, TChoice::AllowUnwritten},
    // Asked when the headless view itself closes the connection (a station's
    // bay after its board), never while a run wants it.
    {TMessageId::CloseConnectionQuestion, TChoice::CloseAlways},
}};

}  // namespace

TModalResult DefaultAnswer(unsigned buttons, TMsgButton defaultButton) {
  if (buttons & defaultButton) return ResultOf(defaultButton);
  // No default to follow: the answer that does least.
  for (TMsgButton b : {mbCancel, mbNo, mbOK, mbYes})
    if (buttons & b) return ResultOf(b);
  return TModalResult::mrOk;
}

TModalResult THeadlessAnswers::Answer(TMessageId id, unsigned buttons, TMsgButton defaultButton) const {
  for (const TQuestion& q : kQuestions) {
    if (q.Id != id) continue;
    bool yes = true;
    switch (q.Choice) {
      case TChoice::Write: yes = FChoices.Write; break;
      case TChoice::RunApplication: yes = FChoices.RunApplication; break;
      case TChoice::AllowUnwritten: yes = FChoices.AllowUnwritten; break;
      case TChoice::CloseAlways: yes = true; break;
    }
    // A box that does not offer the answer is answered as it would be
    // without the choice.
    const TMsgButton button = yes ? mbYes : mbNo;
    if (buttons & button) return ResultOf(button);
    break;
  }
  return DefaultAnswer(buttons, defaultButton);
}

QString AnswerText(TModalResult answer) {
  switch (answer) {
    case TModalResult::mrYes: return QStringLiteral("Yes");
    case TModalResult::mrNo: return QStringLiteral("No");
    case TModalResult::mrOk: return QStringLiteral("OK");
    case TModalResult::mrCancel: return QStringLiteral("Cancel");
    case TModalResult::mrNone: break;
  }
  return QStringLiteral("-");
}
