#include "Stationcontrol.h"

#include "Controlendpoint.h"
#include "Controlport.h"
#include "Controltoken.h"

std::string CheckControlOptions(const StationOptions& options) {
  if (options.Control.empty()) {
    if (!options.ControlTokenFile.empty()) return "--control-token-file needs --control";
    if (options.ControlAllowRemote) return "--control-allow-remote needs --control";
    return {};
  }
  if (!options.SummaryFile.empty()) return "--control drives a running station; --summary runs none";
  const TControlEndpointParse parsed = ParseControlEndpoint(QString::fromStdString(options.Control));
  if (!parsed.Endpoint) return parsed.Error.toStdString();
  const TControlEndpoint& e = *parsed.Endpoint;
  if (e.Kind == TControlEndpoint::TKind::Tcp && options.ControlTokenFile.empty())
    return "--control " + options.Control +
           ": a TCP control port needs a token its clients show first (--control-token-file FILE, mode 0600)";
  if (!e.Loopback() && !options.ControlAllowRemote)
    return "--control " + options.Control +
           ": the address is not loopback, which opens the station to the network; give 127.0.0.1 or ::1, or "
           "--control-allow-remote to mean it";
  return {};
}

std::unique_ptr<TControlPort> OpenStationControl(const StationOptions& options, IStationView* next, QString* error) {
  // Checked as the command line was read.
  const TControlEndpoint endpoint = *ParseControlEndpoint(QString::fromStdString(options.Control)).Endpoint;
  QString token;
  if (!options.ControlTokenFile.empty() &&
      !ReadControlToken(QString::fromStdString(options.ControlTokenFile), &token, error))
    return nullptr;
  auto port = std::make_unique<TControlPort>(next);
  if (!port->Listen(endpoint, token, error)) return nullptr;
  return port;
}
