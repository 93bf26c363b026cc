#include "Sqlsocket.h"

#include <libpq-fe.h>
#include <sys/socket.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cstring>

void TSqlSocketWatch::Watch(const QSqlDatabase& db) {
  int socket = -1;
  if (db.driver()) {
    // The PostgreSQL driver's handle is libpq's connection.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && handle.typeName() && std::strcmp(handle.typeName(), "PGconn*") == 0)
      if (PGconn* connection = *static_cast<PGconn* const*>(handle.constData())) socket = PQsocket(connection);
  }
  std::lock_guard<std::mutex> lock(FMutex);
  FSocket = socket;
}

void TSqlSocketWatch::Forget() {
  std::lock_guard<std::mutex> lock(FMutex);
  FSocket = -1;
}

bool TSqlSocketWatch::Interrupt() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSocket >= 0 && ::shutdown(FSocket, SHUT_RDWR) == 0;
}
