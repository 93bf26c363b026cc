#include "Imagereader.h"

#include "Binreader.h"
#include "Bytesource.h"
#include "Elfreader.h"
#include "Filecontents.h"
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

TImageReadResult ReadImageContents(THexFile& image, const TFileContents& contents, const TImageReader& reader) {
  TImageReadResult read;
  if (!contents.Loaded()) return {false, irCannotOpen, 0, 0};
  read.Opened = true;
  // A fresh image, as THexFile::Open and the other readers leave it.
  image.Erase();
  if (reader.Format == ifElf) {
    TContentsBytes bytes(contents);
    read.Result = ReadElf(bytes, image, &read.Offset);
    return read;
  }
  TContentsTextSource text(contents);
  if (reader.Format == ifHex) {
    read.Result = image.Parse(text);
    read.Line = image.LastErrorLine();
  } else if (reader.Format == ifSrec) {
    read.Result = ReadSrecords(text, image, &read.Line);
  } else {
    read.Result = ReadBinary(text, reader.Address, image);
  }
  return read;
}
