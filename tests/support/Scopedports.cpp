#include "Scopedports.h"

#include <cstdlib>

namespace quarnel_test {

ScopedPorts::ScopedPorts(const std::vector<std::string>& paths) {
  if (const char* old = std::getenv("QUARNEL_PORTS")) FPrevious = old;
  std::string value;
  for (const auto& p : paths) {
    if (!value.empty()) value += ':';
    value += p;
  }
  setenv("QUARNEL_PORTS", value.c_str(), 1);
}

ScopedPorts::~ScopedPorts() {
  if (FPrevious)
    setenv("QUARNEL_PORTS", FPrevious->c_str(), 1);
  else
    unsetenv("QUARNEL_PORTS");
}

}  // namespace quarnel_test
