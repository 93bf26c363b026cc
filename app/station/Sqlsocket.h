#pragma once
// The network socket under a PostgreSQL connection, so that another thread
// can free the connection's thread when the server stops answering: libpq
// waits for the server in poll() without a limit of its own (a stopped
// server process, a cable pulled: the host's kernel still acknowledges, so
// neither TCP's nor the keepalives' time-outs come), and shutting the socket
// down ends that wait at once with "server closed the connection". The
// socket is only shut down, never closed here: the connection's own thread
// closes it, and forgets it here first, so a number the system gives to
// another file meanwhile is never touched.

#include <mutex>

class QSqlDatabase;

class TSqlSocketWatch {
 public:
  // On the connection's thread, once it is open: takes its socket (none for SQLite).
  void Watch(const QSqlDatabase& db);
  // On the connection's thread, before it is closed.
  void Forget();
  // From any thread: the connection's waits end; false when there is no socket.
  bool Interrupt();

 private:
  std::mutex FMutex;
  int FSocket = -1;
};
