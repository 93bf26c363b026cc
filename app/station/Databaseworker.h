#pragma once
// Database work away from the thread that asks for it, each job within a
// time limit: a thread of its own owns the Qt SQL connection (a connection
// belongs to the thread that made it) and runs the jobs one at a time. Who
// asks waits at most the limit, and not at all once told to stop (a signal,
// Cancel); a job the server does not answer is freed through the
// connection's socket (Sqlsocket.h). A thread still connecting cannot be
// freed (libpq's connect_timeout, set to the limit, ends that); it is left
// to end by itself with all it uses, so that its owner never waits for it.
// Jobs keep what they find in what they share with the asker, never on the
// asker's stack: an asker may have given up on them.

#include <chrono>
#include <functional>
#include <memory>

class TSqlSocketWatch;

class TDatabaseWorker {
 public:
  using TJob = std::function<void(TSqlSocketWatch& socket)>;
  enum class TWait { Done, TimedOut, Stopped };

  TDatabaseWorker();
  // Ends the thread once its jobs are done: waited for a moment when only
  // the last job is left (it closes the connection), else freed through its
  // socket and left to end by itself.
  ~TDatabaseWorker();
  TDatabaseWorker(const TDatabaseWorker&) = delete;
  TDatabaseWorker& operator=(const TDatabaseWorker&) = delete;

  // Starts `job` after those before it and returns at once.
  void Post(TJob job);
  // Every job posted has finished.
  bool Idle() const;
  // Waits until every job posted has finished, `limit` has passed or `stop`
  // says so (asked every few milliseconds).
  TWait Wait(std::chrono::milliseconds limit, const std::function<bool()>& stop = {});
  // Post and Wait.
  TWait Run(TJob job, std::chrono::milliseconds limit, const std::function<bool()>& stop = {});
  // Frees a job that waits for the server: it fails soon.
  void Interrupt();

 private:
  struct TShared;
  std::shared_ptr<TShared> FShared;
};
