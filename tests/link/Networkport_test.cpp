// Network ports: their names, the Telnet stream of RFC 2217, and the port
// against a server of the test's own on a loopback port.
#include "Networkport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Ftd2xx.h"
#include "Porturl.h"
#include "Scopedports.h"
#include "Telnetstream.h"

using namespace std::chrono_literals;
using namespace ftd2xx_posix;
using quarnel_test::ScopedPorts;
using Bytes = std::vector<uint8_t>;

namespace {

// ------------------------------------------------------------------ names

struct UrlRow {
  const char* Name;
  const char* Text;
  bool Good;
  NetworkProtocol Protocol;
  const char* Host;
  uint16_t Port;
  const char* Reason;  // a part of the error of a bad one
};

class PortUrls : public testing::TestWithParam<UrlRow> {};

TEST_P(PortUrls, ParseAsTheRowSays) {
  const UrlRow& row = GetParam();
  std::string error;
  const auto url = ParsePortUrl(row.Text, &error);
  ASSERT_EQ(url.has_value(), row.Good) << error;
  if (row.Good) {
    EXPECT_EQ(url->Protocol, row.Protocol);
    EXPECT_EQ(url->Host, row.Host);
    EXPECT_EQ(url->Port, row.Port);
  } else {
    EXPECT_NE(error.find(row.Reason), std::string::npos) << error;
    EXPECT_NE(DescribeMalformedPortName({"/dev/ttyUSB0", row.Text}).find(row.Text), std::string::npos);
  }
}

constexpr auto kRfc = NetworkProtocol::Rfc2217;
constexpr auto kRaw = NetworkProtocol::RawTcp;

INSTANTIATE_TEST_SUITE_P(
    Names, PortUrls,
    testing::Values(UrlRow{"ipv4", "rfc2217://127.0.0.1:2217", true, kRfc, "127.0.0.1", 2217, ""},
                    UrlRow{"ipv6", "tcp://[::1]:4001", true, kRaw, "::1", 4001, ""},
                    UrlRow{"hostName", "rfc2217://fixture-3.line.example:7000/", true, kRfc, "fixture-3.line.example",
                           7000, ""},
                    UrlRow{"noPort", "tcp://127.0.0.1", false, kRaw, "", 0, "port number is missing"},
                    UrlRow{"portZero", "tcp://127.0.0.1:0", false, kRaw, "", 0, "no port number"},
                    UrlRow{"portTooLarge", "tcp://127.0.0.1:65536", false, kRaw, "", 0, "no port number"},
                    UrlRow{"noHost", "rfc2217://:2217", false, kRaw, "", 0, "host is missing"},
                    UrlRow{"bareIpv6", "tcp://::1:4001", false, kRaw, "", 0, "in brackets"},
                    UrlRow{"openBracket", "tcp://[::1:4001", false, kRaw, "", 0, "no closing"},
                    UrlRow{"notIpv6", "tcp://[fixture]:4001", false, kRaw, "", 0, "no IPv6 address"},
                    UrlRow{"otherScheme", "socket://127.0.0.1:4001", false, kRaw, "", 0, "neither rfc2217 nor tcp"},
                    UrlRow{"path", "tcp://127.0.0.1:4001/dev/ttyS0", false, kRaw, "", 0, "only HOST:PORT"},
                    UrlRow{"oddHostChar", "tcp://fix ture:4001", false, kRaw, "", 0, "holds ' '"}),
    [](const testing::TestParamInfo<UrlRow>& info) { return std::string(info.param.Name); });

TEST(PortNames, QuarnelPortsKeepsEveryUrlWholeAmongPaths) {
  EXPECT_EQ(SplitPortNames("/dev/ttyUSB0:rfc2217://10.0.0.5:2217::tcp://[fe80::1]:4001:/dev/pts/3:tcp://box:9"),
            (std::vector<std::string>{"/dev/ttyUSB0", "rfc2217://10.0.0.5:2217", "tcp://[fe80::1]:4001", "/dev/pts/3",
                                      "tcp://box:9"}));
  EXPECT_TRUE(DescribeMalformedPortName(SplitPortNames("/dev/a:tcp://box:9")).empty());
}

TEST(PortNames, NetworkPortsStandAfterTheLocalOnes) {
  ScopedPorts ports({"tcp://box:9", "/dev/a", "rfc2217://[::1]:2217", "/dev/b"});
  FT_SetExtraPorts({"/dev/pts/sim"});
  uint32_t count = 0;
  ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < count; ++i) {
    FT_PortInfo info;
    ASSERT_EQ(FT_GetPortInfo(static_cast<int32_t>(i), &info), FT_OK);
    listed.push_back(info.Path);
  }
  FT_SetExtraPorts({});
  EXPECT_EQ(listed,
            (std::vector<std::string>{"/dev/a", "/dev/b", "/dev/pts/sim", "tcp://box:9", "rfc2217://[::1]:2217"}));
}

// ------------------------------------------------------------------ the Telnet stream

struct Recorder : telnet::Sink {
  Bytes Data;
  std::vector<std::string> Events;
  void OnData(uint8_t b) override { Data.push_back(b); }
  void OnNegotiation(uint8_t verb, uint8_t option) override {
    Events.push_back("neg " + std::to_string(verb) + " " + std::to_string(option));
  }
  void OnSubnegotiation(uint8_t option, const Bytes& payload) override {
    std::string e = "sub " + std::to_string(option) + ":";
    for (uint8_t b : payload) e += " " + std::to_string(b);
    Events.push_back(e + " @" + std::to_string(Data.size()));
  }
};

TEST(TelnetStream, DecodesTheSameInOnePieceAndByteByByte) {
  const Bytes stream = {0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFD, 0x2C, 0x03, 0xFF, 0xFA, 0x2C, 0x65,
                        0x00, 0xFF, 0xFF, 0x10, 0xFF, 0xF0, 0xFF, 0xF1, 0x04, 0xFF, 0xFF};
  Recorder whole;
  telnet::Decoder().Feed(stream.data(), stream.size(), whole);
  Recorder bytewise;
  telnet::Decoder d;
  for (uint8_t b : stream) d.Feed(&b, 1, bytewise);
  const Bytes data = {0x01, 0xFF, 0x02, 0x03, 0x04, 0xFF};
  const std::vector<std::string> events = {"neg 253 44", "sub 44: 101 0 255 16 @4"};
  for (const Recorder* r : {&whole, &bytewise}) {
    EXPECT_EQ(r->Data, data);      // 0xFF 0xFF is one data byte; a NOP (0xFF 0xF1) is no data
    EXPECT_EQ(r->Events, events);  // in order with the data: the answer came after the third byte
  }
}

TEST(TelnetStream, DoublesTheEscapeByteInDataAndInValues) {
  const Bytes data = {0x00, 0xFF, 0x10, 0xFF, 0xFF};
  EXPECT_EQ(telnet::EscapeData(data.data(), data.size()), (Bytes{0x00, 0xFF, 0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(telnet::ComPortRequest(telnet::kSetBaudRate, {0x00, 0x00, 0xFF, 0x00}),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xF0}));
}

// ------------------------------------------------------------------ the port against a server

// A server on a loopback port: it accepts one connection and runs `script` on it.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(int)> script) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListener, 1);
    getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this, script] {
      const int fd = accept(FListener, nullptr, nullptr);
      if (fd < 0) return;
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      script(fd);
      close(fd);
    });
  }
  ~LoopbackServer() {
    shutdown(FListener, SHUT_RDWR);
    close(FListener);
    FThread.join();
  }
  std::string Url(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(FPort); }

 private:
  int FListener = -1;
  uint16_t FPort = 0;
  std::thread FThread;
};

void Send(int fd, const Bytes& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Reads what the tool sends and answers every COM-PORT-OPTION command with
// its own value, as a willing server does, until `stop`; `onPurge` runs when a
// purge comes, before its answer.
struct WillingServer : telnet::Sink {
  int Fd = -1;
  std::function<void()> OnPurge;
  std::atomic<int> Purges{0};
  void OnData(uint8_t) override {}
  void OnNegotiation(uint8_t, uint8_t) override {}
  void OnSubnegotiation(uint8_t option, const Bytes& payload) override {
    if (option != telnet::kOptionComPort || payload.empty()) return;
    if (payload[0] == telnet::kPurgeData) {
      ++Purges;
      if (OnPurge) OnPurge();
    }
    Send(Fd, telnet::ComPortRequest(static_cast<uint8_t>(payload[0] + telnet::kServerReply),
                                    Bytes(payload.begin() + 1, payload.end())));
  }
  void Serve(int fd, const std::atomic<bool>& stop) {
    Fd = fd;
    Send(fd, telnet::Negotiation(telnet::kDo, telnet::kOptionComPort));
    telnet::Decoder d;
    while (!stop) {
      uint8_t chunk[512];
      timeval tv{0, 20000};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n == 0) return;
      if (n > 0) d.Feed(chunk, static_cast<size_t>(n), *this);
    }
  }
};

struct OpenedPort {
  explicit OpenedPort(const std::string& url) : Ports({url}) { Status = FT_Open(0, &Handle); }
  ~OpenedPort() {
    if (Status == FT_OK) FT_Close(Handle);
  }
  ScopedPorts Ports;
  FT_STATUS Status;
  FT_HANDLE Handle = nullptr;
};

// The link's end of a reply: reads until a read brings nothing.
Bytes ReadReply(FT_HANDLE h, uint32_t readTimeoutMs) {
  EXPECT_EQ(FT_SetTimeouts(h, readTimeoutMs, 1000), FT_OK);
  Bytes reply;
  for (;;) {
    uint8_t chunk[256];
    uint32_t n = 0;
    if (FT_Read(h, chunk, sizeof chunk, &n) != FT_OK || n == 0) break;
    reply.insert(reply.end(), chunk, chunk + n);
  }
  return reply;
}

TEST(NetworkPortOnAServer, APurgeDropsWhatTheServerSentBeforeItsAnswerHoweverLate) {
  std::atomic<bool> stop{false};
  WillingServer server;
  const Bytes stale = {0xF7, 0x03, 0x02, 0x00, 0x01}, fresh = {0xF7, 0x03, 0x02, 0x00, 0x02, 0x11, 0x22};
  server.OnPurge = [&] {
    if (server.Purges == 1) Send(server.Fd, stale);  // a late reply, in the stream before the answer
  };
  LoopbackServer loopback([&](int fd) { server.Serve(fd, stop); });
  OpenedPort port(loopback.Url("rfc2217"));
  ASSERT_EQ(port.Status, FT_OK);
  ASSERT_EQ(FT_SetBaudRate(port.Handle, 57600), FT_OK);
  ASSERT_EQ(FT_SetDataCharacteristics(port.Handle, 8, 2, 0), FT_OK);
  ASSERT_EQ(FT_Purge(port.Handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  Send(server.Fd, fresh);
  EXPECT_EQ(ReadReply(port.Handle, 10), fresh);
  stop = true;
}

TEST(NetworkPortOnAServer, AReplyInPiecesLaterThanTheAskedTimeOutIsReadWhole) {
  // Pieces 25 ms apart: more than the link's first read time-out of 10 ms,
  // less than the silence that ends a reply on a network port.
  const Bytes reply = {0xF7, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0xAB, 0xCD};
  std::atomic<bool> sent{false};
  LoopbackServer loopback([&](int fd) {
    uint8_t request[8];
    if (recv(fd, request, sizeof request, MSG_WAITALL) != sizeof request) return;
    for (size_t at = 0; at < reply.size(); at += 3) {
      if (at) std::this_thread::sleep_for(25ms);
      Send(fd, Bytes(reply.begin() + static_cast<long>(at),
                     reply.begin() + static_cast<long>(std::min(at + 3, reply.size()))));
    }
    sent = true;
    std::this_thread::sleep_for(200ms);
  });
  OpenedPort port(loopback.Url("tcp"));
  ASSERT_EQ(port.Status, FT_OK);
  const Bytes request = {0xF7, 0x03, 0x10, 0x00, 0x00, 0x02, 0xC0, 0x59};
  uint32_t written = 0;
  ASSERT_EQ(FT_Write(port.Handle, request.data(), static_cast<uint32_t>(request.size()), &written), FT_OK);
  EXPECT_EQ(ReadReply(port.Handle, 10), reply);
  EXPECT_TRUE(sent);
}

TEST(NetworkPortOnAServer, ARefusedLineSettingAndAClosedConnectionAreSaid) {
  std::atomic<bool> stop{false};
  LoopbackServer loopback([&](int fd) {
    // Answers the flow control as asked, then sets 9600 bit/s whatever it is asked, then goes.
    struct Refusing : WillingServer {
      void OnSubnegotiation(uint8_t option, const Bytes& payload) override {
        if (!payload.empty() && payload[0] == telnet::kSetBaudRate) {
          Send(Fd, telnet::ComPortRequest(telnet::kSetBaudRate + telnet::kServerReply, {0, 0, 0x25, 0x80}));
          shutdown(Fd, SHUT_RDWR);
          return;
        }
        WillingServer::OnSubnegotiation(option, payload);
      }
    } server;
    server.Serve(fd, stop);
  });
  OpenedPort port(loopback.Url("rfc2217"));
  ASSERT_EQ(port.Status, FT_OK);
  EXPECT_EQ(FT_SetBaudRate(port.Handle, 57600), FT_SETTING_REFUSED);
  uint8_t buffer[16];
  uint32_t n = 0;
  EXPECT_EQ(FT_SetTimeouts(port.Handle, 500, 1000), FT_OK);
  EXPECT_EQ(FT_Read(port.Handle, buffer, sizeof buffer, &n), FT_CONNECTION_CLOSED);
  EXPECT_EQ(FT_Purge(port.Handle, FT_PURGE_RX), FT_CONNECTION_CLOSED);  // and stays failed
  stop = true;
}

TEST(NetworkPortOnAServer, APeerThatNeverNegotiatesIsRefusedInBoundedTime) {
  LoopbackServer loopback([](int fd) {
    uint8_t sink[64];
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (recv(fd, sink, sizeof sink, 0) > 0) {
    }
  });
  const auto start = std::chrono::steady_clock::now();
  OpenedPort port(loopback.Url("rfc2217"));
  EXPECT_EQ(port.Status, FT_NO_NEGOTIATION);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);  // a generous bound: the limit is kServerAnswerLimitMs
}

}  // namespace
