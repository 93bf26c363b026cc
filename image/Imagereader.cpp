#include "Imagereader.h"

#include "Binreader.h"
#include "Bytesource.h"
#include "Elfreader.h"
#include "Filestream.h"
#include "Hexfile.h"
#include "Imageresult.h"
#include "Srecreader.h"

TImageReadResult ReadImageFile(THexFile& image, const std::string& fileName, const TImageReader& reader) {
  TImageReadResult read;
  if (reader.Format == ifHex) {
    read.Result = image.Open(fileName);
    if (read.Result != 0) return read;  // -1 cannot happen on a closed image; -2 is irCannotOpen
    read.Opened = true;
    read.Result = image.Parse();
    read.Line = image.LastErrorLine();
    image.Close();
    return read;
  }
  if (reader.Format == ifElf) {
    TFileBytes file;
    if (!file.Open(fileName)) return {false, irCannotOpen, 0, 0};
    read.Opened = true;
    image.Erase();
    read.Result = ReadElf(file, image, &read.Offset);
    return read;
  }
  TFileStream stream;
  if (!stream.Open(fileName)) return {false, irCannotOpen, 0, 0};
  read.Opened = true;
  image.Erase();
  if (reader.Format == ifSrec)
    read.Result = ReadSrecords(stream, image, &read.Line);
  else
    read.Result = ReadBinary(stream, reader.Address, image);
  return read;
}
