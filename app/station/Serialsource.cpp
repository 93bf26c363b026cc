#include "Serialsource.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Serialfiles.h"
#include "Seriallist.h"
#include "Serialstamp.h"

namespace {

constexpr uint64_t kLargestNumber = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

struct TCounterState {
  uint64_t Next = 0;
  uint64_t Step = 1;
};

// "next N\nstep K\n", each key once: a key given twice would leave it to the
// reader which one counts.
bool ParseCounter(const std::string& text, TCounterState* state) {
  TCounterState s;
  bool haveNext = false, haveStep = false;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    const std::string key = line.substr(0, space);
    uint64_t value = 0;
    if (!ParseSerialValue(line.substr(space + 1), &value)) return false;
    if (key == "next" && !haveNext) {
      s.Next = value;
      haveNext = true;
    } else if (key == "step" && !haveStep) {
      if (value == 0) return false;
      s.Step = value;
      haveStep = true;
    } else {
      return false;
    }
  }
  if (!haveNext) return false;
  *state = s;
  return true;
}

std::string CounterText(const TCounterState& s) {
  return "next " + std::to_string(s.Next) + "\nstep " + std::to_string(s.Step) + "\n";
}

std::string NoCounterText(const std::string& path) {
  return path + " is no counter (it holds a line \"next N\" and a line \"step K\", each once)";
}

// A source whose file (a counter, a list's state) is gone although numbers
// were taken from it: made anew it would give them again.
std::string MissingInUseText(const std::string& what, const TSourceLock& lock) {
  return what + " is missing, but numbers have been taken from it (" + lock.Path() +
         " says so): restore it from a backup, or the numbers given would be given again; to start over "
         "knowingly, delete " +
         lock.Path() + " as well";
}

// The files of one source, reached through their links: the counter, or the
// list and its state beside the file the list's path leads to.
struct TSourceFiles {
  std::string Main;
  std::string State;
};

std::optional<TSourceFiles> FilesOf(TSerialSource::TKind kind, const std::string& path, std::string* error) {
  const std::optional<std::string> main = FollowSourceLinks(path, error);
  if (!main) return std::nullopt;
  if (kind == TSerialSource::TKind::Counter) return TSourceFiles{*main, *main};
  const std::optional<std::string> state = FollowSourceLinks(*main + ".state", error);
  if (!state) return std::nullopt;
  return TSourceFiles{*main, *state};
}

// What a source holds, read under its lock: a counter's next number and step;
// a list's values and, as Counter.Next, how many of them are given, with the
// numbers given. Nothing, with the reason, when the files cannot be used or
// no number is left (`exhausted`).
struct TSourceState {
  TCounterState Counter;
  std::vector<TListValue> Values;
  std::vector<uint64_t> Given;
};

std::optional<TSourceState> ReadState(TSerialSource::TKind kind, const std::string& path, const TSourceFiles& files,
                                      const TSourceLock& lock, std::string* error, bool* exhausted) {
  std::string readError;
  TSourceState state;
  if (kind == TSerialSource::TKind::Counter) {
    const std::optional<std::string> text = ReadSourceFile(files.Main, &readError);
    if (!text && readError.empty()) {
      *error = lock.InUse() ? MissingInUseText("the counter " + path, lock)
                            : "the counter " + path + " does not exist (--serial-start N creates it)";
      return std::nullopt;
    }
    if (!text || !ParseCounter(*text, &state.Counter)) {
      *error = readError.empty() ? NoCounterText(path) : readError;
      return std::nullopt;
    }
    if (state.Counter.Next > kLargestNumber) {
      if (exhausted) *exhausted = true;
      *error = "the counter " + path + " has passed the largest number, " + std::to_string(kLargestNumber);
      return std::nullopt;
    }
    return state;
  }
  const std::optional<std::string> text = ReadSourceFile(files.Main, &readError);
  if (!text) {
    *error = readError.empty() ? "the list " + path + " does not exist" : readError;
    return std::nullopt;
  }
  if (!ParseSerialList(path, *text, &state.Values, error)) return std::nullopt;
  const std::optional<std::string> stateText = ReadSourceFile(files.State, &readError);
  if (!readError.empty()) {
    *error = readError;
    return std::nullopt;
  }
  TListState listState;
  if (!stateText && lock.InUse()) {
    *error = MissingInUseText("the state " + files.State + " of the list " + path, lock);
    return std::nullopt;
  }
  if (stateText && !ParseListState(*stateText, &listState)) {
    *error = files.State + " is no state of a list (it holds " + kListStateShape + ")";
    return std::nullopt;
  }
  const std::optional<size_t> given = GivenFromList(path, files.State, state.Values, listState, error);
  if (!given) return std::nullopt;
  for (size_t i = 0; i < *given; ++i) state.Given.push_back(state.Values[i].Value);
  state.Counter.Next = *given;
  if (state.Counter.Next >= state.Values.size()) {
    if (exhausted) *exhausted = true;
    *error = "the list " + path + " is used up (" + std::to_string(state.Values.size()) + " numbers)";
    return std::nullopt;
  }
  return state;
}

}  // namespace

bool TSerialSource::OpenCounter(const std::string& path, std::optional<uint64_t> start, std::optional<uint64_t> step,
                                std::string* error) {
  FKind = TKind::Counter;
  FPath = AbsoluteSourcePath(path);
  if (step && *step == 0) {
    *error = "--serial-step must be at least 1";
    return false;
  }
  const std::optional<TSourceFiles> files = FilesOf(FKind, FPath, error);
  if (!files) return false;
  TSourceLock lock(files->Main);
  if (!lock.Held()) {
    *error = lock.Error();
    return false;
  }
  std::string readError;
  const std::optional<std::string> text = ReadSourceFile(files->Main, &readError);
  if (!text) {
    if (!readError.empty()) {
      *error = readError;
      return false;
    }
    if (lock.InUse()) {
      *error = MissingInUseText("the counter " + FPath, lock);
      return false;
    }
    if (!start) {
      *error = "the counter " + FPath + " does not exist (--serial-start N creates it)";
      return false;
    }
    if (*start > kLargestNumber) {
      *error = "--serial-start is larger than " + std::to_string(kLargestNumber);
      return false;
    }
    return ReplaceSourceFile(files->Main, CounterText({*start, step.value_or(1)}), error);
  }
  TCounterState state;
  if (!ParseCounter(*text, &state)) {
    *error = NoCounterText(FPath);
    return false;
  }
  if (step && *step != state.Step) {
    *error =
        "the counter " + FPath + " counts in steps of " + std::to_string(state.Step) + ", not " + std::to_string(*step);
    return false;
  }
  return true;
}

bool TSerialSource::OpenList(const std::string& path, std::string* error, bool* exhausted) {
  FKind = TKind::List;
  FPath = AbsoluteSourcePath(path);
  return Peek(error, exhausted).has_value();
}

std::optional<uint64_t> TSerialSource::Peek(std::string* error, bool* exhausted, uint64_t* largestLeft) {
  if (exhausted) *exhausted = false;
  const std::optional<TSourceFiles> files = FilesOf(FKind, FPath, error);
  if (!files) return std::nullopt;
  TSourceLock lock(files->Main);
  if (!lock.Held()) {
    *error = lock.Error();
    return std::nullopt;
  }
  const std::optional<TSourceState> state = ReadState(FKind, FPath, *files, lock, error, exhausted);
  if (!state) return std::nullopt;
  if (FKind == TKind::Counter) {
    if (largestLeft) *largestLeft = state->Counter.Next;
    return state->Counter.Next;
  }
  if (largestLeft) {
    *largestLeft = 0;
    for (size_t i = state->Counter.Next; i < state->Values.size(); ++i)
      *largestLeft = std::max(*largestLeft, state->Values[i].Value);
  }
  return state->Values[state->Counter.Next].Value;
}

std::optional<TSerialNumber> TSerialSource::Take(std::string* error, bool* exhausted, const TBeforeSpent& beforeSpent) {
  if (exhausted) *exhausted = false;
  const std::optional<TSourceFiles> files = FilesOf(FKind, FPath, error);
  if (!files) return std::nullopt;
  TSourceLock lock(files->Main);
  if (!lock.Held()) {
    *error = lock.Error();
    return std::nullopt;
  }
  std::optional<TSourceState> state = ReadState(FKind, FPath, *files, lock, error, exhausted);
  if (!state) return std::nullopt;
  TCounterState& counter = state->Counter;
  const bool list = FKind == TKind::List;
  const TSerialNumber taken =
      list ? TSerialNumber{state->Values[counter.Next].Value,
                           "list " + FPath + " line " + std::to_string(state->Values[counter.Next].Line)}
           : TSerialNumber{counter.Next, "counter " + FPath};
  if (beforeSpent && !beforeSpent(taken, error)) return std::nullopt;
  // Marked before the first number is spent: a state lost later is then
  // refused, not made anew.
  if (!lock.MarkInUse(error)) return std::nullopt;
  if (!list) {
    // Past the largest number the counter stays there: the next Take says so.
    counter.Next = counter.Step > kLargestNumber - counter.Next ? kLargestNumber + 1 : counter.Next + counter.Step;
    if (!ReplaceSourceFile(files->Main, CounterText(counter), error)) return std::nullopt;
    return taken;
  }
  state->Given.push_back(taken.Value);
  if (!ReplaceSourceFile(files->State, ListStateText(state->Given), error)) return std::nullopt;
  return taken;
}
