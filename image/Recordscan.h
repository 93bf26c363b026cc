#pragma once
// The records of an Intel HEX or S-record text as the file check sees them:
// the data records read up to the end record, by the readers' own rules, and
// then whatever records still stand after it, which no reader reads.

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

// Records after the end record, of either text format whatever the file's
// own (two files glued together may be of two formats): the data records that
// parse, and every line that looks like a record but does not read as one (a
// wrong checksum, a cut or mistyped line), whose data no one can tell. Blank
// lines and other text are left out, and so are records that carry no data
// (addresses, headers, counts, further end records).
struct TAfterEnd {
  int EndLine = 0;          // 1-based line of the end record
  uint32_t Records = 0;     // 0: nothing stands after it
  uint64_t Bytes = 0;       // the data bytes of the records that parse
  uint64_t Start = 0;       // the lowest address they give (when Bytes > 0)
  uint64_t End = 0;         // one past the highest
  uint32_t Unreadable = 0;  // of Records: the lines that do not read as a record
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
