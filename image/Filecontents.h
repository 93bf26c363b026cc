#pragma once
// A firmware file read whole into memory, once, for a command that looks at
// it more than once (its format, the check of every record, each section's
// image, the check of the file whole): every reader works on the same bytes,
// so the file is opened and read one time and all of them see one content,
// even if the file is replaced meanwhile. The readers keep their stream and
// byte-source interfaces; the sources below hand out these bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Bytesource.h"
#include "Fileopener.h"
#include "Hextextsource.h"

class TFileContents {
 public:
  // Opens the file as every reader does (OpenFirmwareFile) and reads it to
  // its end. false when it cannot be opened (Failure says why); a read that
  // fails part way keeps what came before and marks the contents incomplete.
  bool Load(const std::string& fileName);
  // The same for a file that is never large (a profile): one of more than
  // `limit` bytes, at the open or grown while it is read, is not kept (false,
  // TooLarge(), FoundSize() its size as last seen).
  bool Load(const std::string& fileName, std::size_t limit);

  bool Loaded() const { return FLoaded; }
  TOpenFailure Failure() const { return FFailure; }
  int OpenError() const { return FOpenError; }  // errno of a failed open
  int ReadError() const { return FReadError; }  // errno of a read that failed part way
  bool TooLarge() const { return FTooLarge; }
  uint64_t FoundSize() const { return FFoundSize; }
  // false when reading stopped on an error before the end of the file: the
  // readers then see the text end in a failed read, as from the file itself.
  bool Complete() const { return FComplete; }

  std::string_view Text() const { return {FBytes.get(), FSize}; }
  std::span<const uint8_t> Bytes() const { return {reinterpret_cast<const uint8_t*>(FBytes.get()), FSize}; }
  // The first bytes the format is told from (kFormatProbeSize).
  std::string_view Start() const;

 private:
  std::unique_ptr<char[]> FBytes;
  std::size_t FSize = 0;
  bool FLoaded = false;
  bool FComplete = false;
  bool FTooLarge = false;
  uint64_t FFoundSize = 0;
  int FOpenError = 0;
  int FReadError = 0;
  TOpenFailure FFailure = TOpenFailure::None;
};

// The text readers' source over the contents: the bytes in one block, then
// the end, or a failed read where the file's reading failed.
class TContentsTextSource : public THexTextSource {
 public:
  explicit TContentsTextSource(const TFileContents& contents) : FText(contents.Text()), FFails(!contents.Complete()) {}
  long NextBlock(const char*& data) override;

 private:
  TMemoryTextSource FText;
  bool FFails;
};

// The ELF reader's source over the contents: the bytes that were read.
class TContentsBytes : public TMemoryBytes {
 public:
  explicit TContentsBytes(const TFileContents& contents) : TMemoryBytes(contents.Bytes()) {}
};
