#pragma once
// A list of numbers and its state. The list is one value a line (decimal or
// 0x hex; blank lines and # comments are skipped), each value once, used from
// the top. The state (LIST.state) holds the numbers given from it so far, in
// the order given; the list goes on after them. The two are checked against
// each other every time a number is taken, so that neither can fall out of
// step with the other unseen: the numbers given must still stand at the top
// of the list in that order (numbers added at its end, comments and blank
// lines anywhere are fine), or nothing is taken and the reason says which
// line disagrees and how to go on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TListValue {
  uint64_t Value;
  int Line;  // 1-based
};

// The list's values with their lines; false with the reason (naming the
// line) for a line that is no number or a number the list gives twice.
bool ParseSerialList(const std::string& path, const std::string& text, std::vector<TListValue>* values,
                     std::string* error);

struct TListState {
  std::vector<uint64_t> Given;  // the numbers given, in order
  // A state of the older kind says only how many were given ("next N"):
  // they are taken to be the list's first N as it stands.
  std::optional<size_t> CountOnly;
};

// False when the text is no state of a list.
bool ParseListState(const std::string& text, TListState* state);
std::string ListStateText(const std::vector<uint64_t>& given);
// The words of the state's shape, for a refusal.
extern const char* const kListStateShape;

// How many of the list's values are given when the state agrees with the
// list; nothing, with the reason and how to go on, when it does not.
std::optional<size_t> GivenFromList(const std::string& listPath, const std::string& statePath,
                                    const std::vector<TListValue>& values, const TListState& state, std::string* error);
