#pragma once
// Where the station's control port listens: `unix:PATH` (a Unix socket, the
// owner's alone) or `tcp://HOST:PORT` (an IP address, or localhost). A TCP
// port on an address other than loopback reaches the plant's network, which
// the station does only when told to (--control-allow-remote).

#include <QString>
#include <cstdint>
#include <optional>

struct TControlEndpoint {
  enum class TKind { Unix, Tcp };
  TKind Kind = TKind::Unix;
  QString Path;       // Unix
  QString Host;       // TCP: the address as given ("127.0.0.1", "::1", "localhost", ...)
  uint16_t Port = 0;  // TCP: 0 lets the system choose one (the station says which)
  bool Loopback() const;
  // As given on the command line (tcp://[::1]:5020 with brackets).
  QString Text() const;
};

struct TControlEndpointParse {
  std::optional<TControlEndpoint> Endpoint;
  QString Error;
};

TControlEndpointParse ParseControlEndpoint(const QString& text);
