#pragma once
// Sets of addresses kept as ascending, disjoint, merged ranges: what a file's
// records cover, what they cover twice, and what no section takes.

#include <cstdint>
#include <map>
#include <vector>

// The addresses [Start, End): End is one past the last.
struct TAddressRange {
  uint64_t Start = 0;
  uint64_t End = 0;
  uint64_t Bytes() const { return End - Start; }
  bool operator==(const TAddressRange&) const = default;
};

class TRangeSet {
 public:
  // Adds [start, end) (nothing when empty). When `already` is given, the parts
  // of it that the set held before are added there.
  void Add(uint64_t start, uint64_t end, TRangeSet* already = nullptr);

  bool Empty() const { return FRanges.empty(); }
  // The addresses held, counted once each.
  uint64_t Bytes() const { return FBytes; }
  std::vector<TAddressRange> Ranges() const;

 private:
  std::map<uint64_t, uint64_t> FRanges;  // start -> end; ranges that touch are merged
  uint64_t FBytes = 0;
};
