#pragma once
// Where the boards' numbers come from: a counter (a small state file holding
// the next number and the step) or a list (one value a line, used in order,
// with a state file beside it holding the numbers given, Seriallist.h). A
// number is taken under an exclusive lock on the file the path leads to
// (Serialfiles.h: stations sharing the file take turns, whatever name they
// reach it by) and is spent once Take returns: the new state is written to a
// temporary file, synced, renamed over the old one and the folder synced,
// before the caller sends anything with the number. A number once returned
// is never returned again, whatever happens to the board or the process
// afterwards.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct TSerialNumber {
  uint64_t Value = 0;
  std::string Source;  // "counter PATH" or "list PATH line N"
};

class TSerialSource {
 public:
  enum class TKind { Counter, List };

  // A counter at `path`; created holding `start` and `step` when it is
  // missing and a start is given. A step given for an existing counter must
  // be its own. False with the reason: `exhausted` set when the reason is
  // that no number is left rather than a file that cannot be used.
  bool OpenCounter(const std::string& path, std::optional<uint64_t> start, std::optional<uint64_t> step,
                   std::string* error);
  bool OpenList(const std::string& path, std::string* error, bool* exhausted = nullptr);

  // Takes the next number; nothing when none is left (`exhausted`) or the
  // state cannot be written, with the reason. `beforeSpent`, when given, is
  // called with the number under the lock before the state is written: the
  // caller records the number there, so that a process killed at any moment
  // leaves no number spent without its record. When it fails (false with
  // the reason) the number is not spent.
  using TBeforeSpent = std::function<bool(const TSerialNumber&, std::string* error)>;
  std::optional<TSerialNumber> Take(std::string* error, bool* exhausted = nullptr,
                                    const TBeforeSpent& beforeSpent = {});
  const std::string& Path() const { return FPath; }
  TKind Kind() const { return FKind; }
  // What the source would give next, read under the lock; nothing with the
  // reason when that is none. `largestLeft`, when given, receives the largest
  // value a later Take can return from a list (a counter: the next one).
  std::optional<uint64_t> Peek(std::string* error, bool* exhausted = nullptr, uint64_t* largestLeft = nullptr);

 private:
  TKind FKind = TKind::Counter;
  std::string FPath;  // absolute, as given: records and messages name it so
};
