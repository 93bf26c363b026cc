#include "Databaseworker.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "Sqlsocket.h"

namespace {
// How often a waiting asker looks whether it is told to stop.
constexpr auto kStopPoll = std::chrono::milliseconds(20);
// How long the owner going gives the thread to end, before it frees it through
// its socket, and then before it leaves it to end by itself.
constexpr auto kEndWait = std::chrono::milliseconds(300);
}  // namespace

struct TDatabaseWorker::TShared {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::deque<TJob> Jobs;
  uint64_t Posted = 0;
  uint64_t Finished = 0;
  bool Quit = false;
  bool Ended = false;
  TSqlSocketWatch Socket;

  void Loop() {
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      Changed.wait(lock, [this] { return Quit || !Jobs.empty(); });
      // What is queued still runs: the owner's last job closes the connection.
      if (Jobs.empty()) break;
      TJob job = std::move(Jobs.front());
      Jobs.pop_front();
      lock.unlock();
      job(Socket);
      lock.lock();
      ++Finished;
      Changed.notify_all();
    }
    Ended = true;
    Changed.notify_all();
  }
};

TDatabaseWorker::TDatabaseWorker() : FShared(std::make_shared<TShared>()) {
  // The thread holds what it uses: it may outlive this object.
  std::thread([shared = FShared] { shared->Loop(); }).detach();
}

TDatabaseWorker::~TDatabaseWorker() {
  std::unique_lock<std::mutex> lock(FShared->Mutex);
  FShared->Quit = true;
  FShared->Changed.notify_all();
  // A job still waits for the server besides the last one (the owner's
  // close): the thread is freed and left to end by itself, not waited for.
  if (FShared->Finished + 1 < FShared->Posted) {
    lock.unlock();
    FShared->Socket.Interrupt();
    return;
  }
  if (FShared->Changed.wait_for(lock, kEndWait, [this] { return FShared->Ended; })) return;
  lock.unlock();
  FShared->Socket.Interrupt();
  lock.lock();
  FShared->Changed.wait_for(lock, kEndWait, [this] { return FShared->Ended; });
}

void TDatabaseWorker::Post(TJob job) {
  std::lock_guard<std::mutex> lock(FShared->Mutex);
  FShared->Jobs.push_back(std::move(job));
  ++FShared->Posted;
  FShared->Changed.notify_all();
}

bool TDatabaseWorker::Idle() const {
  std::lock_guard<std::mutex> lock(FShared->Mutex);
  return FShared->Finished == FShared->Posted;
}

TDatabaseWorker::TWait TDatabaseWorker::Wait(std::chrono::milliseconds limit, const std::function<bool()>& stop) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(FShared->Mutex);
  const uint64_t awaited = FShared->Posted;
  for (;;) {
    if (FShared->Finished >= awaited) return TWait::Done;
    if (stop && stop()) return TWait::Stopped;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return TWait::TimedOut;
    FShared->Changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kStopPoll, deadline - now));
  }
}

TDatabaseWorker::TWait TDatabaseWorker::Run(TJob job, std::chrono::milliseconds limit,
                                            const std::function<bool()>& stop) {
  Post(std::move(job));
  return Wait(limit, stop);
}

void TDatabaseWorker::Interrupt() { FShared->Socket.Interrupt(); }
