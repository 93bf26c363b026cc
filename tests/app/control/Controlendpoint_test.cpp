// The control port listens where it is told, and on the plant's network only
// when it is told that too: an address that is not loopback is named as such.

#include "Controlendpoint.h"

#include <gtest/gtest.h>

namespace {

struct EndpointCase {
  const char* name;
  const char* text;
  bool valid;
  bool tcp = false;
  bool loopback = false;
  int port = 0;
  const char* shown = "";  // as the station says where it listens
};

class ControlEndpoints : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(ControlEndpoints, AreReadOrRefused) {
  const EndpointCase& c = GetParam();
  const TControlEndpointParse p = ParseControlEndpoint(QString::fromUtf8(c.text));
  ASSERT_EQ(p.Endpoint.has_value(), c.valid) << p.Error.toStdString();
  if (!c.valid) {
    EXPECT_TRUE(p.Error.contains("--control")) << p.Error.toStdString();
    return;
  }
  EXPECT_EQ(p.Endpoint->Kind == TControlEndpoint::TKind::Tcp, c.tcp);
  EXPECT_EQ(p.Endpoint->Loopback(), c.loopback);
  EXPECT_EQ(p.Endpoint->Port, c.port);
  EXPECT_EQ(p.Endpoint->Text().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ControlEndpoints,
    ::testing::Values(
        EndpointCase{"unixSocket", "unix:/run/quarnel/control", true, false, true, 0, "unix:/run/quarnel/control"},
        EndpointCase{"unixWithoutPath", "unix:", false},
        EndpointCase{"loopback", "tcp://127.0.0.1:5020", true, true, true, 5020, "tcp://127.0.0.1:5020"},
        EndpointCase{"loopbackNet", "tcp://127.0.0.2:5020", true, true, true, 5020, "tcp://127.0.0.2:5020"},
        EndpointCase{"localhost", "tcp://localhost:5020", true, true, true, 5020, "tcp://localhost:5020"},
        EndpointCase{"ipv6Loopback", "tcp://[::1]:5020", true, true, true, 5020, "tcp://[::1]:5020"},
        EndpointCase{"systemChoosesThePort", "tcp://127.0.0.1:0", true, true, true, 0, "tcp://127.0.0.1:0"},
        EndpointCase{"everyAddress", "tcp://0.0.0.0:5020", true, true, false, 5020, "tcp://0.0.0.0:5020"},
        EndpointCase{"plantNetwork", "tcp://192.168.10.5:5020", true, true, false, 5020, "tcp://192.168.10.5:5020"},
        EndpointCase{"everyIpv6Address", "tcp://[::]:5020", true, true, false, 5020, "tcp://[::]:5020"},
        // A name could stand for any address.
        EndpointCase{"hostName", "tcp://tester.local:5020", false}, EndpointCase{"noPort", "tcp://127.0.0.1", false},
        EndpointCase{"portTooLarge", "tcp://127.0.0.1:65536", false},
        EndpointCase{"portNotANumber", "tcp://127.0.0.1:http", false},
        EndpointCase{"ipv6WithoutBrackets", "tcp://[::1:5020", false},
        EndpointCase{"otherScheme", "udp://127.0.0.1:5020", false},
        EndpointCase{"barePath", "/tmp/control.sock", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
