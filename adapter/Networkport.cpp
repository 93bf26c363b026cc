#include "Networkport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace ftd2xx_posix {

namespace {

using Clock = std::chrono::steady_clock;
namespace tn = telnet;

std::atomic<uint32_t> gConnectTimeoutMs{kDefaultConnectTimeoutMs};

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Rounded up, so that a wait never ends just before its deadline and spins.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1 << 30));
}

Clock::time_point After(uint32_t milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); }

// One TCP handshake, bounded by `deadline`; the socket is non-blocking.
FT_STATUS ConnectOne(const addrinfo& a, Clock::time_point deadline, int* fdOut) {
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return FT_IO_ERROR;
  int error = 0;
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      int r;
      do r = ::poll(&pfd, 1, MillisecondsLeft(deadline));
      while (r < 0 && errno == EINTR);
      if (r <= 0) {
        ::close(fd);
        return FT_CONNECT_TIMEOUT;
      }
      socklen_t len = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
  }
  if (error != 0) {
    ::close(fd);
    switch (error) {
      case ECONNREFUSED: return FT_CONNECTION_REFUSED;
      case ETIMEDOUT: return FT_CONNECT_TIMEOUT;
      case EHOSTUNREACH:
      case ENETUNREACH: return FT_CONNECT_TIMEOUT;
      default: return FT_IO_ERROR;
    }
  }
  // Requests and replies are small and wait for each other: no Nagle delay.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  *fdOut = fd;
  return FT_OK;
}

bool WeDo(uint8_t option) {
  return option == tn::kOptionBinary || option == tn::kOptionSuppressGoAhead || option == tn::kOptionComPort;
}
bool WeLetServer(uint8_t option) { return option == tn::kOptionBinary || option == tn::kOptionSuppressGoAhead; }

std::vector<uint8_t> BigEndian32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

}  // namespace

void SetConnectTimeout(uint32_t milliseconds) { gConnectTimeoutMs = milliseconds ? milliseconds : 1; }

NetworkPort::NetworkPort(int fd, PortUrl url) : FFd(fd), FUrl(std::move(url)) {}

NetworkPort::~NetworkPort() { Close(); }

FT_STATUS NetworkPort::Open(const PortUrl& url, NetworkPort** port) {
  const auto deadline = After(gConnectTimeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(url.Port);
  const int gai = getaddrinfo(url.Host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) return gai == EAI_SYSTEM ? FT_IO_ERROR : FT_HOST_NOT_FOUND;
  // Every address of the name in turn, as long as time is left; the reason
  // of the last is the reason.
  FT_STATUS status = FT_CONNECT_TIMEOUT;
  int fd = -1;
  for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    if (Clock::now() >= deadline) break;
    status = ConnectOne(*a, deadline, &fd);
  }
  freeaddrinfo(found);
  if (fd < 0) return status;
  auto* opened = new NetworkPort(fd, url);
  if (url.Protocol == NetworkProtocol::Rfc2217) {
    std::lock_guard lock(opened->FMutex);
    status = opened->Negotiate();
  }
  if (status != FT_OK) {
    delete opened;
    return status;
  }
  *port = opened;
  return FT_OK;
}

FT_STATUS NetworkPort::Negotiate() {
  const auto deadline = After(kServerAnswerLimitMs);
  std::vector<uint8_t> hello;
  for (const auto& n : {std::pair{tn::kWill, tn::kOptionComPort}, std::pair{tn::kWill, tn::kOptionBinary},
                        std::pair{tn::kDo, tn::kOptionBinary}}) {
    const auto bytes = tn::Negotiation(n.first, n.second);
    hello.insert(hello.end(), bytes.begin(), bytes.end());
    FSent.push_back(static_cast<uint16_t>(n.first << 8 | n.second));
  }
  FT_STATUS status = SendAll(hello, deadline);
  while (status == FT_OK && !FComPortAgreed && !FComPortRefused && Clock::now() < deadline)
    status = ReceiveSome(deadline);
  if (status != FT_OK) return status;
  if (!FComPortAgreed) return FT_NO_NEGOTIATION;
  return SetOnServer(tn::kSetControl, {tn::kControlNoFlowControl});
}

FT_STATUS NetworkPort::Fail(FT_STATUS status) {
  if (FFailure == FT_OK) FFailure = status;
  return FFailure;
}

FT_STATUS NetworkPort::SendAll(const std::vector<uint8_t>& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::send(FFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return Fail(FT_CONNECTION_CLOSED);
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return FT_IO_ERROR;  // the server takes nothing: this write fails, the port may recover
    pollfd pfd{FFd, POLLOUT, 0};
    if (::poll(&pfd, 1, left) < 0 && errno != EINTR) return Fail(FT_IO_ERROR);
    if (pfd.revents & (POLLERR | POLLNVAL)) return Fail(FT_CONNECTION_CLOSED);
  }
  return FT_OK;
}

FT_STATUS NetworkPort::ReceiveSome(Clock::time_point deadline) {
  pollfd pfd{FFd, POLLIN, 0};
  int r;
  do r = ::poll(&pfd, 1, MillisecondsLeft(deadline));
  while (r < 0 && errno == EINTR);
  if (r < 0) return Fail(FT_IO_ERROR);
  if (r == 0) return FT_OK;
  uint8_t chunk[4096];
  const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
  if (n == 0) return Fail(FT_CONNECTION_CLOSED);
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return FT_OK;
    return Fail(FT_CONNECTION_CLOSED);
  }
  if (FUrl.Protocol == NetworkProtocol::RawTcp) {
    FData.insert(FData.end(), chunk, chunk + n);
  } else {
    FDecoder.Feed(chunk, static_cast<size_t>(n), *this);
    if (!FOut.empty()) {
      std::vector<uint8_t> out;
      out.swap(FOut);
      const FT_STATUS s = SendAll(out, After(kServerAnswerLimitMs));
      if (s != FT_OK) return s;
    }
  }
  return FT_OK;
}

void NetworkPort::OnData(uint8_t byte) { FData.push_back(byte); }

void NetworkPort::OnNegotiation(uint8_t verb, uint8_t option) {
  // Each answer is sent once, so that two peers never loop on a refusal.
  const auto answer = [this](uint8_t v, uint8_t o) {
    const auto key = static_cast<uint16_t>(v << 8 | o);
    if (std::find(FSent.begin(), FSent.end(), key) != FSent.end()) return;
    FSent.push_back(key);
    const auto bytes = tn::Negotiation(v, o);
    FOut.insert(FOut.end(), bytes.begin(), bytes.end());
  };
  switch (verb) {
    case tn::kDo:
      answer(WeDo(option) ? tn::kWill : tn::kWont, option);
      if (option == tn::kOptionComPort) FComPortAgreed = true;
      break;
    case tn::kDont:
      if (option == tn::kOptionComPort) FComPortRefused = true;
      answer(tn::kWont, option);
      break;
    case tn::kWill: answer(WeLetServer(option) ? tn::kDo : tn::kDont, option); break;
    default: break;  // WONT: nothing to answer
  }
}

void NetworkPort::OnSubnegotiation(uint8_t option, const std::vector<uint8_t>& payload) {
  if (option != tn::kOptionComPort || payload.empty() || payload[0] <= tn::kServerReply) return;
  const uint8_t command = static_cast<uint8_t>(payload[0] - tn::kServerReply);
  if (command == tn::kPurgeData) {
    if (!FAwaitingPurge) return;  // a late answer to a purge given up on: it bounds nothing
    // Everything before the answer was on its way before the purge.
    FData.clear();
    FAwaitingPurge = false;
  }
  FAnswers.emplace_back(command, std::vector<uint8_t>(payload.begin() + 1, payload.end()));
}

FT_STATUS NetworkPort::SetOnServer(uint8_t command, const std::vector<uint8_t>& value) {
  const auto deadline = After(kServerAnswerLimitMs);
  std::erase_if(FAnswers, [command](const auto& a) { return a.first == command; });
  FT_STATUS status = SendAll(tn::ComPortRequest(command, value), deadline);
  for (;;) {
    if (status != FT_OK) return status;
    const auto it =
        std::find_if(FAnswers.begin(), FAnswers.end(), [command](const auto& a) { return a.first == command; });
    if (it != FAnswers.end()) {
      const bool same = it->second == value;
      FAnswers.erase(it);
      return same ? FT_OK : FT_SETTING_REFUSED;
    }
    if (Clock::now() >= deadline) return FT_NO_NEGOTIATION;
    status = ReceiveSome(deadline);
  }
}

FT_STATUS NetworkPort::Close() {
  std::lock_guard lock(FMutex);
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
  return FT_OK;
}

FT_STATUS NetworkPort::SetLatencyTimer(uint8_t) {
  // The server's adapter keeps its own; nothing of it travels in RFC 2217.
  std::lock_guard lock(FMutex);
  return FFd < 0 ? FT_INVALID_HANDLE : FFailure;
}

double NetworkPort::ByteMicros() const { return FBitsPerByte * 1e6 / static_cast<double>(FBaud); }

FT_STATUS NetworkPort::SetBaudRate(uint32_t bitsPerSecond) {
  std::lock_guard lock(FMutex);
  if (FFd < 0) return FT_INVALID_HANDLE;
  if (FFailure != FT_OK) return FFailure;
  if (bitsPerSecond == 0) return FT_INVALID_BAUD_RATE;
  if (FUrl.Protocol == NetworkProtocol::Rfc2217) {
    const FT_STATUS status = SetOnServer(tn::kSetBaudRate, BigEndian32(bitsPerSecond));
    if (status != FT_OK) return status;
  }
  // A raw port's rate is the server's; the tool's own stands in for the timing.
  FBaud = bitsPerSecond;
  return FT_OK;
}

FT_STATUS NetworkPort::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  std::lock_guard lock(FMutex);
  if (FFd < 0) return FT_INVALID_HANDLE;
  if (FFailure != FT_OK) return FFailure;
  if (wordLength < 5 || wordLength > 8 || stopBits > 2 || parity > 4) return FT_INVALID_PARAMETER;
  if (FUrl.Protocol == NetworkProtocol::Rfc2217) {
    // RFC 2217 counts parity from 1 (none, odd, even, mark, space), and
    // gives 1.5 stop bits the code 3 where the adapter's is 1.
    static constexpr uint8_t kStopSize[] = {1, 3, 2};
    for (const auto& [command, value] :
         {std::pair{tn::kSetDataSize, wordLength}, std::pair{tn::kSetParity, static_cast<uint8_t>(parity + 1)},
          std::pair{tn::kSetStopSize, kStopSize[stopBits]}}) {
      const FT_STATUS status = SetOnServer(command, {value});
      if (status != FT_OK) return status;
    }
  }
  FBitsPerByte = 1u + wordLength + (parity ? 1u : 0u) + (stopBits == 0 ? 1u : 2u);
  return FT_OK;
}

FT_STATUS NetworkPort::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
  std::lock_guard lock(FMutex);
  if (FFd < 0) return FT_INVALID_HANDLE;
  if (FFailure != FT_OK) return FFailure;
  FReadTimeoutMs = std::max(readMs, kNetworkReadTimeoutFloorMs);
  FWriteTimeoutMs = writeMs;
  return FT_OK;
}

FT_STATUS NetworkPort::Purge(uint32_t mask) {
  std::lock_guard lock(FMutex);
  if (FFd < 0) return FT_INVALID_HANDLE;
  if (FFailure != FT_OK) return FFailure;
  const bool rx = mask & FT_PURGE_RX, tx = mask & FT_PURGE_TX;
  if (!rx && !tx) return FT_OK;
  if (FUrl.Protocol == NetworkProtocol::Rfc2217) {
    const uint8_t which = static_cast<uint8_t>((rx ? tn::kPurgeReceive : 0) | (tx ? tn::kPurgeTransmit : 0));
    FAwaitingPurge = rx && FServerAcknowledgesPurges;
    std::erase_if(FAnswers, [](const auto& a) { return a.first == tn::kPurgeData; });
    FT_STATUS status = SendAll(tn::ComPortRequest(tn::kPurgeData, {which}), After(kServerAnswerLimitMs));
    const auto deadline = After(kServerAnswerLimitMs);
    while (status == FT_OK && FAwaitingPurge && Clock::now() < deadline) status = ReceiveSome(deadline);
    if (FAwaitingPurge) {
      // A server that does not answer purges is not waited for again.
      FAwaitingPurge = false;
      FServerAcknowledgesPurges = false;
    }
    if (status != FT_OK) return status;
  }
  if (rx) {
    // What the socket holds now came before the purge.
    FT_STATUS status = FT_OK;
    pollfd pfd{FFd, POLLIN, 0};
    while (status == FT_OK && ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) status = ReceiveSome(Clock::now());
    FData.clear();
    if (status != FT_OK) return status;
  }
  return FT_OK;
}

FT_STATUS NetworkPort::Write(const void* buffer, uint32_t count, uint32_t* written) {
  std::lock_guard lock(FMutex);
  if (written) *written = 0;
  if (FFd < 0) return FT_INVALID_HANDLE;
  if (FFailure != FT_OK) return FFailure;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const auto start = Clock::now();
  const FT_STATUS status =
      SendAll(FUrl.Protocol == NetworkProtocol::Rfc2217 ? tn::EscapeData(bytes, count)
                                                        : std::vector<uint8_t>(bytes, bytes + count),
              After(FWriteTimeoutMs ? FWriteTimeoutMs : 1000));
  if (status != FT_OK) return status;
  if (written) *written = count;
  FLineFreeAt = start + std::chrono::microseconds(static_cast<int64_t>(count * ByteMicros() + 0.5));
  return FT_OK;
}

FT_STATUS NetworkPort::Read(void* buffer, uint32_t count, uint32_t* got) {
  std::lock_guard lock(FMutex);
  if (got) *got = 0;
  if (FFd < 0) return FT_INVALID_HANDLE;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t have = 0;
  const auto deadline = std::max(Clock::now(), FLineFreeAt) + std::chrono::milliseconds(FReadTimeoutMs);
  FT_STATUS status = FFailure;
  while (status == FT_OK) {
    while (have < count && !FData.empty()) {
      out[have++] = FData.front();
      FData.pop_front();
    }
    if (have == count || Clock::now() >= deadline) break;
    status = ReceiveSome(deadline);
  }
  if (got) *got = have;
  // Bytes that came before the server closed are given; the close then fails the next call.
  return have > 0 ? FT_OK : status;
}

}  // namespace ftd2xx_posix
