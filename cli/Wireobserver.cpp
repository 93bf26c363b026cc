#include "Wireobserver.h"

#include <QTime>

#include "Deviceregisters.h"
#include "Modbusconnection.h"
#include "Modbuscrc.h"
#include "Modbusprotocol.h"
#include "Replymatch.h"

namespace R = DeviceRegisters;
using Modbus::GetBe16;

std::string TraceTimeOfDay() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")).toStdString(); }

bool IsNormalReply(const uint8_t* request, int requestLength, const uint8_t* reply, int replyLength) {
  if (!request || !reply || requestLength < 4 || replyLength < 4) return false;
  // What the link took as this request's answer, and no exception.
  return HasGoodCrc16(reply, static_cast<size_t>(replyLength)) &&
         MatchReply(request, static_cast<size_t>(requestLength), reply, static_cast<size_t>(replyLength)) ==
             TReplyMatch::Answer;
}

std::string HexBytes(const uint8_t* data, int length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(static_cast<size_t>(length) * 3);
  for (int i = 0; i < length; ++i) {
    if (i) s += ' ';
    s += digits[data[i] >> 4];
    s += digits[data[i] & 0xF];
  }
  return s;
}

WireObserver::WireObserver(std::FILE* trace, Clock clock) : FTrace(trace), FClock(std::move(clock)) {}

WireObserver::~WireObserver() { DetachAll(); }

void WireObserver::Attach(TModbusConnection* link, const std::string& name) {
  if (!link) return;
  for (const auto& tap : FLinks)
    if (tap->Link == link) return;
  FLinks.push_back(std::make_unique<Tap>(this, link, name));
  link->RegisterClient(FLinks.back().get());
}

void WireObserver::DetachAll() {
  for (const auto& tap : FLinks) tap->Link->UnregisterClient(tap.get());
  FLinks.clear();
}

void WireObserver::ObserveUndelivered() {
  for (const auto& tap : FLinks) {
    TModbusTransaction t;
    while (tap->Link->PopRxTransaction(&t) == lrOk) {
      Observe(t, tap->Name);
      tap->Link->DeleteTransaction(t);
    }
  }
}

void WireObserver::Observe(const TModbusTransaction& t, const std::string& linkName) {
  const int reqLen = t.Request ? t.RequestLength : 0;
  const int repLen = t.Reply ? t.ReplyLength : 0;
  const uint32_t attempts = t.Info.Attempts;
  FFigures.Transactions += 1;
  FFigures.Attempts += attempts;
  if (attempts > 1) FFigures.Retries += attempts - 1;
  FFigures.BytesSent += static_cast<uint64_t>(reqLen) * (attempts ? attempts : 1);
  FFigures.BytesReceived += static_cast<uint64_t>(repLen);

  const bool ok = IsNormalReply(t.Request, reqLen, t.Reply, repLen);
  if (!ok) FFigures.Unanswered += 1;

  if (FTrace) {
    const std::string stamp = FClock ? FClock() : std::string();
    const std::string tag = linkName.empty() ? std::string() : linkName + ' ';
    std::fprintf(FTrace, "%s %stx %s (attempts %u)\n", stamp.c_str(), tag.c_str(), HexBytes(t.Request, reqLen).c_str(),
                 attempts);
    if (repLen > 0)
      std::fprintf(FTrace, "%s %srx %s\n", stamp.c_str(), tag.c_str(), HexBytes(t.Reply, repLen).c_str());
    else
      std::fprintf(FTrace, "%s %srx (no reply)\n", stamp.c_str(), tag.c_str());
    std::fflush(FTrace);
  }
  if (!ok || reqLen < 8) return;

  const uint8_t function = t.Request[1];
  const uint16_t start = GetBe16(t.Request + 2);
  const uint16_t count = GetBe16(t.Request + 4);
  if (function == Modbus::fcReadHoldingRegisters) {
    // Reply: address, function, byte count, the words.
    if (repLen < 5 || t.Reply[2] != 2 * count || repLen != 5 + 2 * count) return;
    const uint8_t* words = t.Reply + 3;
    for (uint16_t i = 0; i < count; ++i) {
      const uint32_t reg = static_cast<uint32_t>(start) + i;
      if (reg >= R::IdentificationBlock && reg <= R::IdentificationLast) {
        FFigures.Identification[reg - R::IdentificationBlock] = GetBe16(words + 2 * i);
        if (reg == R::IdentificationLast) FFigures.HaveIdentification = true;
      } else if (reg == R::BootloaderVersionRegister) {
        FFigures.BootloaderVersion = GetBe16(words + 2 * i);
      }
    }
  } else if (function == Modbus::fcWriteMultipleRegisters && start == R::PageCommandBlock &&
             count == R::PageCommandLength && reqLen >= 7 + 2 * R::PageCommandLength + 2) {
    // Request: address, function, start, count, byte count, command, section, page, ...
    const uint16_t command = GetBe16(t.Request + 7);
    const uint16_t section = GetBe16(t.Request + 9);
    if (section > 1) return;
    if (command == R::PageCommandWrite) FFigures.Pages[section] += 1;
    if (command == R::PageCommandVerify) FFigures.Pages[2 + section] += 1;
  }
}
