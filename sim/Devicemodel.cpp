#include "Devicemodel.h"

#include <algorithm>

#include "Devicecrc.h"
#include "Framelength.h"

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void PutBe16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v & 0xFF));
}

// Descriptor register `offset` of a section.
uint16_t DescriptorWord(const TSimSection& s, unsigned offset) {
  switch (offset) {
    case 1: return static_cast<uint16_t>(s.StartAddress & 0xFFFF);
    case 2: return static_cast<uint16_t>(s.StartAddress >> 16);
    case 4: return static_cast<uint16_t>(s.AuxAddress & 0xFFFF);
    case 5: return static_cast<uint16_t>(s.AuxAddress >> 16);
    case 7: return s.Kind;
    case 8: return s.AuxValue;
    case 9: return s.PageSize;
    case 11: return s.PageCount;
    default: return 0;
  }
}

// A section as its descriptor reports it, faults applied.
TSimSection Reported(TSimSection s, const TDeviceFaults& faults, int section) {
  if (faults.ReportedPageSize[section] >= 0) s.PageSize = static_cast<uint16_t>(faults.ReportedPageSize[section]);
  if (faults.ReportedPageCount[section] >= 0) s.PageCount = static_cast<uint16_t>(faults.ReportedPageCount[section]);
  return s;
}

constexpr size_t kMaxDeviceIdObjectBytes = 256 - 8 - 2;  // frame less header and CRC
constexpr uint8_t kConformityRegularAndIndividual = 0x82;

}  // namespace

size_t PageBufferSize(const TDeviceConfig& config) {
  return std::max<size_t>({256, config.Flash.PageSize, config.Eeprom.PageSize});
}

TDeviceModel::TDeviceModel(const TDeviceConfig& config)
    : FConfig(config),
      FFlash(config.Flash.SizeBytes(), 0xFF),
      FEeprom(config.Eeprom.SizeBytes(), 0xFF),
      FPageBuffer(PageBufferSize(config), 0xFF) {
  for (auto& text : FConfig.Objects)
    if (text.size() > kMaxDeviceIdObjectBytes - 2) text.resize(kMaxDeviceIdObjectBytes - 2);
}

void TDeviceModel::Reset(int64_t bootFlagZeroUntilMs) {
  std::fill(FPageBuffer.begin(), FPageBuffer.end(), 0xFF);
  FResult[0] = FResult[1] = 0;
  std::fill(std::begin(FPageCommand), std::end(FPageCommand), 0);
  FApplicationRunning = false;
  FBootFlagZeroUntilMs = bootFlagZeroUntilMs;
  ++FCounters.Resets;
}

void TDeviceModel::NewBoard(const std::array<uint16_t, 16>& identification) {
  FConfig.Identification = identification;
  std::fill(FFlash.begin(), FFlash.end(), 0xFF);
  std::fill(FEeprom.begin(), FEeprom.end(), 0xFF);
  std::fill(FPageBuffer.begin(), FPageBuffer.end(), 0xFF);
  FResult[0] = FResult[1] = 0;
  std::fill(std::begin(FPageCommand), std::end(FPageCommand), 0);
  FApplicationRunning = false;
  FBootFlagZeroUntilMs = 0;
  FCounters = TDeviceCounters();
}

uint16_t TDeviceModel::BootFlagValue(const TDeviceFaults& faults, int64_t nowMs) const {
  if (FConfig.BootFlag == 0 || FApplicationRunning) return 0;
  if (nowMs < faults.BootFlagZeroUntilMs || nowMs < FBootFlagZeroUntilMs) return 0;
  // BootFlagReads already counts the read being answered.
  if (FCounters.BootFlagReads <= static_cast<uint64_t>(std::max(faults.BootFlagZeroPolls, 0))) return 0;
  return FConfig.BootFlag;
}

bool TDeviceModel::InBootloader(const TDeviceFaults& faults, int64_t nowMs) const {
  if (FConfig.BootFlag == 0 || FApplicationRunning) return false;
  return nowMs >= faults.BootFlagZeroUntilMs && nowMs >= FBootFlagZeroUntilMs;
}

TRequestOutcome TDeviceModel::Handle(const uint8_t* frame, size_t length, const TDeviceFaults& faults, int64_t nowMs) {
  TRequestOutcome outcome;
  if (length < 4 || length > kMaxRtuFrame || !simcrc::Good(frame, length)) {
    ++FCounters.BadFrames;
    return outcome;
  }
  // No broadcast: the device acts on its own address only, as on a shared bus.
  if (frame[0] != FConfig.ServerAddress) {
    ++FCounters.OtherAddress;
    return outcome;
  }
  const size_t n = length - 2;  // without the CRC
  std::vector<uint8_t>& reply = outcome.Reply;
  switch (frame[1]) {
    case 3: ReadHoldingRequest(frame, n, faults, nowMs, &reply); break;
    case 6: WriteSingleRequest(frame, n, faults, nowMs, &outcome); break;
    case 16: WriteMultipleRequest(frame, n, faults, nowMs, &outcome); break;
    case 20: ReadFileRequest(frame, n, &reply); break;
    case 21: WriteFileRequest(frame, n, &reply); break;
    case 43: DeviceIdRequest(frame, n, &reply); break;
    default: Exception(frame[1], exIllegalFunction, &reply); break;
  }
  if (!reply.empty()) simcrc::Append(reply);
  return outcome;
}

void TDeviceModel::Exception(uint8_t function, uint8_t code, std::vector<uint8_t>* reply) {
  reply->assign({FConfig.ServerAddress, static_cast<uint8_t>(function | 0x80), code});
  ++FCounters.ExceptionReplies;
}

bool TDeviceModel::ReadOne(uint16_t a, const TDeviceFaults& faults, int64_t nowMs, uint16_t* v) {
  if (a == simreg::RunApplication) {
    *v = FApplicationRunning ? 1 : 0;
  } else if (a >= simreg::Identification && a < simreg::Identification + 16) {
    *v = FConfig.Identification[a - simreg::Identification];
  } else if (a >= simreg::BootStatus && a < simreg::BootStatus + 4) {
    if (a == simreg::BootFlag) {
      ++FCounters.BootFlagReads;
      *v = BootFlagValue(faults, nowMs);
    } else {
      *v = 0;
    }
  } else if (a == simreg::BootloaderVersion) {
    *v = faults.BootloaderVersion >= 0 ? static_cast<uint16_t>(faults.BootloaderVersion) : FConfig.BootloaderVersion;
  } else if (a == simreg::Result || a == simreg::Result + 1) {
    *v = FResult[a - simreg::Result];
  } else if (a >= simreg::PageCommand && a < simreg::PageCommand + 7) {
    *v = FPageCommand[a - simreg::PageCommand];
  } else if (a >= simreg::FlashDescriptor && a < simreg::FlashDescriptor + 13) {
    *v = DescriptorWord(Reported(FConfig.Flash, faults, 0), a - simreg::FlashDescriptor);
  } else if (a >= simreg::EepromDescriptor && a < simreg::EepromDescriptor + 13) {
    *v = DescriptorWord(Reported(FConfig.Eeprom, faults, 1), a - simreg::EepromDescriptor);
  } else if (a == simreg::EraseAll) {
    *v = 0;
  } else {
    return false;
  }
  return true;
}

uint8_t TDeviceModel::ReadHolding(uint16_t start, uint16_t count, const TDeviceFaults& faults, int64_t nowMs,
                                  std::vector<uint16_t>* values) {
  if (count < 1 || count > 125) return exIllegalDataValue;
  if (static_cast<uint32_t>(start) + count > 0x10000) return exIllegalDataAddress;
  // Check the whole range first so that a refused read has no side effects
  // (the boot flag read counter).
  uint16_t scratch = 0;
  for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a) {
    if (a == simreg::BootFlag) continue;
    if (!ReadOne(static_cast<uint16_t>(a), faults, nowMs, &scratch)) return exIllegalDataAddress;
  }
  values->clear();
  for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a) {
    ReadOne(static_cast<uint16_t>(a), faults, nowMs, &scratch);
    values->push_back(scratch);
  }
  return 0;
}

void TDeviceModel::ReadHoldingRequest(const uint8_t* f, size_t n, const TDeviceFaults& faults, int64_t nowMs,
                                      std::vector<uint8_t>* reply) {
  if (n != 6) return Exception(f[1], exIllegalDataValue, reply);
  std::vector<uint16_t> values;
  if (const uint8_t ex = ReadHolding(Be16(f + 2), Be16(f + 4), faults, nowMs, &values))
    return Exception(f[1], ex, reply);
  reply->assign({FConfig.ServerAddress, 3, static_cast<uint8_t>(2 * values.size())});
  for (uint16_t v : values) PutBe16(reply, v);
}

void TDeviceModel::WriteSingleRequest(const uint8_t* f, size_t n, const TDeviceFaults& faults, int64_t nowMs,
                                      TRequestOutcome* outcome) {
  if (n != 6) return Exception(f[1], exIllegalDataValue, &outcome->Reply);
  if (const uint8_t ex = WriteRegisters(Be16(f + 2), {Be16(f + 4)}, false, faults, nowMs, outcome))
    return Exception(f[1], ex, &outcome->Reply);
  outcome->Reply.assign(f, f + n);  // the echo
}

void TDeviceModel::WriteMultipleRequest(const uint8_t* f, size_t n, const TDeviceFaults& faults, int64_t nowMs,
                                        TRequestOutcome* outcome) {
  if (n < 7) return Exception(f[1], exIllegalDataValue, &outcome->Reply);
  const uint16_t start = Be16(f + 2);
  const uint16_t count = Be16(f + 4);
  if (count < 1 || count > 123 || f[6] != 2 * count || n != 7 + static_cast<size_t>(f[6]))
    return Exception(f[1], exIllegalDataValue, &outcome->Reply);
  if (static_cast<uint32_t>(start) + count > 0x10000) return Exception(f[1], exIllegalDataAddress, &outcome->Reply);
  std::vector<uint16_t> values;
  for (uint16_t i = 0; i < count; ++i) values.push_back(Be16(f + 7 + 2 * i));
  if (const uint8_t ex = WriteRegisters(start, values, true, faults, nowMs, outcome))
    return Exception(f[1], ex, &outcome->Reply);
  outcome->Reply.assign(f, f + 6);
}

uint8_t TDeviceModel::WriteRegisters(uint16_t start, const std::vector<uint16_t>& values, bool multiple,
                                     const TDeviceFaults& faults, int64_t nowMs, TRequestOutcome* outcome) {
  const uint32_t end = start + static_cast<uint32_t>(values.size());
  const bool touchesCommand = start < simreg::PageCommand + 7 && end > simreg::PageCommand;
  if (touchesCommand) {
    // The page command is taken only whole: seven registers in one request.
    if (!multiple || start != simreg::PageCommand || values.size() != 7) return exIllegalDataValue;
    return PageCommand(values, faults, nowMs, outcome);
  }
  // Validate everything before changing anything: a refused write changes nothing.
  for (uint32_t a = start; a < end; ++a) {
    const uint16_t v = values[a - start];
    if (a == simreg::RunApplication) {
      if (v > 1) return exIllegalDataValue;
    } else if (a == simreg::EraseAll) {
      if (v != simreg::EraseAllValue) return exIllegalDataValue;
      if (faults.RefuseErase) return exDeviceFailure;
    } else if (a != simreg::Result && a != simreg::Result + 1) {
      // Readable but not writable is a refused address, as is an unmapped one.
      return exIllegalDataAddress;
    }
  }
  for (uint32_t a = start; a < end; ++a) {
    const uint16_t v = values[a - start];
    if (a == simreg::RunApplication) {
      if (v == 1) FApplicationRunning = FCounters.ApplicationStarted = true;
    } else if (a == simreg::EraseAll) {
      // The flash only: the EEPROM keeps what it holds.
      std::fill(FFlash.begin(), FFlash.end(), 0xFF);
      ++FCounters.FlashErases;
      outcome->FlashErased = true;
    } else {
      FResult[a - simreg::Result] = v;
    }
  }
  return 0;
}

uint8_t TDeviceModel::PageCommand(const std::vector<uint16_t>& b, const TDeviceFaults& faults, int64_t nowMs,
                                  TRequestOutcome* outcome) {
  const uint16_t command = b[0];
  const uint16_t section = b[1];
  const uint16_t page = b[2];
  if (command != kCommandProgram && command != kCommandVerify) return exIllegalDataValue;
  if (b[6] != command || b[3] != 0 || b[4] != 0 || b[5] != 0) return exIllegalDataValue;
  if (section > 1 || page >= SectionOf(section).PageCount) return exIllegalDataValue;
  if (!InBootloader(faults, nowMs)) return exDeviceFailure;
  std::copy(b.begin(), b.end(), FPageCommand);

  const TSimSection& s = SectionOf(section);
  std::vector<uint8_t>& memory = SectionMemory(section);
  const size_t offset = static_cast<size_t>(page) * s.PageSize;
  auto markFailed = [&] {
    // The first failure of a step stays: 4165 says that something failed,
    // 4166 which page, until the tool clears both.
    if (FResult[0] == 0) {
      FResult[0] = 1;
      FResult[1] = page;
    }
  };
  if (command == kCommandProgram) {
    const bool fail = section == 0 ? faults.FailFlashWrite : faults.FailEepromWrite;
    if (fail) {
      ++FCounters.ProgramFailures;
      markFailed();
    } else {
      std::copy_n(FPageBuffer.begin(), s.PageSize, memory.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    ++FCounters.PagesProgrammed;
    outcome->PageProgrammed = true;
  } else {
    bool same = std::equal(FPageBuffer.begin(), FPageBuffer.begin() + s.PageSize,
                           memory.begin() + static_cast<std::ptrdiff_t>(offset));
    if (section == 0 ? faults.FailFlashVerify : faults.FailEepromVerify) same = false;
    if (faults.VerifyMismatchSection == section && faults.VerifyMismatchPage == page) same = false;
    ++FCounters.PagesVerified;
    if (!same) {
      ++FCounters.VerifyMismatches;
      markFailed();
    }
  }
  return 0;
}

void TDeviceModel::ReadFileRequest(const uint8_t* f, size_t n, std::vector<uint8_t>* reply) {
  // Six counted bytes per seven-byte sub-request (the tool's byte count).
  const size_t counted = n >= 3 ? f[2] : 0;
  if (n < 3 || counted == 0 || counted % 6 != 0 || n != 3 + 7 * (counted / 6))
    return Exception(f[1], exIllegalDataValue, reply);
  const size_t bufferRegs = FPageBuffer.size() / 2;
  size_t replyBytes = 3;
  for (size_t p = 3; p < n; p += 7) {
    const uint16_t file = Be16(f + p + 1);
    const uint16_t record = Be16(f + p + 3);
    const uint16_t regs = Be16(f + p + 5);
    if (f[p] != 6 || file != 0 || static_cast<size_t>(record) + regs > bufferRegs)
      return Exception(f[1], exIllegalDataAddress, reply);
    replyBytes += 2 + 2 * static_cast<size_t>(regs);
  }
  if (replyBytes + 2 > kMaxRtuFrame) return Exception(f[1], exIllegalDataValue, reply);
  // The reply uses the published layout: its data length counts every byte
  // of the sub-responses, their length and reference bytes included.
  reply->assign({FConfig.ServerAddress, 20, static_cast<uint8_t>(replyBytes - 3)});
  for (size_t p = 3; p < n; p += 7) {
    const size_t record = Be16(f + p + 3);
    const size_t regs = Be16(f + p + 5);
    reply->push_back(static_cast<uint8_t>(1 + 2 * regs));
    reply->push_back(6);
    for (size_t k = 0; k < regs; ++k) {
      // Register k of the record is buffer bytes 2k (low half) and 2k+1 (high
      // half), sent high byte first.
      const size_t at = 2 * (record + k);
      reply->push_back(FPageBuffer[at + 1]);
      reply->push_back(FPageBuffer[at]);
    }
  }
}

void TDeviceModel::WriteFileRequest(const uint8_t* f, size_t n, std::vector<uint8_t>* reply) {
  if (n < 3) return Exception(f[1], exIllegalDataValue, reply);
  const size_t counted = f[2];
  const size_t bufferRegs = FPageBuffer.size() / 2;
  // The byte count is one less per sub-request than the bytes it covers.
  size_t used = 0;
  size_t p = 3;
  bool addressOk = true;
  while (p < n) {
    if (p + 7 > n) return Exception(f[1], exIllegalDataValue, reply);
    const uint16_t file = Be16(f + p + 1);
    const uint16_t record = Be16(f + p + 3);
    const size_t regs = Be16(f + p + 5);
    if (p + 7 + 2 * regs > n) return Exception(f[1], exIllegalDataValue, reply);
    if (f[p] != 6 || file != 0 || record + regs > bufferRegs) addressOk = false;
    used += 6 + 2 * regs;
    p += 7 + 2 * regs;
  }
  if (counted == 0 || used != counted) return Exception(f[1], exIllegalDataValue, reply);
  if (!addressOk) return Exception(f[1], exIllegalDataAddress, reply);
  for (p = 3; p < n;) {
    const size_t record = Be16(f + p + 3);
    const size_t regs = Be16(f + p + 5);
    for (size_t k = 0; k < regs; ++k) {
      const uint8_t* reg = f + p + 7 + 2 * k;
      const size_t at = 2 * (record + k);
      FPageBuffer[at] = reg[1];      // low half
      FPageBuffer[at + 1] = reg[0];  // high half
    }
    p += 7 + 2 * regs;
  }
  reply->assign(f, f + n);  // the echo
}

void TDeviceModel::DeviceIdRequest(const uint8_t* f, size_t n, std::vector<uint8_t>* reply) {
  if (n < 3 || f[2] != 14) return Exception(f[1], exIllegalFunction, reply);
  if (n != 5) return Exception(f[1], exIllegalDataValue, reply);
  const uint8_t code = f[3];
  uint8_t first = f[4];
  const uint8_t objectCount = static_cast<uint8_t>(FConfig.Objects.size());
  if (code < 1 || code > 4) return Exception(f[1], exIllegalDataValue, reply);
  uint8_t last;  // last object of the category asked for
  if (code == 4) {
    if (first >= objectCount) return Exception(f[1], exIllegalDataAddress, reply);
    last = first;
  } else {
    // Basic is objects 0-2; regular and extended are all seven (there are no
    // extended objects). An id outside the category restarts at 0.
    last = code == 1 ? 2 : objectCount - 1;
    if (first > last) first = 0;
  }
  reply->assign({FConfig.ServerAddress, 43, 14, code, kConformityRegularAndIndividual, 0, 0, 0});
  size_t room = kMaxDeviceIdObjectBytes;
  uint8_t count = 0;
  uint8_t id = first;
  for (; id <= last; ++id) {
    const std::string& text = FConfig.Objects[id];
    if (text.size() + 2 > room) break;
    reply->push_back(id);
    reply->push_back(static_cast<uint8_t>(text.size()));
    reply->insert(reply->end(), text.begin(), text.end());
    room -= text.size() + 2;
    ++count;
  }
  if (id <= last) {
    (*reply)[5] = 0xFF;  // more follows
    (*reply)[6] = id;
  }
  (*reply)[7] = count;
}
