#pragma once
// One device memory (flash or EEPROM) as the device describes it, with the
// image taken from the firmware file and the page cursor of its transfer.

#include <cstdint>
#include <memory>
#include <string>

#include "Hexfile.h"
#include "Imagereader.h"

class TMemSection {
 public:
  // Kind value for which every page is transferred, blank or not.
  static constexpr int16_t kSendEveryPage = 3;
  // The largest section the tool transfers: a page must fit its transfer
  // buffer, and the whole window (PageSize x PageCount) the memory it gives
  // one image. The geometry comes from the device: it is input, checked
  // before any image of it is made.
  static constexpr uint32_t kLargestPageSize = 16384;
  static constexpr uint64_t kLargestWindow = 256ull << 20;

  uint32_t StartAddress = 0;
  uint32_t AuxAddress = 0;  // kept from the descriptor, not used here
  int16_t Kind = 0;
  uint16_t AuxValue = 0;  // kept from the descriptor, not used here
  uint16_t PageSize = 0;
  uint16_t PageCount = 0;
  std::unique_ptr<THexFile> Image;  // owned; none until the first load
  int32_t SectionNumber = 0;        // 0 flash, 1 EEPROM
  uint16_t PageIndex = 0;

  // Replaces the image with a fresh one of this section's window, reads the
  // firmware file into it with a reader and restarts PageIndex at 0. 0 data
  // loaded; 1 the file holds nothing for this section; otherwise the negative
  // code of the opening or of the reader (the failing line is
  // Image->LastErrorLine()). The file is closed whatever the reader returned.
  // `opened`, when given, tells a file that could not be opened from one the
  // reader refused, without relying on their codes being apart.
  int LoadImage(const std::string& fileName, bool* opened = nullptr);
  // The same with the reader chosen for the file (LoadImage above reads
  // Intel HEX); `read`, when given, receives what the reader answered, with
  // the line or file offset of a refusal.
  int LoadImage(const std::string& fileName, const TImageReader& reader, bool* opened = nullptr,
                TImageReadResult* read = nullptr);
  // The same from a file already read into memory (TFileContents).
  int LoadImage(const TFileContents& contents, const TImageReader& reader, bool* opened = nullptr,
                TImageReadResult* read = nullptr);

  // Advances PageIndex past blank pages to the next page to transfer: one
  // whose image holds a byte other than 0xFF or was marked used (the board's
  // number lies on it), or any page when Kind is 3 or `everyPage` is set. true with PageIndex on that page; false with
  // PageIndex at PageCount when none is left, or (PageIndex unchanged) when
  // no image has been loaded.
  bool FindNextPage(bool everyPage = false);
  // How many pages the transfer from PageIndex on will send: the pages
  // FindNextPage(everyPage) stops at. PageIndex is left as it was.
  int CountPagesToSend(bool everyPage = false);

  bool IsFinished() const { return PageIndex >= PageCount; }

  // Whether the geometry is within the limits above. A section without pages
  // is (it holds no data: its steps show "SKIP").
  bool FitsTransfer() const;

 private:
  void NewImage();
  int Loaded(const TImageReadResult& result, bool* opened, TImageReadResult* read) const;
};
