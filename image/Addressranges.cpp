#include "Addressranges.h"

#include <algorithm>

void TRangeSet::Add(uint64_t start, uint64_t end, TRangeSet* already) {
  if (start >= end) return;
  // The first range that ends at or after `start`: it touches or overlaps.
  auto it = FRanges.upper_bound(start);
  if (it != FRanges.begin() && std::prev(it)->second >= start) --it;
  uint64_t from = start, to = end;
  while (it != FRanges.end() && it->first <= end) {
    const uint64_t sharedStart = std::max(it->first, start), sharedEnd = std::min(it->second, end);
    if (already && sharedStart < sharedEnd) already->Add(sharedStart, sharedEnd);
    from = std::min(from, it->first);
    to = std::max(to, it->second);
    FBytes -= it->second - it->first;
    it = FRanges.erase(it);
  }
  FRanges.emplace(from, to);
  FBytes += to - from;
}

std::vector<TAddressRange> TRangeSet::Ranges() const {
  std::vector<TAddressRange> ranges;
  ranges.reserve(FRanges.size());
  for (const auto& [start, end] : FRanges) ranges.push_back({start, end});
  return ranges;
}
