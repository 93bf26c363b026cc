// The ELF reader on files written here for each class and byte order: where
// segments land, what is left out, and every refusal (which stores nothing).
#include <gtest/gtest.h>

#include <functional>

#include "Bytesource.h"
#include "Elfbuilder.h"
#include "Elfreader.h"
#include "Hexfile.h"
#include "Hexrecords.h"
#include "Imageresult.h"

namespace {

struct TLayout {
  const char* Name;
  bool Is64;
  bool Big;
};

const TLayout kLayouts[] = {
    {"Elf32Little", false, false}, {"Elf32Big", false, true}, {"Elf64Little", true, false}, {"Elf64Big", true, true}};

void PrintTo(const TLayout& l, std::ostream* out) { *out << l.Name; }

const std::vector<uint8_t> kFlash = Bytes(40, 1);
const std::vector<uint8_t> kData = Bytes(6, 0xA0);
const std::vector<uint8_t> kEeprom = Bytes(8, 0x50);

// As an AVR linker lays out a firmware: code in flash from 0, initialised data
// stored in flash right after it but run from RAM (0x800100), with .bss after
// it in the same segment, and EEPROM data at 0x810000. A note segment and a
// segment of .bss alone hold no bytes for any memory.
std::vector<TElfSegment> Firmware() {
  return {
      {1, 0x0, 0x0, kFlash, 0},           {1, 0x810000, 0x810000, kEeprom, 0},
      {4, 0x10, 0x10, Bytes(4, 0xEE), 0},  // PT_NOTE
      {1, 0x28, 0x800100, kData, 64},      // .data with .bss
      {1, 0x30, 0x800200, {}, 32},         // .bss alone
  };
}

struct TRead {
  int Result;
  uint64_t Offset;
};

TRead Read(const std::vector<uint8_t>& file, THexFile& image) {
  // A copy of exactly the file's size, so that a read past its end is caught
  // by the address sanitizer even where the reader's own checks would miss it.
  const std::vector<uint8_t> exact(file.begin(), file.end());
  TMemoryBytes bytes(exact);
  uint64_t offset = 12345;
  const int result = ReadElf(bytes, image, &offset);
  return {result, offset};
}

std::vector<uint8_t> ImageOf(const THexFile& image) { return {image.Data(), image.Data() + image.Size()}; }

class ElfLayout : public ::testing::TestWithParam<TLayout> {};

TEST_P(ElfLayout, SegmentsLandAtTheirPhysicalAddresses) {
  const TLayout& l = GetParam();
  const TElfBuilder elf(l.Is64, l.Big, Firmware());

  THexFile flash(0, 2, 64);
  EXPECT_EQ(Read(elf.Bytes, flash).Result, irOk);
  std::vector<uint8_t> expected(128, 0xFF);
  std::copy(kFlash.begin(), kFlash.end(), expected.begin());
  std::copy(kData.begin(), kData.end(), expected.begin() + 0x28);
  EXPECT_EQ(ImageOf(flash), expected);
  EXPECT_EQ(flash.DataCount(), kFlash.size() + kData.size()) << "only p_filesz bytes are stored";

  THexFile eeprom(0x810000, 1, 16);
  EXPECT_EQ(Read(elf.Bytes, eeprom).Result, irOk);
  expected.assign(16, 0xFF);
  std::copy(kEeprom.begin(), kEeprom.end(), expected.begin());
  EXPECT_EQ(ImageOf(eeprom), expected);
  EXPECT_EQ(eeprom.DataCount(), kEeprom.size());

  THexFile ram(0x800000, 4, 256);
  EXPECT_EQ(Read(elf.Bytes, ram).Result, irOk);
  EXPECT_EQ(ram.DataCount(), 0u) << "a segment's virtual address places nothing";
}

// Every shorter file is refused without storing anything; the sanitizers see
// any byte read past its end.
TEST_P(ElfLayout, EveryTruncationIsRefused) {
  const TLayout& l = GetParam();
  const TElfBuilder elf(l.Is64, l.Big, Firmware());
  for (std::size_t size = 0; size < elf.Bytes.size(); ++size) {
    SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
    THexFile image(0, 2, 64);
    const std::vector<uint8_t> cut(elf.Bytes.begin(), elf.Bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const TRead read = Read(cut, image);
    EXPECT_EQ(read.Result, size < 4 ? irNotElf : irEnded);
    ASSERT_EQ(image.DataCount(), 0u);
  }
}

struct TRefusal {
  const char* Name;
  std::function<void(TElfBuilder&)> Break;
  int Result;
  std::function<uint64_t(const TElfBuilder&)> Offset;  // of what is refused
};

void PrintTo(const TRefusal& r, std::ostream* out) { *out << r.Name; }

constexpr uint64_t kFar = 0xFFFFFFF0;  // past the end of any file here, in either class

const TRefusal kRefusals[] = {
    {"NoMagic", [](TElfBuilder& e) { e.Bytes[1] = 'e'; }, irNotElf, [](const TElfBuilder&) { return 0; }},
    {"UnknownClass", [](TElfBuilder& e) { e.Bytes[4] = 3; }, irNotElf, [](const TElfBuilder&) { return 4; }},
    {"UnknownByteOrder", [](TElfBuilder& e) { e.Bytes[5] = 0; }, irNotElf, [](const TElfBuilder&) { return 5; }},
    {"UnknownVersion", [](TElfBuilder& e) { e.Bytes[6] = 2; }, irNotElf, [](const TElfBuilder&) { return 6; }},
    {"ProgramHeaderTooSmall", [](TElfBuilder& e) { e.Set(TElfField::ProgramHeaderSize, e.ProgramHeaderSize() - 1); },
     irNotElf, [](const TElfBuilder& e) { return e.FieldOffset(TElfField::ProgramHeaderSize); }},
    {"ProgramHeaderCountElsewhere", [](TElfBuilder& e) { e.Set(TElfField::ProgramHeaderCount, 0xFFFF); }, irNotElf,
     [](const TElfBuilder& e) { return e.FieldOffset(TElfField::ProgramHeaderCount); }},
    {"TableStartsPastTheEnd", [](TElfBuilder& e) { e.Set(TElfField::ProgramHeaderOffset, kFar); }, irEnded,
     [](const TElfBuilder&) { return kFar; }},
    {"TableRunsPastTheEnd", [](TElfBuilder& e) { e.Set(TElfField::ProgramHeaderCount, 200); }, irEnded,
     [](const TElfBuilder& e) { return e.HeaderSize(); }},
    // Larger entries than the structure are allowed; these run past the end.
    {"TableOfLargeEntriesRunsPastTheEnd", [](TElfBuilder& e) { e.Set(TElfField::ProgramHeaderSize, 0xFFFF); }, irEnded,
     [](const TElfBuilder& e) { return e.HeaderSize(); }},
    // The second segment is broken: the first, good one is not stored either.
    {"SegmentRunsPastTheEnd",
     [](TElfBuilder& e) {
       e.Set(TElfField::FileSize, e.Bytes.size(), 1);
       e.Set(TElfField::MemorySize, e.Bytes.size(), 1);
     },
     irEnded, [](const TElfBuilder& e) { return e.SegmentOffset(1); }},
    {"SegmentStartsPastTheEnd", [](TElfBuilder& e) { e.Set(TElfField::Offset, kFar, 1); }, irEnded,
     [](const TElfBuilder&) { return kFar; }},
    {"SegmentHugeFileSize",
     [](TElfBuilder& e) {
       e.Set(TElfField::FileSize, kFar, 1);
       e.Set(TElfField::MemorySize, kFar, 1);
     },
     irEnded, [](const TElfBuilder& e) { return e.SegmentOffset(1); }},
    {"FileSizeAboveMemorySize", [](TElfBuilder& e) { e.Set(TElfField::MemorySize, kEeprom.size() - 1, 1); },
     irBadSegment, [](const TElfBuilder& e) { return e.HeaderSize() + e.ProgramHeaderSize(); }},
};

class ElfRefusal : public ::testing::TestWithParam<std::tuple<TRefusal, TLayout>> {};

TEST_P(ElfRefusal, StoresNothingAndSaysWhere) {
  const auto& [refusal, l] = GetParam();
  TElfBuilder elf(l.Is64, l.Big, Firmware());
  refusal.Break(elf);
  THexFile image(0, 2, 64);
  const TRead read = Read(elf.Bytes, image);
  EXPECT_EQ(read.Result, refusal.Result);
  EXPECT_EQ(read.Offset, refusal.Offset(elf));
  EXPECT_EQ(image.DataCount(), 0u);
  EXPECT_EQ(ImageOf(image), std::vector<uint8_t>(128, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ElfLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Files, ElfRefusal,
                         ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::ValuesIn(kLayouts)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

// The window's edges cut a segment: its bytes inside are kept, whatever
// stands outside.
TEST(ElfWindow, SegmentCrossingBothEdgesKeepsItsBytesInside) {
  const TElfBuilder elf(false, false, {{1, 0x10, 0, Bytes(64, 0), 0}});
  THexFile image(0x20, 1, 16);
  EXPECT_EQ(Read(elf.Bytes, image).Result, irOk);
  EXPECT_EQ(ImageOf(image), Bytes(16, 0x10));
  EXPECT_EQ(image.DataCount(), 16u);
}

TEST(ElfWindow, LaterSegmentOverwritesAndBothCount) {
  const TElfBuilder elf(true, true, {{1, 0, 0, Bytes(8, 0), 0}, {1, 4, 0, Bytes(8, 0x80), 0}});
  THexFile image(0, 1, 16);
  EXPECT_EQ(Read(elf.Bytes, image).Result, irOk);
  std::vector<uint8_t> expected = {0, 1, 2, 3, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87};
  expected.resize(16, 0xFF);
  EXPECT_EQ(ImageOf(image), expected);
  EXPECT_EQ(image.DataCount(), 16u);
}

// 64-bit physical addresses beyond 4 GiB lie in no window; they must not wrap
// onto the low addresses of a flash section.
TEST(ElfWindow, SegmentAbove4GiBStoresNothing) {
  const TElfBuilder elf(true, false, {{1, 0x100000000, 0, Bytes(16, 0), 0}, {1, 0xFFFFFFF8, 0, Bytes(16, 0), 0}});
  THexFile low(0, 1, 16);
  EXPECT_EQ(Read(elf.Bytes, low).Result, irOk);
  EXPECT_EQ(low.DataCount(), 0u);
  THexFile top(0xFFFFFFF0, 1, 16);
  EXPECT_EQ(Read(elf.Bytes, top).Result, irOk);
  EXPECT_EQ(top.DataCount(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(top.Data() + 8, top.Data() + 16), Bytes(8, 0));
}

TEST(ElfWindow, AddressRangeThatWrapsIsRefused) {
  const TElfBuilder elf(true, false, {{1, 0xFFFFFFFFFFFFFFF8, 0, Bytes(16, 0), 0}});
  THexFile image(0, 1, 16);
  const TRead read = Read(elf.Bytes, image);
  EXPECT_EQ(read.Result, irBadSegment);
  EXPECT_EQ(read.Offset, 64u);
}

TEST(ElfWindow, FileWithoutProgramHeadersHoldsNothing) {
  const TElfBuilder elf(false, true, {});
  THexFile image(0, 1, 16);
  EXPECT_EQ(Read(elf.Bytes, image).Result, irOk);
  EXPECT_EQ(image.DataCount(), 0u);
}

}  // namespace
