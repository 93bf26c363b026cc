#pragma once
// The kinds of unit log a station writes: a JSON-lines file, an SQLite file
// or a PostgreSQL database. The station tells them apart by the target's
// words (a postgresql:// URL, a name ending in .sqlite or .db, any other
// file), and the station window says the kind its log field's name makes.

#include <QString>
#include <optional>

enum class TLogKind { JsonLines, Sqlite, Postgres };

// The kind the station writes to `target`.
TLogKind LogKindOf(const QString& target);

// Why `target` cannot be a log, for the operator; empty when it can. An
// empty target is no log at all.
QString CheckLogTarget(const QString& target);

// "jsonl", "sqlite", "postgresql": the kind's name in the kept settings.
QString LogKindKey(TLogKind kind);
std::optional<TLogKind> LogKindFromKey(const QString& key);
