#pragma once
// The tables a line's stations share in one database, made by whichever
// station finds them missing. PostgreSQL's CREATE TABLE IF NOT EXISTS is not
// safe against a second session doing the same at that moment (the loser
// fails on the catalogue's unique index), so there the statements run in one
// transaction that first takes a transaction-level advisory lock of the
// tool's own: stations that start together take turns, and the second finds
// the tables made. SQLite runs them as they are; its writer lock serialises
// them.

#include <QString>
#include <QStringList>

class QSqlDatabase;

// Runs `statements` (each made safe to run again: IF NOT EXISTS) as above;
// false with the server's words for the first that failed.
bool MakeSharedTables(QSqlDatabase& db, bool postgres, const QStringList& statements, QString* error);

// A driver's refusal as a station shows it: what it was doing, the
// driver's words, and what to check ("making its table units failed
// (ERROR: ...); check that ...").
QString DatabaseProblemText(const QString& doing, const QString& driverText, const QString& check);
