#pragma once
// The known name a mistyped one was most likely meant to be.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The number of single-letter insertions, deletions, substitutions and swaps
// of neighbours that turn `a` into `b`, letters compared regardless of ASCII
// case ("Vendorld" and "VendorId" are 1 apart).
std::size_t NameDistance(std::string_view a, std::string_view b);

// The candidate nearest to `name`, when it is near enough to be a slip of the
// keyboard: at most a quarter of the longer name's letters apart (at least
// one). The first of equally near candidates wins.
std::optional<std::string> NearestName(std::string_view name, const std::vector<std::string>& candidates);
