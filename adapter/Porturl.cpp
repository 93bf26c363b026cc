#include "Porturl.h"

#include <arpa/inet.h>

#include <cctype>

namespace ftd2xx_posix {

namespace {

constexpr const char* kSeparator = "://";

struct Scheme {
  const char* Name;
  NetworkProtocol Protocol;
};
constexpr Scheme kSchemes[] = {{"rfc2217", NetworkProtocol::Rfc2217}, {"tcp", NetworkProtocol::RawTcp}};

bool Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

bool HostNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }

bool ParsePortNumber(const std::string& text, uint16_t* port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// HOST:PORT after the scheme; `authority` ends where the name ends.
bool ParseAuthority(const std::string& authority, PortUrl* url, std::string* error) {
  std::string host, port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return Fail(error, "the IPv6 address has no closing ']'");
    host = authority.substr(1, close - 1);
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) return Fail(error, "'" + host + "' is no IPv6 address");
    if (close + 1 >= authority.size() || authority[close + 1] != ':') return Fail(error, "the port number is missing");
    port = authority.substr(close + 2);
  } else {
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) return Fail(error, "the port number is missing");
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (host.find(':') != std::string::npos) return Fail(error, "an IPv6 address goes in brackets, as [::1]");
    if (host.empty()) return Fail(error, "the host is missing");
    for (char c : host)
      if (!HostNameChar(c)) return Fail(error, "the host holds '" + std::string(1, c) + "'");
  }
  if (host.empty()) return Fail(error, "the host is missing");
  if (!ParsePortNumber(port, &url->Port)) return Fail(error, "'" + port + "' is no port number (1 to 65535)");
  url->Host = host;
  return true;
}

}  // namespace

bool LooksLikePortUrl(const std::string& name) {
  const size_t at = name.find(kSeparator);
  if (at == std::string::npos || at == 0) return false;
  for (size_t i = 0; i < at; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i])) && name[i] != '+' && name[i] != '-') return false;
  return true;
}

std::optional<PortUrl> ParsePortUrl(const std::string& name, std::string* error) {
  if (!LooksLikePortUrl(name)) {
    Fail(error, "not a URL");
    return std::nullopt;
  }
  const size_t at = name.find(kSeparator);
  const std::string scheme = name.substr(0, at);
  PortUrl url;
  bool known = false;
  for (const Scheme& s : kSchemes)
    if (scheme == s.Name) {
      url.Protocol = s.Protocol;
      known = true;
    }
  if (!known) {
    Fail(error, "the scheme '" + scheme + "' is neither rfc2217 nor tcp");
    return std::nullopt;
  }
  std::string authority = name.substr(at + 3);
  // A trailing '/' is how URLs are often written; anything after it is not ours.
  if (!authority.empty() && authority.back() == '/') authority.pop_back();
  if (authority.find('/') != std::string::npos || authority.find('?') != std::string::npos ||
      authority.find('@') != std::string::npos) {
    Fail(error, "only HOST:PORT may follow the scheme");
    return std::nullopt;
  }
  if (!ParseAuthority(authority, &url, error)) return std::nullopt;
  return url;
}

std::string DescribeMalformedPortName(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::string reason;
    if (LooksLikePortUrl(name) && !ParsePortUrl(name, &reason))
      return name + ": " + reason + " (network ports are rfc2217://HOST:PORT and tcp://HOST:PORT)";
  }
  return {};
}

std::vector<std::string> SplitPortNames(const std::string& value) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find(':', start);
    std::string part = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (value.compare(start + part.size(), 3, kSeparator) == 0 && LooksLikePortUrl(part + kSeparator)) {
      // SCHEME://HOST:PORT or SCHEME://[V6]:PORT: the name ends after the port's digits.
      size_t p = start + part.size() + 3;
      if (p < value.size() && value[p] == '[') {
        const size_t close = value.find(']', p);
        p = close == std::string::npos ? value.size() : close + 1;
      } else {
        while (p < value.size() && value[p] != ':') ++p;
      }
      if (p < value.size() && value[p] == ':') ++p;  // the port's colon
      while (p < value.size() && value[p] != ':') ++p;
      end = p < value.size() ? p : std::string::npos;
      part = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    if (!part.empty()) out.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace ftd2xx_posix
