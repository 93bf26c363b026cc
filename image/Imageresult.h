#pragma once
// What a firmware reader answers. The Intel HEX reader's values keep their
// numbers (the window shows them as they stand); the other readers reuse them
// where the meaning is the same and add their own below -11.

enum TImageResult_t : int {
  irOk = 0,
  irNoFile = -1,      // no file open
  irCannotOpen = -2,  // the file cannot be opened for reading
  // The file ended (or reading failed) before an end record or inside a
  // record; for ELF: a header or segment runs past the end of the file.
  irEnded = -3,
  irChecksum = -11,    // a record's checksum is wrong, or it holds a character that is no hex digit
  irBadRecord = -12,   // S-record: not a record, a reserved type, or a byte count too short for its fields
  irBadCount = -13,    // S-record: an S5/S6 count differs from the data records before it
  irNotElf = -14,      // ELF: no ELF magic, or a class, byte order, version or header size this reader does not know
  irBadSegment = -15,  // ELF: a loadable segment whose file size exceeds its memory size, or whose address wraps
};

// A short English reason for a result, for messages ("the file ended ...").
const char* DescribeImageResult(int result);
