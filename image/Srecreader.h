#pragma once
// Reads Motorola S-record text into the image of one section, with the rules
// of the Intel HEX reader: a data record is stored whole with WriteData or,
// when it does not fit wholly inside the window, left out (it belongs to
// another section); overwrites count in DataCount; the first record refused
// ends the reading, and the records before it stay stored.

class THexFile;
class THexTextSource;

// Records stand one per line: "S", the type digit, the byte count (address,
// data and checksum bytes), the address of 2 (S0, S1, S5, S9), 3 (S2, S6, S8)
// or 4 (S3, S7) bytes, the data and the checksum, all in hexadecimal digits of
// either case; blanks and line ends may stand between records, nothing else.
// S0 (header) is checked and skipped; S1/S2/S3 carry data; S5/S6 must give the
// number of data records before them; S7/S8/S9 end the reading. The text may
// also end right after a count record that matched: srec_cat writes no end
// record unless it is given a start address, and the count still shows that
// nothing was cut off.
//
// Returns irOk; irEnded when the text ends (or reading fails) before an end
// record or inside a record; irChecksum for a wrong checksum or a character
// that is no hex digit; irBadRecord for text that is no record, the reserved
// type S4, a byte count too short for the address and checksum, or bytes after
// the address of a count or end record; irBadCount when a count differs.
// `errorLine` (when given) receives the 1-based line of the record refused (for
// irEnded at the end of the text: the last line), 0 on success.
int ReadSrecords(THexTextSource& source, THexFile& image, int* errorLine);
