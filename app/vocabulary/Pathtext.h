#pragma once
// File names are bytes on Linux, and not every name is valid UTF-8. A path
// that passes through a QString on its way from the command line (or the
// profile) to the file it names keeps every byte: each byte that is no part
// of valid UTF-8 is held as one code unit U+DC80..U+DCFF, which no valid text
// holds, and given back as that byte. A printed path shows U+FFFD for it.

#include <QString>
#include <string>

QString PathText(const std::string& bytes);
std::string PathBytes(const QString& text);

// The absolute form of `bytes` (against the working directory), still bytes.
std::string AbsolutePathBytes(const std::string& bytes);
// True when the path names a regular file (following symlinks).
bool PathIsFile(const QString& text);
