#include "Scriptedpeer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "Modbuscrc.h"
#include "Ptypair.h"

namespace quarnel_test {

Bytes CorruptCrc(Bytes frame) {
  if (!frame.empty()) frame.back() ^= 0x5A;
  return frame;
}

ScriptedPeer::LengthRule FixedLength(size_t n) {
  return [n](const Bytes& soFar) { return soFar.size() >= n ? n : size_t{0}; };
}

ScriptedPeer::ScriptedPeer(PtyPair& pty, Script script, LengthRule rule, std::chrono::milliseconds silence)
    : FPty(pty), FScript(std::move(script)), FRule(std::move(rule)), FSilence(silence) {
  if (pipe2(FWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) FWakePipe[0] = FWakePipe[1] = -1;
  FThread = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  Stop();
  for (int fd : FWakePipe)
    if (fd >= 0) ::close(fd);
}

void ScriptedPeer::Stop() {
  FStop = true;
  if (FWakePipe[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] auto r = ::write(FWakePipe[1], &c, 1);
  }
  if (FThread.joinable()) FThread.join();
}

std::vector<SeenRequest> ScriptedPeer::Requests() const {
  std::lock_guard lock(FMutex);
  return FRequests;
}

bool ScriptedPeer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(FMutex);
  return FSeen.wait_for(lock, timeout, [&] { return FRequests.size() >= n; });
}

namespace {

// Waits up to `ms` for the master to be readable or the stop pipe to fire.
// Returns the poll revents of the master, or -1 when told to stop.
int WaitReadable(int master, int wake, int ms) {
  pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
  const int r = ::poll(fds, 2, ms);
  if (r > 0 && (fds[1].revents & POLLIN)) return -1;
  if (r <= 0) return 0;
  return fds[0].revents;
}

}  // namespace

void ScriptedPeer::Run() {
  Bytes frame;
  while (!FStop) {
    const int master = FPty.MasterFd();
    if (master < 0) return;  // hung up
    // With bytes in hand, the frame ends at the first gap of FSilence.
    const int wait = frame.empty() ? 100 : static_cast<int>(FSilence.count());
    const int ev = WaitReadable(master, FWakePipe[0], wait);
    if (ev < 0) return;
    if (ev & POLLIN) {
      uint8_t buf[512];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        frame.insert(frame.end(), buf, buf + n);
        if (FRule) {
          while (size_t len = FRule(frame)) {
            if (len > frame.size()) break;
            Bytes one(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(len));
            frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(len));
            Handle(one);
            if (FPty.MasterFd() < 0) return;
          }
        }
        continue;
      }
      if (n < 0 && errno == EAGAIN) continue;
      // EIO: nobody holds the slave at the moment; do not spin on it.
      if (WaitReadable(-1, FWakePipe[0], 5) < 0) return;
      continue;
    }
    if (ev & (POLLHUP | POLLERR)) {
      if (WaitReadable(-1, FWakePipe[0], 5) < 0) return;
      continue;
    }
    if (ev == 0 && !frame.empty()) {
      Bytes one;
      one.swap(frame);
      Handle(one);
    }
  }
}

void ScriptedPeer::Handle(const Bytes& request) {
  int index;
  {
    std::lock_guard lock(FMutex);
    FRequests.push_back({request, Clock::now()});
    index = FCount++;
  }
  FSeen.notify_all();
  const PeerAction action = FScript ? FScript(request, index) : PeerAction::Silence();
  for (const Burst& b : action.bursts) {
    if (b.delay.count() > 0 && WaitReadable(-1, FWakePipe[0], static_cast<int>(b.delay.count())) < 0) return;
    const int master = FPty.MasterFd();
    if (master < 0) return;
    size_t done = 0;
    while (done < b.bytes.size()) {
      const ssize_t w = ::write(master, b.bytes.data() + done, b.bytes.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }
  if (action.hangUp) FPty.CloseMaster();
}

}  // namespace quarnel_test
