#include "Serialsource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "Quotedtext.h"
#include "Serialstamp.h"

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The exclusive lock of one source for the life of the object.
class TSourceLock {
 public:
  explicit TSourceLock(const std::string& path) {
    FFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFd < 0) {
      FError = "cannot open the lock " + path + ".lock: " + ErrnoText(errno);
      return;
    }
    while (::flock(FFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      FError = "cannot lock " + path + ".lock: " + ErrnoText(errno);
      ::close(FFd);
      FFd = -1;
      return;
    }
  }
  ~TSourceLock() {
    if (FFd >= 0) ::close(FFd);  // closing releases the lock
  }
  bool Held() const { return FFd >= 0; }
  const std::string& Error() const { return FError; }

 private:
  int FFd = -1;
  std::string FError;
};

// The whole file; nothing when it does not exist (errno ENOENT) or cannot be read.
std::optional<std::string> ReadWhole(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *error = "cannot read " + path + ": " + ErrnoText(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = "cannot read " + path + ": not a regular file";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + path + ": " + ErrnoText(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // A state file or a list is small; a huge one is a mistake (a device, /dev/zero).
    if (text.size() > (64u << 20)) {
      *error = "cannot read " + path + ": larger than 64 MiB";
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

// Replaces `path` with `text` so that a crash at any moment leaves either the
// old state or the new one, and the new one is on the disk when this returns.
bool WriteDurably(const std::string& path, const std::string& text, std::string* error) {
  const std::string temporary = path + ".tmp";
  auto fail = [&](const std::string& what) {
    *error = "cannot write " + path + ": " + what + ": " + ErrnoText(errno);
    return false;
  };
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("opening " + temporary);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      errno = err;
      return fail("writing " + temporary);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = err;
    return fail("syncing " + temporary);
  }
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    errno = err;
    return fail("renaming " + temporary);
  }
  const int dir = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("opening its folder");
  const bool synced = ::fsync(dir) == 0;
  const int err = errno;
  ::close(dir);
  errno = err;
  return synced || fail("syncing its folder");
}

struct TCounterState {
  uint64_t Next = 0;
  uint64_t Step = 1;
};

// "next N\nstep K\n".
bool ParseCounter(const std::string& text, TCounterState* state) {
  TCounterState s;
  bool haveNext = false;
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
    if (key == "next") {
      s.Next = value;
      haveNext = true;
    } else if (key == "step") {
      if (value == 0) return false;
      s.Step = value;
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

// The list's values and, for each, its line number.
struct TListValue {
  uint64_t Value;
  int Line;
};

bool ParseList(const std::string& path, const std::string& text, std::vector<TListValue>* values, std::string* error) {
  int line = 0;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(from, end - from);
    from = end + 1;
    ++line;
    while (!item.empty() && (item.back() == '\r' || item.back() == ' ' || item.back() == '\t')) item.pop_back();
    size_t lead = 0;
    while (lead < item.size() && (item[lead] == ' ' || item[lead] == '\t')) ++lead;
    item.erase(0, lead);
    if (item.empty() || item[0] == '#') continue;
    uint64_t value = 0;
    if (!ParseSerialValue(item, &value) || value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      // A line of any length is named by its first characters, quoted when it holds control characters.
      *error = path + " line " + std::to_string(line) + ": " + EchoedInQuotes(item, '"') +
               " is no number (decimal or 0x hex)";
      return false;
    }
    values->push_back({value, line});
  }
  return true;
}

constexpr uint64_t kLargestNumber = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// What a source holds, read under its lock: a counter's next number and step;
// a list's values and, as Next, how many of them are used. Nothing, with the
// reason, when the files cannot be used or no number is left (`exhausted`).
struct TSourceState {
  TCounterState Counter;
  std::vector<TListValue> Values;
};

std::optional<TSourceState> ReadState(TSerialSource::TKind kind, const std::string& path, const std::string& statePath,
                                      std::string* error, bool* exhausted) {
  std::string readError;
  TSourceState state;
  if (kind == TSerialSource::TKind::Counter) {
    const std::optional<std::string> text = ReadWhole(path, &readError);
    if (!text || !ParseCounter(*text, &state.Counter)) {
      *error = readError.empty() ? path + " is no counter (it holds lines \"next N\" and \"step K\")" : readError;
      return std::nullopt;
    }
    if (state.Counter.Next > kLargestNumber) {
      if (exhausted) *exhausted = true;
      *error = "the counter " + path + " has passed the largest number, " + std::to_string(kLargestNumber);
      return std::nullopt;
    }
    return state;
  }
  const std::optional<std::string> text = ReadWhole(path, &readError);
  if (!text) {
    *error = readError.empty() ? "the list " + path + " does not exist" : readError;
    return std::nullopt;
  }
  if (!ParseList(path, *text, &state.Values, error)) return std::nullopt;
  const std::optional<std::string> used = ReadWhole(statePath, &readError);
  if (!readError.empty()) {
    *error = readError;
    return std::nullopt;
  }
  if (used && !ParseCounter(*used, &state.Counter)) {
    *error = statePath + " is no state of a list (it holds a line \"next N\")";
    return std::nullopt;
  }
  if (state.Counter.Next >= state.Values.size()) {
    if (exhausted) *exhausted = true;
    *error = "the list " + path + " is used up (" + std::to_string(state.Values.size()) + " numbers)";
    return std::nullopt;
  }
  return state;
}

}  // namespace

std::string TSerialSource::StatePath() const { return FKind == TKind::Counter ? FPath : FPath + ".state"; }

bool TSerialSource::OpenCounter(const std::string& path, std::optional<uint64_t> start, std::optional<uint64_t> step,
                                std::string* error) {
  FKind = TKind::Counter;
  FPath = Absolute(path);
  if (step && *step == 0) {
    *error = "--serial-step must be at least 1";
    return false;
  }
  TSourceLock lock(FPath);
  if (!lock.Held()) {
    *error = lock.Error();
    return false;
  }
  std::string readError;
  const std::optional<std::string> text = ReadWhole(FPath, &readError);
  if (!text) {
    if (!readError.empty()) {
      *error = readError;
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
    return WriteDurably(FPath, CounterText({*start, step.value_or(1)}), error);
  }
  TCounterState state;
  if (!ParseCounter(*text, &state)) {
    *error = FPath + " is no counter (it holds lines \"next N\" and \"step K\")";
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
  FPath = Absolute(path);
  return Peek(error, exhausted).has_value();
}

std::optional<uint64_t> TSerialSource::Peek(std::string* error, bool* exhausted, uint64_t* largestLeft) {
  if (exhausted) *exhausted = false;
  TSourceLock lock(FPath);
  if (!lock.Held()) {
    *error = lock.Error();
    return std::nullopt;
  }
  const std::optional<TSourceState> state = ReadState(FKind, FPath, StatePath(), error, exhausted);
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

std::optional<TSerialNumber> TSerialSource::Take(std::string* error, bool* exhausted) {
  if (exhausted) *exhausted = false;
  TSourceLock lock(FPath);
  if (!lock.Held()) {
    *error = lock.Error();
    return std::nullopt;
  }
  std::optional<TSourceState> state = ReadState(FKind, FPath, StatePath(), error, exhausted);
  if (!state) return std::nullopt;
  TCounterState& counter = state->Counter;
  if (FKind == TKind::Counter) {
    const TSerialNumber taken{counter.Next, "counter " + FPath};
    // Past the largest number the counter stays there: the next Take says so.
    counter.Next = counter.Step > kLargestNumber - counter.Next ? kLargestNumber + 1 : counter.Next + counter.Step;
    if (!WriteDurably(FPath, CounterText(counter), error)) return std::nullopt;
    return taken;
  }
  const TListValue v = state->Values[counter.Next];
  ++counter.Next;
  if (!WriteDurably(StatePath(), CounterText(counter), error)) return std::nullopt;
  return TSerialNumber{v.Value, "list " + FPath + " line " + std::to_string(v.Line)};
}
