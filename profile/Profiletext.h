#pragma once
// A sentence of the profile check kept as its format and its values, so that
// a front end can word it in its operator's language. Words() is the English
// sentence the command line prints.

#include <string>
#include <string_view>
#include <vector>

// Marks a format that the windows show in the operator's language: lupdate
// reads the mark (context and text); the text itself stays as it is here.
#define QUARNEL_TRANSLATABLE(context, text) text

struct TProfileText {
  // "no section [%1]; did you mean %2?": %1, %2, ... stand for Args; a
  // literal (a name from the file, a number) is its own words.
  std::string Format;
  std::vector<TProfileText> Args;
  bool Literal = false;

  std::string Words() const;
};

// A value as it stands, never worded again.
TProfileText ProfileLiteral(std::string text);

// `format` with each %1 ... %9 replaced by its value in one pass: a value that
// itself holds "%1" stays as it is.
std::string FillProfileFormat(std::string_view format, const std::vector<std::string>& values);
