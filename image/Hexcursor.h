#pragma once
// Reads hexadecimal record text from a block source the way the record
// readers need it: skip to the next colon (or past blanks), then take a fixed
// number of characters in one piece, wherever the block boundaries fall.
// Keeps the line number for messages.

#include <cstddef>
#include <string>

#include "Hextextsource.h"

class THexCursor {
 public:
  explicit THexCursor(THexTextSource& source) : FSource(source) {}

  // Skips every character up to and including the next ':'. false when the
  // text ends (or reading fails) first.
  bool SkipToColon();

  // Skips spaces, tabs and line ends and returns the next other character,
  // consumed; -1 when the text ends (or reading fails) first. Records that
  // stand one per line, such as S-records, start after nothing else.
  int NextNonBlank();

  // The next `count` characters, contiguous: either inside the current block
  // or copied into `scratch` (which holds at least `count` characters).
  // nullptr when the text ends (or reading fails) first.
  const char* Take(std::size_t count, char* scratch);

  // The rest of the current line: its line end is consumed (and counted), at
  // most `limit` of its characters are kept in `line` and the others skipped.
  // false when the text has ended (or reading failed) with nothing left.
  bool TakeLine(std::string& line, std::size_t limit);

  // 1-based line of the character read last; a line end that closes the
  // text does not open a new line.
  int Line() const { return FLine - (FAtEnd && FLastWasNewline && FLine > 1 ? 1 : 0); }
  bool ReadFailed() const { return FReadFailed; }

 private:
  bool Refill();
  void CountLines(const char* from, const char* to);

  THexTextSource& FSource;
  const char* FPos = nullptr;
  const char* FEnd = nullptr;
  int FLine = 1;
  bool FLastWasNewline = false;
  bool FAtEnd = false;
  bool FReadFailed = false;
};
