#pragma once
// The Telnet byte stream of an RFC 2217 serial device server: data bytes with
// the escape byte 0xFF doubled, option negotiations, and the COM-PORT-OPTION's
// subnegotiations that carry line settings and purges. Pure: no socket here.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ftd2xx_posix::telnet {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kOptionBinary = 0, kOptionSuppressGoAhead = 3, kOptionComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers each with
// the same command plus kServerReply and the value it set.
enum ComPortCommand : uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kPurgeData = 12,
};
constexpr uint8_t kServerReply = 100;
constexpr uint8_t kControlNoFlowControl = 1;
constexpr uint8_t kPurgeReceive = 1, kPurgeTransmit = 2;  // the server's receive and transmit buffers

// What the stream carries besides data, in the order it came.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void OnData(uint8_t byte) = 0;
  virtual void OnNegotiation(uint8_t verb, uint8_t option) = 0;
  virtual void OnSubnegotiation(uint8_t option, const std::vector<uint8_t>& payload) = 0;
};

class Decoder {
 public:
  void Feed(const uint8_t* bytes, size_t count, Sink& sink);

 private:
  enum class State { Data, Iac, Option, SubOption, SubData, SubIac };
  State FState = State::Data;
  uint8_t FVerb = 0;
  uint8_t FSubOption = 0;
  std::vector<uint8_t> FPayload;
};

// `count` data bytes as they go into the stream: every 0xFF doubled.
std::vector<uint8_t> EscapeData(const uint8_t* bytes, size_t count);

// IAC verb option.
std::vector<uint8_t> Negotiation(uint8_t verb, uint8_t option);

// IAC SB COM-PORT-OPTION command value IAC SE, the value escaped.
std::vector<uint8_t> ComPortRequest(uint8_t command, const std::vector<uint8_t>& value);

}  // namespace ftd2xx_posix::telnet
