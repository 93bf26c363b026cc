// How a run without an operator answers the window's boxes, one row per box
// and choice: the command line and a station's bays both answer this way.

#include "Headlessanswers.h"

#include <gtest/gtest.h>

namespace {

struct AnswerCase {
  const char* Name;
  THeadlessChoices Choices;
  TMessageId Id;
  unsigned Buttons;
  TMsgButton Default;
  TModalResult Expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.Name; }

class HeadlessAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HeadlessAnswer, PressesTheButtonTheRunWasAskedFor) {
  const AnswerCase& c = GetParam();
  EXPECT_EQ(THeadlessAnswers(c.Choices).Answer(c.Id, c.Buttons, c.Default), c.Expected);
}

constexpr THeadlessChoices kWrite{true, false, false};
constexpr THeadlessChoices kNoWrite{false, false, false};
constexpr THeadlessChoices kEverything{true, true, true};
constexpr unsigned kYesNoCancel = mbYes | mbNo | mbCancel;
constexpr unsigned kYesNo = mbYes | mbNo;
using M = TMessageId;
using R = TModalResult;

INSTANTIATE_TEST_SUITE_P(
    Boxes, HeadlessAnswer,
    ::testing::Values(
        AnswerCase{"startUpdateWhenWriting", kWrite, M::StartUpdateQuestion, kYesNoCancel, mbYes, R::mrYes},
        // verify, start and erase write no file.
        AnswerCase{"startUpdateWhenNotWriting", kNoWrite, M::StartUpdateQuestion, kYesNoCancel, mbYes, R::mrNo},
        AnswerCase{"runApplicationNotAsked", kWrite, M::RunApplicationQuestion, kYesNo, mbYes, R::mrNo},
        AnswerCase{"runApplicationAsked", kEverything, M::RunApplicationQuestion, kYesNo, mbYes, R::mrYes},
        AnswerCase{"writeTheRestNotAllowed", kWrite, M::UnwrittenDataQuestion, kYesNo, mbNo, R::mrNo},
        AnswerCase{"writeTheRestAllowed", kEverything, M::UnwrittenDataQuestion, kYesNo, mbNo, R::mrYes},
        AnswerCase{"closeConnection", kNoWrite, M::CloseConnectionQuestion, kYesNoCancel, mbYes, R::mrYes},
        AnswerCase{"messageBox", kWrite, M::DeviceNotRespond, mbOK, mbOK, R::mrOk},
        AnswerCase{"profileProblems", kWrite, M::ProfileProblems, mbOK, mbOK, R::mrOk},
        // A box no choice decides follows its default...
        AnswerCase{"unknownQuestionDefaultNo", kEverything, M::ErrorDisplay, kYesNo, mbNo, R::mrNo},
        // ... and without one offered, does least.
        AnswerCase{"cancelAlone", kEverything, M::ErrorDisplay, mbCancel, mbYes, R::mrCancel},
        AnswerCase{"yesNoWithoutItsDefault", kEverything, M::ErrorDisplay, kYesNo, mbCancel, R::mrNo},
        AnswerCase{"yesOrOkWithoutItsDefault", kEverything, M::ErrorDisplay, mbYes | mbOK, mbNo, R::mrOk},
        AnswerCase{"yesAlone", kNoWrite, M::ErrorDisplay, mbYes, mbNo, R::mrYes},
        // A question whose box lacks the chosen button is answered as any box.
        AnswerCase{"startUpdateOfferingOkOnly", kNoWrite, M::StartUpdateQuestion, mbOK, mbOK, R::mrOk}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
