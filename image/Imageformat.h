#pragma once
// The firmware file formats, their names on the command line, and telling
// them apart by their first bytes.

#include <string>
#include <string_view>

enum TImageFormat_t { ifHex, ifSrec, ifElf, ifBin };

// "hex", "srec", "elf", "bin".
const char* ImageFormatName(TImageFormat_t format);
// The format of one of those names; false for any other text.
bool ParseImageFormat(std::string_view name, TImageFormat_t* format);

// How many first bytes of a file DetectImageFormat looks at.
constexpr std::size_t kFormatProbeSize = 4096;

// From the first bytes of a file: the ELF magic, or (after blanks and line
// ends) ':' for Intel HEX or 'S' and a digit for S-records. false when none
// fits; a raw binary is never guessed, its address has to be given anyway.
bool DetectImageFormat(std::string_view start, TImageFormat_t* format);

// What those bytes are, for a message that says why no format fits:
// "the file is empty", "it holds only blanks", "it starts with \"Hello\"",
// "it starts with the bytes 4D 5A 90 00".
std::string DescribeFileStart(std::string_view start);

// Up to kFormatProbeSize first bytes of the file; false when it cannot be
// opened for reading or is no regular file.
bool ReadFileStart(const std::string& fileName, std::string* start);
