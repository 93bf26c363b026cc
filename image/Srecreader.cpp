#include "Srecreader.h"

#include "Hexcursor.h"
#include "Hexfile.h"
#include "Recordwalk.h"

int ReadSrecords(THexTextSource& source, THexFile& image, int* errorLine) {
  THexCursor cursor(source);
  const TRecordWalk walk = WalkSrecords(
      cursor, [&](uint32_t address, const uint8_t* data, uint32_t length) { image.WriteData(address, data, length); });
  if (errorLine != nullptr) *errorLine = walk.Result == irOk ? 0 : walk.Line;
  return walk.Result;
}
