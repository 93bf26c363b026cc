#pragma once
// Points the adapter list at the given serial device paths (QUARNEL_PORTS)
// for the lifetime of the object, restoring the previous value afterwards.

#include <optional>
#include <string>
#include <vector>

namespace quarnel_test {

class ScopedPorts {
 public:
  explicit ScopedPorts(const std::vector<std::string>& paths);
  ~ScopedPorts();
  ScopedPorts(const ScopedPorts&) = delete;
  ScopedPorts& operator=(const ScopedPorts&) = delete;

 private:
  std::optional<std::string> FPrevious;
};

}  // namespace quarnel_test
