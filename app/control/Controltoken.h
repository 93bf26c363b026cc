#pragma once
// The token a client of the control port shows before its first command:
// the first line of a file that only its owner may read or write (mode 0600
// or stricter), so that another account on the machine cannot drive the
// station with it.

#include <QString>

// The token of `path`; false with the reason when the file cannot be read,
// is no regular file, others may read or write it, or it holds no token.
bool ReadControlToken(const QString& path, QString* token, QString* error);

// Whether the token shown is the station's, compared in a time that does not
// tell how much of it was right.
bool ControlTokenMatches(const QString& expected, const QString& shown);
