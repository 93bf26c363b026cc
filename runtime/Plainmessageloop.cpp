#include "Plainmessageloop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace PlainMessageLoop {

namespace {

struct WindowState {
  TWndMethod method;
  bool alive = true;  // written and read under the queue's mutex
};

struct Posted {
  std::shared_ptr<WindowState> window;
  TMessage message;
};

// The messages posted to one thread's windows.
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Posted> posted;
};

std::shared_ptr<ThreadQueue>& CurrentQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  return queue;
}

class PlainWindow final : public THiddenWindow {
 public:
  PlainWindow(std::shared_ptr<ThreadQueue> queue, TWndMethod method)
      : FQueue(std::move(queue)), FState(std::make_shared<WindowState>()) {
    FState->method = std::move(method);
  }

  ~PlainWindow() override {
    std::lock_guard lock(FQueue->mutex);
    FState->alive = false;
    std::erase_if(FQueue->posted, [&](const Posted& p) { return p.window == FState; });
  }

  bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    {
      std::lock_guard lock(FQueue->mutex);
      if (!FState->alive) return false;
      TMessage m;
      m.Msg = msg;
      m.WParam = wParam;
      m.LParam = lParam;
      FQueue->posted.push_back({FState, m});
    }
    FQueue->arrived.notify_one();
    return true;
  }

 private:
  std::shared_ptr<ThreadQueue> FQueue;
  std::shared_ptr<WindowState> FState;
};

}  // namespace

std::unique_ptr<THiddenWindow> Allocate(TWndMethod method) {
  return std::make_unique<PlainWindow>(CurrentQueue(), std::move(method));
}

int ProcessMessages(std::chrono::milliseconds wait) {
  ThreadQueue& q = *CurrentQueue();
  int ran = 0;
  std::unique_lock lock(q.mutex);
  if (wait.count() > 0) q.arrived.wait_for(lock, wait, [&] { return !q.posted.empty(); });
  while (!q.posted.empty()) {
    Posted p = std::move(q.posted.front());
    q.posted.pop_front();
    // A handler may destroy a window whose messages are still queued; the
    // destructor drops them, and one already taken out is skipped here.
    if (!p.window->alive) continue;
    lock.unlock();
    p.window->method(p.message);
    ++ran;
    lock.lock();
  }
  return ran;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return done();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    ProcessMessages(std::min(left, std::chrono::milliseconds(10)) + std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace PlainMessageLoop
