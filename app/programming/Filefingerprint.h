#pragma once
// A digest of a file's whole content, to tell whether a file read at one step
// of a run is the one read at another. Regular files only, opened as the HEX
// reader opens them (a named pipe is refused at once).

#include <QByteArray>
#include <QString>
#include <optional>

class TFileContents;

// The digest, or nothing when the file cannot be read. `path` is as the
// logic carries it (Pathtext.h): every byte of the name is kept.
std::optional<QByteArray> FileFingerprint(const QString& path);

// The digest of a file already read into memory (the same as FileFingerprint
// of that file), or nothing when it could not be read whole.
std::optional<QByteArray> ContentsFingerprint(const TFileContents& contents);
