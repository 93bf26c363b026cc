#include "Controlendpoint.h"

#include <QHostAddress>

namespace {
const QString kForms = QStringLiteral("unix:PATH or tcp://127.0.0.1:PORT");

TControlEndpointParse Refuse(const QString& text, const QString& why) {
  TControlEndpointParse p;
  p.Error = QStringLiteral("--control %1: %2 (give %3)").arg(text, why, kForms);
  return p;
}
}  // namespace

bool TControlEndpoint::Loopback() const {
  if (Kind == TKind::Unix) return true;
  if (Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  return QHostAddress(Host).isLoopback();
}

QString TControlEndpoint::Text() const {
  if (Kind == TKind::Unix) return QStringLiteral("unix:") + Path;
  const QString host = Host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(Host) : Host;
  return QStringLiteral("tcp://%1:%2").arg(host).arg(Port);
}

TControlEndpointParse ParseControlEndpoint(const QString& text) {
  TControlEndpoint e;
  if (text.startsWith(QLatin1String("unix:"))) {
    e.Kind = TControlEndpoint::TKind::Unix;
    e.Path = text.mid(5);
    if (e.Path.isEmpty()) return Refuse(text, QStringLiteral("no socket path"));
    TControlEndpointParse p;
    p.Endpoint = e;
    return p;
  }
  if (!text.startsWith(QLatin1String("tcp://"))) return Refuse(text, QStringLiteral("not an address the port takes"));
  const QString rest = text.mid(6);
  QString host, port;
  if (rest.startsWith(QLatin1Char('['))) {
    const auto close = rest.indexOf(QLatin1Char(']'));
    if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
      return Refuse(text, QStringLiteral("an IPv6 address is written [ADDRESS]:PORT"));
    host = rest.mid(1, close - 1);
    port = rest.mid(close + 2);
  } else {
    const auto colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return Refuse(text, QStringLiteral("no port number"));
    host = rest.left(colon);
    port = rest.mid(colon + 1);
  }
  bool ok = false;
  const uint value = port.toUInt(&ok);
  if (!ok || value > 65535 || port.startsWith(QLatin1Char('+')))
    return Refuse(text, QStringLiteral("the port \"%1\" is not a number from 0 to 65535").arg(port));
  QHostAddress address;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && !address.setAddress(host))
    // A host name could stand for any address, and its look-up for another tomorrow.
    return Refuse(text, QStringLiteral("\"%1\" is not an IP address").arg(host));
  e.Kind = TControlEndpoint::TKind::Tcp;
  e.Host = host;
  e.Port = static_cast<uint16_t>(value);
  TControlEndpointParse p;
  p.Endpoint = e;
  return p;
}
