#pragma once
// The image of one device memory section, read from an Intel HEX file: a window
// of PageCount pages of PageSize bytes starting at BaseAddress, pre-filled with
// 0xFF. Records outside the window are dropped, which is how one HEX file feeds
// both the flash and the EEPROM section.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Hextextsource.h"

class TFileStream;
class THexCursor;

class THexFile {
 public:
  // A record's byte count is one hexadecimal byte, so up to 255 data bytes;
  // the record buffers are sized for that rather than for a shorter limit.
  static constexpr int kMaxRecordData = 255;
  static constexpr int kMaxRecordText = 2 * kMaxRecordData + 8;  // after the byte count
  static constexpr int kMaxRecordBytes = kMaxRecordData + 4;     // address, type, data, checksum

  THexFile(uint32_t baseAddress, uint32_t pageCount, uint32_t pageSize);
  ~THexFile();
  THexFile(const THexFile&) = delete;
  THexFile& operator=(const THexFile&) = delete;

  // 0 opened (image filled with 0xFF again); -1 a file is already open
  // (nothing changes); -2 the file cannot be opened for reading.
  int Open(const std::string& fileName);
  // 0 read up to an end record; -1 no file open; -3 the text ended before an
  // end record or inside a record (or reading failed); -11 a record's checksum
  // is wrong or it holds characters that are not hexadecimal digits.
  int Parse();
  // 0 closed; -1 no file was open.
  int Close();

  // Reads HEX text from memory exactly as Parse reads the open file (the image
  // is not refilled: call Erase first for a fresh image).
  int ParseText(std::string_view text);
  // The reading routine shared by Parse and ParseText.
  int Parse(THexTextSource& source);

  // 0 stored; -1 address below BaseAddress; -2 address + length runs past the
  // end of the window. Nothing is stored on -1 or -2.
  int WriteData(uint32_t address, const uint8_t* source, uint32_t length);

  // true when a byte of the page differs from 0xFF, or the index is at or
  // beyond PageCount.
  bool IsPageUsed(uint32_t pageIndex) const;
  // Marks the pages that hold any of [address, address + length) (clipped to
  // the window) as pages to send whatever their bytes: the tool's own data,
  // a board's number say, must reach the device even when it reads as 0xFF,
  // or the page keeps whatever the board held there. Open clears the marks.
  void MarkPagesUsed(uint32_t address, uint32_t length);
  // Whether MarkPagesUsed marked the page (IsPageUsed still answers from
  // the bytes alone).
  bool IsPageMarked(uint32_t pageIndex) const;
  // 0 copied PageSize bytes; -1 index at or beyond PageCount; -2 PageSize
  // exceeds destinationSize (nothing copied).
  int GetPage(uint32_t pageIndex, uint8_t* destination, std::size_t destinationSize) const;

  void Fill(uint8_t value);
  void Erase() { Fill(0xFF); }
  void ResetDataCount() { FDataCount = 0; }
  // Data bytes stored since the last reset, overwrites included. Saturates
  // instead of wrapping, so a huge file can never read as "nothing stored".
  uint32_t DataCount() const { return FDataCount; }

  // 8-bit sum of the bytes, 0-255.
  static int Checksum(const uint8_t* bytes, std::size_t length);

  const std::string& FileName() const { return FFileName; }
  uint32_t BaseAddress() const { return FBaseAddress; }
  uint32_t PageCount() const { return FPageCount; }
  uint32_t PageSize() const { return FPageSize; }
  bool IsOpen() const;
  // 1-based line of the record at which the last Parse failed (for -3 at the
  // end of the text: the last line); 0 after a successful or refused Parse.
  int LastErrorLine() const { return FLastErrorLine; }
  // The whole image, PageCount x PageSize bytes.
  const uint8_t* Data() const { return FBuffer.data(); }
  std::size_t Size() const { return FBuffer.size(); }

 private:
  std::string FFileName;
  uint32_t FBaseAddress;
  uint32_t FPageCount;
  uint32_t FPageSize;
  int ParseRecords(THexCursor& cursor);

  std::unique_ptr<TFileStream> FStream;
  // Kept while the file is open, so that a second Parse goes on where the
  // first stopped, read-ahead included.
  std::unique_ptr<THexCursor> FCursor;
  std::vector<uint8_t> FBuffer;
  std::vector<uint32_t> FMarkedPages;  // ascending, each once; a handful at most
  uint32_t FDataCount = 0;
  int FLastErrorLine = 0;
};
