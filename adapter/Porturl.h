#pragma once
// Port names of adapters on the network: a serial device server reached over
// TCP, either with Telnet and its COM-PORT-OPTION (RFC 2217), which carries
// the line settings and purges to the server, or as raw bytes, the line
// settings being the server's own.
//
//   rfc2217://HOST:PORT    tcp://HOST:PORT
//
// HOST is an IPv4 address, an IPv6 address in brackets ([::1]) or a host
// name; PORT is 1 to 65535.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ftd2xx_posix {

enum class NetworkProtocol { Rfc2217, RawTcp };

struct PortUrl {
  NetworkProtocol Protocol = NetworkProtocol::RawTcp;
  std::string Host;  // without the brackets of an IPv6 address
  uint16_t Port = 0;
};

// True when `name` is written as a URL (SCHEME://...), whatever the scheme:
// it names no local device, and must parse as a network port.
bool LooksLikePortUrl(const std::string& name);

// Parses a network port name; std::nullopt with the reason in `error` when
// it is not one of the forms above.
std::optional<PortUrl> ParsePortUrl(const std::string& name, std::string* error = nullptr);

// The first of `names` that is written as a URL but is no network port name,
// with the reason ("tcp://host: the port number is missing"); "" when every
// name is a local path or a good URL.
std::string DescribeMalformedPortName(const std::vector<std::string>& names);

// Splits a QUARNEL_PORTS value at ':' and drops empty entries; a network
// port name is kept whole, its own colons included.
std::vector<std::string> SplitPortNames(const std::string& value);

}  // namespace ftd2xx_posix
