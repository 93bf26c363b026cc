#include "Devicesimulator.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "Framelength.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

microseconds Us(double us) { return microseconds(static_cast<int64_t>(std::llround(us))); }

// How often a quiet line is looked at for an exclusive mark that a killed
// host left, and how long the line must have been quiet first.
constexpr milliseconds kExclusionCheckInterval{50};
constexpr milliseconds kQuietBeforeExclusionCheck{200};

// Settings a frame was sent with that the device's UART cannot read.
bool LineMismatch(const TSimLine& device, const TLineSettings& host) {
  return host.BaudRate != device.BaudRate || host.DataBits != device.DataBits || host.Parity != device.Parity;
}

// A read of holding registers (function 3) whose range holds `reg`.
bool ReadsRegister(const std::vector<uint8_t>& frame, int reg) {
  if (frame.size() < 8 || frame[1] != 0x03) return false;
  const int start = (frame[2] << 8) | frame[3];
  const int count = (frame[4] << 8) | frame[5];
  return start <= reg && reg < start + count;
}

}  // namespace

TDeviceSimulator::TDeviceSimulator(const TDeviceConfig& config, const TDeviceFaults& faults)
    : FModel(config), FFaults(faults) {}

TDeviceSimulator::~TDeviceSimulator() { Stop(); }

bool TDeviceSimulator::Start(std::string* error) {
  if (FThread.joinable()) return true;
  if (!FPty.Open(error)) return false;
  FStartTime = Clock::now();
  FStopping = false;
  NoteLineActivity();
  FThread = std::thread([this] { Run(); });
  FExclusionWatcher = std::thread([this] { WatchExclusion(); });
  return true;
}

void TDeviceSimulator::Stop() {
  {
    std::lock_guard<std::mutex> lock(FStopMutex);
    FStopping = true;
  }
  FStopCv.notify_all();
  if (FThread.joinable()) FThread.join();
  if (FExclusionWatcher.joinable()) FExclusionWatcher.join();
  FPty.Close();
}

void TDeviceSimulator::NoteLineActivity() { FLastLineActivity = Clock::now().time_since_epoch().count(); }

void TDeviceSimulator::WatchExclusion() {
  // Telling whether a host still holds its lock on the terminal means reading
  // the kernel's table of file locks, and that read waits for the whole
  // system (milliseconds, longer on an idle machine). Done on the thread that
  // serves the line, it held requests back long enough for the host to give
  // up its first attempt. A host that is talking is alive, so only a line
  // that has been quiet for a while is looked at.
  std::unique_lock<std::mutex> lock(FStopMutex);
  while (!FStopCv.wait_for(lock, kExclusionCheckInterval, [this] { return FStopping; })) {
    if (FHungUp) return;
    const Clock::time_point last{Clock::duration(FLastLineActivity.load())};
    if (Clock::now() - last < kQuietBeforeExclusionCheck) continue;
    lock.unlock();
    {
      std::lock_guard<std::mutex> pty(FPtyCloseMutex);
      if (!FHungUp && FPty.ReleaseStaleExclusion()) FExclusionReleased = true;
    }
    lock.lock();
  }
}

TDeviceFaults TDeviceSimulator::Faults() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FFaults;
}

void TDeviceSimulator::SetFaults(const TDeviceFaults& faults) {
  std::lock_guard<std::mutex> lock(FMutex);
  FFaults = faults;
}

void TDeviceSimulator::UpdateFaults(const std::function<void(TDeviceFaults&)>& change) {
  std::lock_guard<std::mutex> lock(FMutex);
  change(FFaults);
}

TDeviceCounters TDeviceSimulator::Counters() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FModel.Counters();
}

std::vector<uint8_t> TDeviceSimulator::Flash() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FModel.Flash();
}

std::vector<uint8_t> TDeviceSimulator::Eeprom() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FModel.Eeprom();
}

std::vector<uint8_t> TDeviceSimulator::PageBuffer() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FModel.PageBuffer();
}

uint16_t TDeviceSimulator::ResultValue(int index) const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FModel.ResultValue(index);
}

void TDeviceSimulator::WithModel(const std::function<void(TDeviceModel&)>& action) {
  std::lock_guard<std::mutex> lock(FMutex);
  action(FModel);
}

void TDeviceSimulator::Swap(const std::array<uint16_t, 16>& nextIdentification, std::chrono::milliseconds silence) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    SwapLocked(nextIdentification, silence);
  }
  Trace('!', nullptr, 0, "swap");
  FChanged.notify_all();
}

void TDeviceSimulator::SwapLocked(const std::array<uint16_t, 16>& nextIdentification,
                                  std::chrono::milliseconds silence) {
  FPastBoards.push_back({FModel.Config().Identification[kSerialNoWord], FModel.Counters()});
  FModel.NewBoard(nextIdentification);
  FSilentUntil = Clock::now() + silence;
}

std::array<uint16_t, 16> TDeviceSimulator::NextIdentificationLocked() const {
  std::array<uint16_t, 16> next = FModel.Config().Identification;
  next[kSerialNoWord] = static_cast<uint16_t>(next[kSerialNoWord] + FSerialStep);
  return next;
}

std::array<uint16_t, 16> TDeviceSimulator::NextIdentification() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return NextIdentificationLocked();
}

void TDeviceSimulator::SwapToNext(std::chrono::milliseconds silence) {
  {
    // One look at the present board, so that two swaps at once never bring the same next one.
    std::lock_guard<std::mutex> lock(FMutex);
    SwapLocked(NextIdentificationLocked(), silence);
  }
  Trace('!', nullptr, 0, "swap");
  FChanged.notify_all();
}

bool TDeviceSimulator::Swapping() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return Clock::now() < FSilentUntil;
}

std::vector<TDeviceSimulator::TBoardRecord> TDeviceSimulator::Boards() const {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<TBoardRecord> boards = FPastBoards;
  boards.push_back({FModel.Config().Identification[kSerialNoWord], FModel.Counters()});
  return boards;
}

bool TDeviceSimulator::CurrentLineSettings(TLineSettings* settings) const {
  if (FHungUp.load() || FPty.MasterFd() < 0) return false;
  return ReadLineSettings(FPty.MasterFd(), settings);
}

bool TDeviceSimulator::WaitFor(const std::function<bool(const TDeviceCounters&)>& condition,
                               std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(FMutex);
  return FChanged.wait_for(lock, timeout, [&] { return condition(FModel.Counters()); });
}

int64_t TDeviceSimulator::NowMs() const {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - FStartTime).count();
}

bool TDeviceSimulator::SleepUntil(Clock::time_point when) {
  std::unique_lock<std::mutex> lock(FStopMutex);
  return !FStopCv.wait_until(lock, when, [this] { return FStopping; });
}

void TDeviceSimulator::Trace(char direction, const uint8_t* bytes, size_t count, const std::string& note) {
  if (!FTrace) return;
  TTraceEvent e;
  e.TimeUs = std::chrono::duration_cast<microseconds>(Clock::now() - FStartTime).count();
  e.Direction = direction;
  e.Bytes.assign(bytes, bytes + count);
  e.Note = note;
  FTrace(e);
}

std::chrono::microseconds TDeviceSimulator::SilenceInterval(const TLineSettings& line) const {
  // 3.5 characters; above 19200 bit/s Modbus fixes the gap at 1.75 ms, which
  // also serves when the line is not timed.
  const double fixedUs = 1750.0;
  if (!FModel.Config().LineTiming || line.BaudRate == 0 || line.BaudRate > 19200) return Us(fixedUs);
  return Us(std::max(fixedUs, line.WireTimeUs(1) * 3.5));
}

void TDeviceSimulator::HangUp() {
  // What was sent before the cable came out has arrived: let the host read it
  // before the line goes (closing the terminal discards unread input).
  // The terminal hands written bytes to the host's side a moment later, so
  // wait a little before trusting an empty input queue.
  SleepUntil(Clock::now() + milliseconds(20));
  const auto giveUp = Clock::now() + std::chrono::seconds(1);
  int waiting = 0;
  while (Clock::now() < giveUp && ::ioctl(FPty.SlaveFd(), FIONREAD, &waiting) == 0 && waiting > 0)
    if (!SleepUntil(Clock::now() + milliseconds(2))) break;
  Trace('!', nullptr, 0, "hang-up");
  {
    std::lock_guard<std::mutex> pty(FPtyCloseMutex);
    FPty.Close();
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FModel.MutableCounters().HungUp = true;
  }
  FHungUp = true;
  FChanged.notify_all();
}

bool TDeviceSimulator::WriteAll(const uint8_t* bytes, size_t count) {
  size_t done = 0;
  const auto giveUp = Clock::now() + std::chrono::seconds(2);
  while (done < count) {
    const ssize_t n = ::write(FPty.MasterFd(), bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The host's input queue is full: wait for it to read, but not forever.
    if (Clock::now() > giveUp) return false;
    pollfd p{FPty.MasterFd(), POLLOUT, 0};
    ::poll(&p, 1, 10);
    std::lock_guard<std::mutex> lock(FStopMutex);
    if (FStopping) return false;
  }
  return true;
}

bool TDeviceSimulator::WritePaced(const uint8_t* bytes, size_t count, const TLineSettings& line) {
  if (!FModel.Config().LineTiming || line.BaudRate == 0) return WriteAll(bytes, count);
  // Each byte is handed over when the line would have finished sending it,
  // in slices of about a millisecond.
  const double charUs = line.WireTimeUs(1);
  const size_t slice = std::max<size_t>(1, static_cast<size_t>(1000.0 / charUs));
  const Clock::time_point start = Clock::now();
  for (size_t sent = 0; sent < count;) {
    const size_t n = std::min(slice, count - sent);
    if (!SleepUntil(start + Us(charUs * static_cast<double>(sent + n)))) return false;
    if (!WriteAll(bytes + sent, n)) return false;
    sent += n;
  }
  return true;
}

TDeviceSimulator::THeardRequest TDeviceSimulator::HearRequest(const std::vector<uint8_t>& frame, bool haveLine,
                                                              const TLineSettings& line) {
  THeardRequest heard;
  {
    std::unique_lock<std::mutex> lock(FMutex);
    TDeviceCounters& c = FModel.MutableCounters();
    ++c.FramesIn;
    if (haveLine && (c.LineSettingsSeen.empty() || !(c.LineSettingsSeen.back() == line))) {
      if (std::find(c.LineSettingsSeen.begin(), c.LineSettingsSeen.end(), line) == c.LineSettingsSeen.end())
        c.LineSettingsSeen.push_back(line);
    }
    heard.Faults = FFaults;
    const TDeviceFaults& faults = heard.Faults;
    const TDeviceConfig& config = FModel.Config();
    if (config.RequireLineSettings && haveLine && LineMismatch(config.Line, line)) {
      // What a UART at another rate or framing makes of these bytes is noise.
      ++c.LineMismatches;
      lock.unlock();
      FChanged.notify_all();
      return heard;
    }
    if (Clock::now() < FSilentUntil) {
      // No board in the fixture: nobody hears the request.
      lock.unlock();
      Trace('!', nullptr, 0, "no board");
      return heard;
    }
    ++FRequestsSeen;
    if (faults.NeverAnswer ||
        (faults.DropEveryNthRequest > 0 && FRequestsSeen % static_cast<uint64_t>(faults.DropEveryNthRequest) == 0)) {
      ++c.DroppedRequests;
      lock.unlock();
      FChanged.notify_all();
      return heard;
    }
    heard.Outcome = FModel.Handle(frame.data(), frame.size(), faults, NowMs());
    if (heard.Outcome.PageProgrammed) {
      const uint64_t pages = FModel.Counters().PagesProgrammed;
      if (faults.ResetAfterPages > 0 && pages == static_cast<uint64_t>(faults.ResetAfterPages)) {
        heard.Reset = true;
        // The bootloader comes back after the silence and reads "not running"
        // for as long again while it starts up.
        FModel.Reset(NowMs() + 2 * std::max(faults.ResetSilenceMs, 0));
      }
      if (faults.HangUpAfterPages > 0 && pages >= static_cast<uint64_t>(faults.HangUpAfterPages)) heard.HangUp = true;
    }
    if (heard.Outcome.Answered() && !heard.Reset) heard.ReplyNumber = ++FRepliesMade;
  }
  FChanged.notify_all();
  return heard;
}

bool TDeviceSimulator::SendReply(const THeardRequest& heard, const TLineSettings& line) {
  const TDeviceFaults& faults = heard.Faults;
  std::vector<uint8_t> reply = heard.Outcome.Reply;
  if (faults.CorruptEveryNthReply > 0 && heard.ReplyNumber % static_cast<uint64_t>(faults.CorruptEveryNthReply) == 0)
    reply.back() ^= 0x5A;
  std::vector<uint8_t> wire;
  for (int i = 0; i < faults.GarbageBytesBeforeReply; ++i) wire.push_back(static_cast<uint8_t>(0xA5 ^ (i * 37)));
  wire.insert(wire.end(), reply.begin(), reply.end());

  bool written;
  if (faults.SplitReplyGapMs > 0 && wire.size() > 1) {
    const size_t half = wire.size() / 2;
    written = WritePaced(wire.data(), half, line) && SleepUntil(Clock::now() + milliseconds(faults.SplitReplyGapMs)) &&
              WritePaced(wire.data() + half, wire.size() - half, line);
  } else {
    written = WritePaced(wire.data(), wire.size(), line);
  }
  NoteLineActivity();
  if (written) {
    Trace('>', wire.data(), wire.size(), "");
    {
      std::lock_guard<std::mutex> lock(FMutex);
      ++FModel.MutableCounters().FramesOut;
    }
    FChanged.notify_all();
  }
  return written;
}

void TDeviceSimulator::HandleFrame(const std::vector<uint8_t>& frame, Clock::time_point firstByte,
                                   Clock::time_point* busyUntil) {
  Trace('<', frame.data(), frame.size(), "");
  TLineSettings line;
  const bool haveLine = ReadLineSettings(FPty.MasterFd(), &line);
  const THeardRequest heard = HearRequest(frame, haveLine, line);
  const TDeviceFaults& faults = heard.Faults;
  if (heard.Reset) {
    // The device resets while it programs: no acknowledgement, then silence.
    *busyUntil = Clock::now() + milliseconds(std::max(faults.ResetSilenceMs, 0));
    Trace('!', nullptr, 0, "reset");
    return;
  }
  if (!heard.Outcome.Answered()) {
    if (heard.HangUp) HangUp();
    return;
  }

  const TDeviceConfig& config = FModel.Config();
  Clock::time_point replyAt = Clock::now();
  if (config.LineTiming && haveLine) {
    // React only once the request would have finished arriving on the wire.
    replyAt = std::max(replyAt, firstByte + Us(line.WireTimeUs(frame.size()) + config.TurnaroundMs * 1000.0));
  }
  replyAt += milliseconds(std::max(faults.AnswerLateMs, 0));
  if (!SleepUntil(replyAt)) return;

  const bool written = SendReply(heard, line);
  if (written && faults.SwapAfterReadOf >= 0 && !FSwappedAfterRead && ReadsRegister(frame, faults.SwapAfterReadOf)) {
    // The answer is the old board's; whatever the host sends next meets the swap.
    FSwappedAfterRead = true;
    SwapToNext(milliseconds(std::max(faults.SwapSilenceMs, 0)));
  }
  // The device is busy while it programs the page or erases.
  if (heard.Outcome.PageProgrammed && config.LineTiming) *busyUntil = Clock::now() + Us(config.PageProgramMs * 1000.0);
  if (heard.Outcome.FlashErased && config.EraseMs > 0)
    *busyUntil = std::max(*busyUntil, Clock::now() + Us(config.EraseMs * 1000.0));
  if (heard.HangUp) HangUp();
}

void TDeviceSimulator::Run() {
  std::vector<uint8_t> rx;
  Clock::time_point firstByte{};
  Clock::time_point lastByte{};
  Clock::time_point busyUntil{};
  Clock::time_point lastIgnored{};
  bool discarding = false;  // a bad frame: drop everything up to the next silence
  uint8_t chunk[512];
  TLineSettings line;

  for (;;) {
    {
      std::lock_guard<std::mutex> lock(FStopMutex);
      if (FStopping) break;
    }
    if (FHungUp) break;
    // A host that was killed leaves its exclusive mark behind; the next one must get in.
    if (FExclusionReleased.exchange(false)) Trace('!', nullptr, 0, "port released by a host that ended");
    ReadLineSettings(FPty.MasterFd(), &line);
    const microseconds silence = SilenceInterval(line);
    int timeoutMs = 20;
    if (!rx.empty() || discarding) {
      const auto left = std::chrono::duration_cast<microseconds>(lastByte + silence - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<int64_t>((left + 999) / 1000, 0, 20));
    }
    const bool holding = FModel.Config().AnswerAfterBusy && Clock::now() < busyUntil;
    if (holding && !rx.empty()) {
      const auto left = std::chrono::duration_cast<microseconds>(busyUntil - Clock::now()).count();
      timeoutMs = std::min(timeoutMs, static_cast<int>(std::clamp<int64_t>((left + 999) / 1000, 0, 20)));
    }
    pollfd p{FPty.MasterFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    const Clock::time_point now = Clock::now();
    if (ready > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(FPty.MasterFd(), chunk, sizeof chunk);
      if (n > 0) {
        NoteLineActivity();
        if (now < busyUntil && !FModel.Config().AnswerAfterBusy) {
          Trace('!', chunk, static_cast<size_t>(n), "busy");
          {
            std::lock_guard<std::mutex> lock(FMutex);
            FModel.MutableCounters().IgnoredWhileBusy += static_cast<uint64_t>(n);
            // Bytes that follow ignored ones without a silence belong to the same request.
            if (lastIgnored == Clock::time_point{} || now - lastIgnored >= silence)
              ++FModel.MutableCounters().RequestsLostWhileBusy;
          }
          lastIgnored = now;
          FChanged.notify_all();
          continue;
        }
        lastByte = now;
        if (!discarding) {
          if (rx.empty()) firstByte = now;
          rx.insert(rx.end(), chunk, chunk + n);
        }
      }
    } else if (ready > 0 && (p.revents & (POLLHUP | POLLERR))) {
      SleepUntil(Clock::now() + milliseconds(5));
    }
    const bool silent = Clock::now() - lastByte >= silence;
    if (discarding && silent) discarding = false;
    // Held requests wait for the end of programming; the reply then follows at once.
    while (!rx.empty() && !(FModel.Config().AnswerAfterBusy && Clock::now() < busyUntil)) {
      const int implied = ImpliedRequestLength(rx.data(), rx.size());
      std::vector<uint8_t> frame;
      if (implied > 0 && rx.size() >= static_cast<size_t>(implied)) {
        frame.assign(rx.begin(), rx.begin() + implied);
        rx.erase(rx.begin(), rx.begin() + implied);
      } else if (silent || rx.size() > 2 * kMaxRtuFrame) {
        frame.swap(rx);
        rx.clear();
      } else {
        break;
      }
      const uint64_t badBefore = Counters().BadFrames;
      HandleFrame(frame, firstByte, &busyUntil);
      if (FHungUp) return;
      if (Counters().BadFrames != badBefore && !rx.empty()) {
        // Once a frame is broken its neighbours cannot be trusted either.
        Trace('!', rx.data(), rx.size(), "after bad frame");
        rx.clear();
        discarding = !silent;
      }
      firstByte = Clock::now();
    }
  }
}
