#include "Telnetstream.h"

namespace ftd2xx_posix::telnet {

void Decoder::Feed(const uint8_t* bytes, size_t count, Sink& sink) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    switch (FState) {
      case State::Data:
        if (b == kIac)
          FState = State::Iac;
        else
          sink.OnData(b);
        break;
      case State::Iac:
        if (b == kIac) {
          sink.OnData(b);
          FState = State::Data;
        } else if (b >= kWill && b <= kDont) {
          FVerb = b;
          FState = State::Option;
        } else if (b == kSb) {
          FState = State::SubOption;
        } else {
          // NOP, GA, a stray SE, or a byte a peer that undoubles 0xFF
          // wrongly left behind: a command without data, dropped.
          FState = State::Data;
        }
        break;
      case State::Option:
        sink.OnNegotiation(FVerb, b);
        FState = State::Data;
        break;
      case State::SubOption:
        FSubOption = b;
        FPayload.clear();
        FState = State::SubData;
        break;
      case State::SubData:
        if (b == kIac)
          FState = State::SubIac;
        else
          FPayload.push_back(b);
        break;
      case State::SubIac:
        if (b == kIac) {
          FPayload.push_back(b);
          FState = State::SubData;
        } else if (b == kSe) {
          sink.OnSubnegotiation(FSubOption, FPayload);
          FPayload.clear();
          FState = State::Data;
        } else {
          // A subnegotiation cut short by another command: dropped whole.
          FPayload.clear();
          FState = State::Data;
        }
        break;
    }
  }
}

std::vector<uint8_t> EscapeData(const uint8_t* bytes, size_t count) {
  std::vector<uint8_t> out;
  out.reserve(count + count / 8);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == kIac) out.push_back(kIac);
  }
  return out;
}

std::vector<uint8_t> Negotiation(uint8_t verb, uint8_t option) { return {kIac, verb, option}; }

std::vector<uint8_t> ComPortRequest(uint8_t command, const std::vector<uint8_t>& value) {
  std::vector<uint8_t> out{kIac, kSb, kOptionComPort, command};
  const std::vector<uint8_t> escaped = EscapeData(value.data(), value.size());
  out.insert(out.end(), escaped.begin(), escaped.end());
  out.push_back(kIac);
  out.push_back(kSe);
  return out;
}

}  // namespace ftd2xx_posix::telnet
