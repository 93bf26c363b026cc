#include "Hexcursor.h"

#include <algorithm>
#include <climits>
#include <cstring>

bool THexCursor::Refill() {
  if (FAtEnd) return false;
  const char* data = nullptr;
  long got = FSource.NextBlock(data);
  if (got > 0) {
    FPos = data;
    FEnd = data + got;
    return true;
  }
  if (got < 0) FReadFailed = true;
  FPos = FEnd = nullptr;
  FAtEnd = true;
  return false;
}

void THexCursor::CountLines(const char* from, const char* to) {
  if (from == to) return;
  long lines = std::count(from, to, '\n');
  FLine = static_cast<int>(std::min<long>(INT_MAX, FLine + lines));
  FLastWasNewline = to[-1] == '\n';
}

bool THexCursor::SkipToColon() {
  for (;;) {
    if (FPos == FEnd && !Refill()) return false;
    const void* hit = std::memchr(FPos, ':', static_cast<std::size_t>(FEnd - FPos));
    if (hit != nullptr) {
      const char* colon = static_cast<const char*>(hit);
      CountLines(FPos, colon);
      FLastWasNewline = false;
      FPos = colon + 1;
      return true;
    }
    CountLines(FPos, FEnd);
    FPos = FEnd;
  }
}

int THexCursor::NextNonBlank() {
  for (;;) {
    if (FPos == FEnd && !Refill()) return -1;
    const char c = *FPos++;
    if (c == '\n') {
      if (FLine < INT_MAX) ++FLine;
      FLastWasNewline = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      FLastWasNewline = false;
    } else {
      FLastWasNewline = false;
      return static_cast<unsigned char>(c);
    }
  }
}

const char* THexCursor::Take(std::size_t count, char* scratch) {
  if (static_cast<std::size_t>(FEnd - FPos) >= count) {
    const char* piece = FPos;
    FPos += count;
    FLastWasNewline = false;
    return piece;
  }
  std::size_t have = 0;
  while (have < count) {
    if (FPos == FEnd && !Refill()) return nullptr;
    std::size_t part = std::min(count - have, static_cast<std::size_t>(FEnd - FPos));
    std::memcpy(scratch + have, FPos, part);
    have += part;
    FPos += part;
  }
  FLastWasNewline = false;
  return scratch;
}

bool THexCursor::TakeLine(std::string& line, std::size_t limit) {
  line.clear();
  bool any = false;
  for (;;) {
    if (FPos == FEnd && !Refill()) return any;
    any = true;
    const void* hit = std::memchr(FPos, '\n', static_cast<std::size_t>(FEnd - FPos));
    const char* stop = hit != nullptr ? static_cast<const char*>(hit) : FEnd;
    const std::size_t room = limit - std::min(limit, line.size());
    line.append(FPos, std::min(room, static_cast<std::size_t>(stop - FPos)));
    if (hit != nullptr) {
      FPos = stop + 1;
      if (FLine < INT_MAX) ++FLine;
      FLastWasNewline = true;
      return true;
    }
    FPos = FEnd;
    FLastWasNewline = false;
  }
}
