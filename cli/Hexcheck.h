#pragma once
// Reads a HEX file the way a programming step does, without a device: the
// result of the reader, the line of the record it stopped at, and what each
// section would receive.

#include <QString>
#include <vector>

#include "Options.h"

struct HexCheck {
  bool Readable = false;
  QString Problem;  // why the file cannot be opened
  int Error = 0;    // the reader's result: 0, -1, -3, -11 ...
  int Line = 0;     // the line of the failing record (1-based), 0 when none
};

// Checks the whole file's records; record addresses play no part.
HexCheck CheckHexFile(const QString& path);

struct SectionContents {
  HexCheck Read;
  long DataBytes = 0;           // bytes the reader stored inside the section
  std::vector<int> Pages;       // the page indexes a write step would send
};

SectionContents InspectSection(const QString& path, const SectionGeometry& geometry);
