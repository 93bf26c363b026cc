#pragma once
// The records of an Intel HEX or S-record text as the file check sees them:
// the data records read up to the end record, by the readers' own rules, and
// then whatever data records still stand after it, which no reader reads.

#include <cstdint>

class THexTextSource;

// What the check hears of a file's data, in file order.
class TDataSink {
 public:
  virtual ~TDataSink() = default;
  // `length` bytes at `address`. `whole`: a section stores the run whole or
  // not at all (a text record); otherwise the part inside its window.
  virtual void Data(uint64_t address, uint64_t length, bool whole) = 0;
};

// Data records after the end record: lines that are records and parse, of a
// type that carries data. Blank lines, text and broken records are left out.
struct TAfterEnd {
  int EndLine = 0;       // 1-based line of the end record
  uint32_t Records = 0;  // 0: nothing stands after it
  uint64_t Bytes = 0;    // their data bytes
  uint64_t Start = 0;    // the lowest address they give
  uint64_t End = 0;      // one past the highest
};

struct TTextScan {
  int Result = 0;  // as the reader answers the file: irOk, irEnded, irChecksum ...
  int Line = 0;    // the line of a refusal
  TAfterEnd AfterEnd;
};

// Up to the end record with the decoder THexFile::Parse reads the text with
// (Recordwalk.h); then past it.
TTextScan ScanHexRecords(THexTextSource& source, TDataSink& sink);
// Up to the end record with ReadSrecords' decoder; then past it.
TTextScan ScanSrecords(THexTextSource& source, TDataSink& sink);
