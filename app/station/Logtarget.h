#pragma once
// The kinds of unit log a station writes, as the station window offers
// them: a JSON-lines file, an SQLite file or a PostgreSQL database. The
// station itself tells them apart by the target's words (a postgresql://
// URL, a name ending in .sqlite or .db, any other file); a kind chosen in
// the window must agree with them, so that the log written is the one chosen.

#include <QString>
#include <optional>

enum class TLogKind { JsonLines, Sqlite, Postgres };

// The kind the station writes to `target`.
TLogKind LogKindOf(const QString& target);

// Why `target` cannot be a log of `kind`, for the operator; empty when it
// can. An empty target is no log at all, of any kind.
QString CheckLogTarget(TLogKind kind, const QString& target);

// "jsonl", "sqlite", "postgresql": the kind's name in the kept settings.
QString LogKindKey(TLogKind kind);
std::optional<TLogKind> LogKindFromKey(const QString& key);
