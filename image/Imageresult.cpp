#include "Imageresult.h"

const char* DescribeImageResult(int result) {
  switch (result) {
    case irOk: return "read";
    case irNoFile: return "no file is open";
    case irCannotOpen: return "the file cannot be opened for reading";
    case irEnded: return "the file ends too early";
    case irChecksum: return "a record's checksum is wrong or it holds a character that is no hexadecimal digit";
    case irBadRecord: return "a line is no S-record, or its byte count does not fit its type";
    case irBadCount: return "a count record differs from the number of data records before it";
    case irNotElf: return "the ELF header is not one this reader knows";
    case irBadSegment: return "a loadable segment holds more file bytes than memory bytes, or its addresses wrap";
    default: return "the reader refused the file";
  }
}
