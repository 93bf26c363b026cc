#pragma once
// Where the HEX reader takes its text from: a sequence of blocks, so that a
// file is read in large pieces rather than one system call per character.

#include <cstddef>
#include <string_view>

class THexTextSource {
 public:
  virtual ~THexTextSource() = default;
  // Points `data` at the next block of text and returns its length; 0 at the
  // end of the text; a negative value when reading failed.
  virtual long NextBlock(const char*& data) = 0;
};

// Text held in memory, handed out in blocks of at most `blockSize` characters
// (0: all at once). Small blocks make records straddle block boundaries, which
// the reader must handle exactly as if the text were one piece.
class TMemoryTextSource : public THexTextSource {
 public:
  explicit TMemoryTextSource(std::string_view text, std::size_t blockSize = 0)
      : FText(text), FBlockSize(blockSize == 0 ? text.size() : blockSize) {}
  long NextBlock(const char*& data) override;

 private:
  std::string_view FText;
  std::size_t FBlockSize;
  std::size_t FPosition = 0;
};
