#include "Seriallist.h"

#include <limits>
#include <unordered_map>

#include "Quotedtext.h"
#include "Serialstamp.h"

namespace {

constexpr uint64_t kLargestNumber = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// What a refusal tells the user to do when the list and its state disagree.
const char* const kPutBack =
    "put the numbers given back at the top of the list, in the order given (new numbers go at its end), or "
    "restore the state from a backup";

// The line's text without its blanks; empty for a blank line or a comment.
std::string ItemOf(std::string item) {
  while (!item.empty() && (item.back() == '\r' || item.back() == ' ' || item.back() == '\t')) item.pop_back();
  size_t lead = 0;
  while (lead < item.size() && (item[lead] == ' ' || item[lead] == '\t')) ++lead;
  item.erase(0, lead);
  return item.empty() || item[0] == '#' ? std::string() : item;
}

// Calls `each(item, line)` for every line that holds something.
template <class Each>
bool ForEachItem(const std::string& text, Each&& each) {
  int line = 0;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string item = ItemOf(text.substr(from, end - from));
    from = end + 1;
    ++line;
    if (!item.empty() && !each(item, line)) return false;
  }
  return true;
}

std::string Ordinal(size_t n) {
  const size_t tens = n % 100, ones = n % 10;
  const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                       : ones == 1                ? "st"
                       : ones == 2                ? "nd"
                       : ones == 3                ? "rd"
                                                  : "th";
  return std::to_string(n) + suffix;
}

}  // namespace

const char* const kListStateShape = "a line \"given N\" and the N numbers given, one a line";

bool ParseSerialList(const std::string& path, const std::string& text, std::vector<TListValue>* values,
                     std::string* error) {
  std::unordered_map<uint64_t, int> lineOf;
  return ForEachItem(text, [&](const std::string& item, int line) {
    uint64_t value = 0;
    if (!ParseSerialValue(item, &value) || value > kLargestNumber) {
      // A line of any length is named by its first characters, quoted when it holds control characters.
      *error = path + " line " + std::to_string(line) + ": " + EchoedInQuotes(item, '"') +
               " is no number (decimal or 0x hex)";
      return false;
    }
    const auto [at, first] = lineOf.emplace(value, line);
    if (!first) {
      *error = "the list " + path + " gives " + std::to_string(value) + " twice, on lines " +
               std::to_string(at->second) + " and " + std::to_string(line) +
               ": every number may stand in it once, or two boards would get it";
      return false;
    }
    values->push_back({value, line});
    return true;
  });
}

bool ParseListState(const std::string& text, TListState* state) {
  TListState s;
  std::optional<uint64_t> given, next, step;
  bool shaped = ForEachItem(text, [&](const std::string& item, int) {
    const size_t space = item.find(' ');
    const std::string key = space == std::string::npos ? std::string() : item.substr(0, space);
    uint64_t value = 0;
    if (!given && !next && key == "given" && ParseSerialValue(item.substr(space + 1), &value)) {
      given = value;
      return true;
    }
    if (given) {
      if (s.Given.size() == *given || !ParseSerialValue(item, &value)) return false;
      s.Given.push_back(value);
      return true;
    }
    // The older state: "next N" and "step 1", each once.
    std::optional<uint64_t>* slot = key == "next" ? &next : key == "step" ? &step : nullptr;
    if (!slot || *slot || !ParseSerialValue(item.substr(space + 1), &value)) return false;
    *slot = value;
    return true;
  });
  if (!shaped) return false;
  if (given) {
    if (s.Given.size() != *given) return false;
  } else {
    if (!next || (step && *step != 1)) return false;
    s.CountOnly = static_cast<size_t>(*next);
  }
  *state = std::move(s);
  return true;
}

std::string ListStateText(const std::vector<uint64_t>& given) {
  std::string text =
      "# The numbers given from the list beside this file, in the order given; the list goes on after them.\n"
      "given " +
      std::to_string(given.size()) + "\n";
  for (uint64_t v : given) text += std::to_string(v) + "\n";
  return text;
}

std::optional<size_t> GivenFromList(const std::string& listPath, const std::string& statePath,
                                    const std::vector<TListValue>& values, const TListState& state,
                                    std::string* error) {
  const size_t count = state.CountOnly ? *state.CountOnly : state.Given.size();
  if (count > values.size()) {
    *error = "the list " + listPath + " holds " + std::to_string(values.size()) + " numbers, but " + statePath +
             " says " + std::to_string(count) + " were given from it: " + kPutBack;
    return std::nullopt;
  }
  for (size_t i = 0; i < state.Given.size(); ++i) {
    if (values[i].Value == state.Given[i]) continue;
    *error = "the list " + listPath + " and its state " + statePath + " disagree: line " +
             std::to_string(values[i].Line) + " holds " + std::to_string(values[i].Value) + " where the " +
             Ordinal(i + 1) + " number given was " + std::to_string(state.Given[i]) + ": " + kPutBack;
    return std::nullopt;
  }
  return count;
}
