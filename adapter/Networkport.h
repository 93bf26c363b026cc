#pragma once
// An adapter on a serial device server, reached over TCP (Porturl.h): raw
// bytes, or Telnet with the COM-PORT-OPTION of RFC 2217, by which the line
// settings and the purges reach the server's own serial port.
//
// Timing: the server puts a request on its line at the line's rate after the
// socket has taken it at once, and hands the reply on in the pieces its reads
// and the network make of it. So a read's time-out counts from the moment
// the request is through the server's line (as a local port's write returns
// only then), and it is never shorter than kNetworkReadTimeoutFloorMs, the
// silence that ends a reply whose pieces come late.
//
// A purge of an RFC 2217 port waits for the server's acknowledgement and
// drops every byte before it: what the server read from its line before the
// purge never reaches a later read, however late the network brings it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Adapterport.h"
#include "Porturl.h"
#include "Telnetstream.h"

namespace ftd2xx_posix {

constexpr uint32_t kNetworkReadTimeoutFloorMs = 40;
// How long the server may take to answer a negotiation, a line setting or a purge.
constexpr uint32_t kServerAnswerLimitMs = 2000;
constexpr uint32_t kDefaultConnectTimeoutMs = 10000;

// The limit on reaching a host (resolving it, and its TCP handshake), for
// every later open; process-wide.
void SetConnectTimeout(uint32_t milliseconds);

class NetworkPort final : public AdapterPort, private telnet::Sink {
 public:
  // Connects to the server the URL names and, for rfc2217://, negotiates the
  // COM-PORT-OPTION and switches its flow control off.
  static FT_STATUS Open(const PortUrl& url, NetworkPort** port);
  ~NetworkPort() override;
  NetworkPort(const NetworkPort&) = delete;
  NetworkPort& operator=(const NetworkPort&) = delete;

  FT_STATUS Close() override;
  FT_STATUS SetLatencyTimer(uint8_t ms) override;
  FT_STATUS SetBaudRate(uint32_t bitsPerSecond) override;
  FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
  FT_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
  FT_STATUS Purge(uint32_t mask) override;
  FT_STATUS Write(const void* buffer, uint32_t count, uint32_t* written) override;
  FT_STATUS Read(void* buffer, uint32_t count, uint32_t* got) override;

 private:
  using Clock = std::chrono::steady_clock;
  NetworkPort(int fd, PortUrl url);

  FT_STATUS Negotiate();
  // Sends a COM-PORT-OPTION command and waits for the server's answer to it,
  // which must carry the value asked for.
  FT_STATUS SetOnServer(uint8_t command, const std::vector<uint8_t>& value);
  FT_STATUS SendAll(const std::vector<uint8_t>& bytes, Clock::time_point deadline);
  // Waits until `deadline` for bytes from the server and takes what came;
  // FT_OK also when nothing came. Fails the port when the server is gone.
  FT_STATUS ReceiveSome(Clock::time_point deadline);
  FT_STATUS Fail(FT_STATUS status);
  double ByteMicros() const;

  void OnData(uint8_t byte) override;
  void OnNegotiation(uint8_t verb, uint8_t option) override;
  void OnSubnegotiation(uint8_t option, const std::vector<uint8_t>& payload) override;

  std::mutex FMutex;  // every call: one socket, one stream decoder
  int FFd = -1;
  const PortUrl FUrl;
  telnet::Decoder FDecoder;
  std::deque<uint8_t> FData;   // data bytes received and not yet read
  FT_STATUS FFailure = FT_OK;  // once the connection failed, the reason for every later call
  uint32_t FReadTimeoutMs = 0;
  uint32_t FWriteTimeoutMs = 0;
  uint32_t FBaud = 9600;
  unsigned FBitsPerByte = 10;
  Clock::time_point FLineFreeAt{};  // when the last request is through the server's line

  // Telnet state.
  bool FComPortAgreed = false;
  bool FComPortRefused = false;
  bool FServerAcknowledgesPurges = true;
  bool FAwaitingPurge = false;  // a purge is out and its answer will bound what it drops
  std::vector<uint16_t> FSent;  // the negotiations sent (verb << 8 | option), each once
  // The answers to COM-PORT-OPTION commands not yet taken: command, value.
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> FAnswers;
  std::vector<uint8_t> FOut;  // negotiation answers to send
};

}  // namespace ftd2xx_posix
