#pragma once
// Fills the image of one section from a firmware file with the reader chosen
// for it: the one entry that the section loading uses for every format.

#include <cstdint>
#include <string>

#include "Imageformat.h"

class THexFile;
class TFileContents;

// Which reader, and for a raw binary the address of its first byte.
struct TImageReader {
  TImageFormat_t Format = ifHex;
  uint32_t Address = 0;  // bin only
};

struct TImageReadResult {
  bool Opened = false;  // the file could be opened for reading
  int Result = 0;       // a TImageResult_t value
  int Line = 0;         // HEX and S-record: the 1-based line of the record refused
  uint64_t Offset = 0;  // ELF: the file offset of the header or segment refused
};

// Erases the image (0xFF everywhere) and reads the whole file into it; the
// file is closed again whatever the result. Intel HEX goes through
// THexFile::Open, Parse and Close exactly as the window reads it.
TImageReadResult ReadImageFile(THexFile& image, const std::string& fileName, const TImageReader& reader);

// The same over a file already read into memory (TFileContents): `Opened`
// says whether it could be read.
TImageReadResult ReadImageContents(THexFile& image, const TFileContents& contents, const TImageReader& reader);
