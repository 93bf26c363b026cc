#include "Hextextsource.h"

#include <algorithm>

long TMemoryTextSource::NextBlock(const char*& data) {
  std::size_t left = FText.size() - FPosition;
  std::size_t take = std::min(left, FBlockSize);
  data = FText.data() + FPosition;
  FPosition += take;
  return static_cast<long>(take);
}
