#include "Imageresult.h"

// Marks a text that the windows show in the operator's language: lupdate
// reads the mark (context and text); the text itself stays as it is here.
#define QUARNEL_TRANSLATABLE(context, text) text

const char* DescribeImageResult(int result) {
  switch (result) {
    case irOk: return QUARNEL_TRANSLATABLE("ImageResult", "read");
    case irNoFile: return QUARNEL_TRANSLATABLE("ImageResult", "no file is open");
    case irCannotOpen: return QUARNEL_TRANSLATABLE("ImageResult", "the file cannot be opened for reading");
    case irEnded: return QUARNEL_TRANSLATABLE("ImageResult", "the file ends too early");
    case irChecksum:
      return QUARNEL_TRANSLATABLE("ImageResult",
                                  "a record's checksum is wrong or it holds a character that is no hexadecimal digit");
    case irBadRecord:
      return QUARNEL_TRANSLATABLE("ImageResult", "a line is no S-record, or its byte count does not fit its type");
    case irBadCount:
      return QUARNEL_TRANSLATABLE("ImageResult", "a count record differs from the number of data records before it");
    case irNotElf: return QUARNEL_TRANSLATABLE("ImageResult", "the ELF header is not one this reader knows");
    case irBadSegment:
      return QUARNEL_TRANSLATABLE("ImageResult",
                                  "a loadable segment holds more file bytes than memory bytes, or its addresses wrap");
    default: return QUARNEL_TRANSLATABLE("ImageResult", "the reader refused the file");
  }
}
