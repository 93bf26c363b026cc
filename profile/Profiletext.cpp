#include "Profiletext.h"

std::string TProfileText::Words() const {
  if (Literal) return Format;
  std::vector<std::string> values;
  values.reserve(Args.size());
  for (const TProfileText& arg : Args) values.push_back(arg.Words());
  return FillProfileFormat(Format, values);
}

TProfileText ProfileLiteral(std::string text) { return {std::move(text), {}, true}; }

std::string FillProfileFormat(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(format[i + 1] - '1');
      if (n < values.size()) {
        out += values[n];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
