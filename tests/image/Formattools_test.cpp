// Firmware written by independent tools reads as the same image in every
// format: a linker places flash, EEPROM and initialised data as an AVR-style
// linker does, objcopy converts the ELF to Intel HEX, S-records and binary,
// and srec_cat writes S-records of every address length and record size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "Hexfile.h"
#include "Hexrecords.h"
#include "Imageformat.h"
#include "Imagereader.h"
#include "Imageresult.h"

namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

int RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string ImageBytes(const THexFile& image) {
  return std::string(reinterpret_cast<const char*>(image.Data()), image.Size());
}

struct TSection {
  uint32_t Base;
  uint32_t PageCount;
  uint32_t PageSize;
};
constexpr TSection kFlash = {0, 16, 256};
constexpr TSection kEeprom = {0x810000, 4, 32};

struct TRead {
  int Result;
  uint32_t DataCount;
  std::string Image;
};

TRead ReadAs(const std::string& file, const TSection& s, TImageReader reader) {
  THexFile image(s.Base, s.PageCount, s.PageSize);
  const TImageReadResult read = ReadImageFile(image, file, reader);
  return {read.Result, image.DataCount(), ImageBytes(image)};
}

std::string Padded(std::string bytes, const TSection& s) {
  bytes.resize(static_cast<std::size_t>(s.PageCount) * s.PageSize, static_cast<char>(0xFF));
  return bytes;
}

struct TLinker {
  const char* Name;
  const char* Ld;
  const char* Objcopy;  // of the same target as Ld
  const char* Emulation;
  const char* ObjectFormat;
};

void PrintTo(const TLinker& l, std::ostream* out) { *out << l.Name; }

// Code in flash from 0; .data run from RAM at 0x800100 but stored in flash
// right after the code (p_paddr differs from p_vaddr), with a .bss after it in
// the same segment (p_memsz above p_filesz); EEPROM data at 0x810000.
constexpr const char* kLinkerScript = R"(
PHDRS { flash PT_LOAD; ram PT_LOAD; eeprom PT_LOAD; }
SECTIONS {
  .text 0 : { *(.flash) } :flash
  .data 0x800100 : AT(ADDR(.text) + SIZEOF(.text)) { *(.data) } :ram
  .bss (NOLOAD) : { . += 256; } :ram
  .eeprom 0x810000 : AT(0x810000) { *(.eeprom) } :eeprom
  /DISCARD/ : { *(*) }
}
)";

class FirmwareFromLinker : public ::testing::TestWithParam<TLinker> {};

TEST_P(FirmwareFromLinker, EveryFormatGivesTheSameImages) {
  const TLinker& l = GetParam();
  if (std::string(l.Ld).empty() || std::string(l.Objcopy).empty())
    GTEST_SKIP() << l.Name << ": linker or objcopy not found at configure time";
  TTempDir dir;
  const std::string code = RandomBytes(3000, 1), data = RandomBytes(50, 2), eeprom = RandomBytes(100, 3);
  const std::string objcopy = l.Objcopy;
  std::string objects;
  for (const auto& [name, bytes] : {std::pair{"flash", code}, {"data", data}, {"eeprom", eeprom}}) {
    const std::string in = dir.Write(std::string(name) + ".bin", bytes);
    const std::string out = dir.Path(std::string(name) + ".o").string();
    const std::string rename = std::string(name) == "data" ? "" : std::string(" --rename-section .data=.") + name;
    ASSERT_EQ(RunTool(objcopy + " -I binary -O " + l.ObjectFormat + rename + " " + Quote(in) + " " + Quote(out)), 0);
    objects += " " + Quote(out);
  }
  const std::string script = dir.Write("link.ld", kLinkerScript);
  const std::string elf = dir.Path("firmware.elf").string();
  ASSERT_EQ(RunTool(std::string(l.Ld) + " -m " + l.Emulation + " -z max-page-size=0x100 -T " + Quote(script) + " -o " +
                    Quote(elf) + objects),
            0);
  const std::string hex = dir.Path("firmware.hex").string(), srec = dir.Path("firmware.srec").string();
  const std::string flashBin = dir.Path("flash-only.bin").string(), eepromBin = dir.Path("eeprom-only.bin").string();
  ASSERT_EQ(RunTool(objcopy + " -O ihex " + Quote(elf) + " " + Quote(hex)), 0);
  ASSERT_EQ(RunTool(objcopy + " -O srec " + Quote(elf) + " " + Quote(srec)), 0);
  ASSERT_EQ(RunTool(objcopy + " -O binary -j .text -j .data " + Quote(elf) + " " + Quote(flashBin)), 0);
  ASSERT_EQ(RunTool(objcopy + " -O binary -j .eeprom " + Quote(elf) + " " + Quote(eepromBin)), 0);

  for (const auto& [file, format] : {std::pair{elf, ifElf}, {hex, ifHex}, {srec, ifSrec}}) {
    std::string start;
    TImageFormat_t detected = ifBin;
    ASSERT_TRUE(ReadFileStart(file, &start));
    EXPECT_TRUE(DetectImageFormat(start, &detected) && detected == format) << file;
  }

  const TRead flashFromHex = ReadAs(hex, kFlash, {ifHex, 0});
  ASSERT_EQ(flashFromHex.Result, irOk);
  EXPECT_EQ(flashFromHex.DataCount, code.size() + data.size()) << "the .bss is in no file";
  EXPECT_EQ(flashFromHex.Image, Padded(code + data, kFlash));
  const TRead eepromFromHex = ReadAs(hex, kEeprom, {ifHex, 0});
  ASSERT_EQ(eepromFromHex.Result, irOk);
  EXPECT_EQ(eepromFromHex.Image, Padded(eeprom, kEeprom));

  struct TOther {
    const char* What;
    std::string File;
    TImageReader Flash, Eeprom;
  };
  for (const TOther& o : {TOther{"elf", elf, {ifElf, 0}, {ifElf, 0}}, TOther{"srec", srec, {ifSrec, 0}, {ifSrec, 0}},
                          TOther{"bin", "", {ifBin, 0}, {ifBin, kEeprom.Base}}}) {
    SCOPED_TRACE(o.What);
    const TRead flash = ReadAs(o.File.empty() ? flashBin : o.File, kFlash, o.Flash);
    const TRead eepromRead = ReadAs(o.File.empty() ? eepromBin : o.File, kEeprom, o.Eeprom);
    EXPECT_EQ(flash.Result, irOk);
    EXPECT_EQ(flash.DataCount, flashFromHex.DataCount);
    EXPECT_TRUE(flash.Image == flashFromHex.Image) << "flash image differs from the HEX reader's";
    EXPECT_EQ(eepromRead.Result, irOk);
    EXPECT_EQ(eepromRead.DataCount, eepromFromHex.DataCount);
    EXPECT_TRUE(eepromRead.Image == eepromFromHex.Image) << "EEPROM image differs from the HEX reader's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Linkers, FirmwareFromLinker,
    ::testing::Values(TLinker{"Elf32Big", QUARNEL_CROSS_LD, QUARNEL_CROSS_OBJCOPY, "elf32ppc", "elf32-powerpc"},
                      TLinker{"Elf32Little", QUARNEL_CROSS_LD, QUARNEL_CROSS_OBJCOPY, "elf32lppc", "elf32-powerpcle"},
                      TLinker{"Elf64Big", QUARNEL_CROSS_LD, QUARNEL_CROSS_OBJCOPY, "elf64ppc", "elf64-powerpc"},
                      TLinker{"Elf64Little", QUARNEL_CROSS_LD, QUARNEL_CROSS_OBJCOPY, "elf64lppc", "elf64-powerpcle"},
                      TLinker{"HostElf64", QUARNEL_LD, QUARNEL_OBJCOPY, "elf_x86_64", "elf64-x86-64"},
                      TLinker{"HostElf32", QUARNEL_LD, QUARNEL_OBJCOPY, "elf_i386", "elf32-i386"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TSrecTool {
  const char* Name;
  const char* Tool;
  const char* Arguments;  // {in} and {out} stand for the file names
  uint32_t Offset;
  std::size_t Size;
  std::set<std::string> RecordTypes;  // must all appear in the output
};

void PrintTo(const TSrecTool& c, std::ostream* out) { *out << c.Name; }

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

class SrecFromTool : public ::testing::TestWithParam<TSrecTool> {};

TEST_P(SrecFromTool, ReadsBackTheBinary) {
  const auto& c = GetParam();
  if (std::string(c.Tool).empty()) GTEST_SKIP() << c.Name << ": tool not found at configure time";
  TTempDir dir;
  std::string binary = RandomBytes(c.Size, 12345);
  binary[0] = static_cast<char>(0xFF);  // a leading 0xFF must still count as stored
  const std::string in = dir.Write("in.bin", binary), out = dir.Path("out.srec").string();
  ASSERT_EQ(RunTool(std::string(c.Tool) + " " + Replace(Replace(c.Arguments, "{in}", Quote(in)), "{out}", Quote(out))),
            0);

  const std::string text = ReadFile(out);
  std::set<std::string> types;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    types.insert(text.substr(at, 2));
    if (text.find('\n', at) == std::string::npos) break;
  }
  for (const auto& type : c.RecordTypes) EXPECT_TRUE(types.count(type)) << "record type " << type << " missing";

  // A window with a page to spare on each side.
  const uint32_t pageSize = 256;
  const TSection window = {c.Offset - pageSize, static_cast<uint32_t>((c.Size + 2 * pageSize - 1) / pageSize) + 1,
                           pageSize};
  const TRead read = ReadAs(out, window, {ifSrec, 0});
  EXPECT_EQ(read.Result, irOk);
  EXPECT_EQ(read.DataCount, c.Size);
  EXPECT_TRUE(read.Image == Padded(std::string(pageSize, static_cast<char>(0xFF)) + binary, window));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, SrecFromTool,
    ::testing::Values(TSrecTool{"ObjcopyS2",
                                QUARNEL_OBJCOPY,
                                "-I binary -O srec --change-addresses 0x810000 {in} {out}",
                                0x810000,
                                5000,
                                {"S0", "S2", "S8"}},
                      TSrecTool{"ObjcopyForcedS3LongRecords",
                                QUARNEL_OBJCOPY,
                                "-I binary -O srec --srec-forceS3 --srec-len=64 --change-addresses 0x20000 {in} {out}",
                                0x20000,
                                5000,
                                {"S0", "S3", "S7"}},
                      // srec_cat ends with the count record unless given a start address.
                      TSrecTool{"SrecCatS1WithCount",
                                QUARNEL_SRECCAT,
                                "{in} -binary -offset 0x100 -o {out} -motorola -address-length=2 -enable=data-count",
                                0x100,
                                5000,
                                {"S0", "S1", "S5"}},
                      TSrecTool{
                          "SrecCatS3Longest",
                          QUARNEL_SRECCAT,
                          "{in} -binary -offset 0x30000 -o {out} -motorola -address-length=4 -output-block-size=250",
                          0x30000,
                          5000,
                          {"S0", "S3", "S5"}},
                      TSrecTool{"SrecCatStartAddress",
                                QUARNEL_SRECCAT,
                                "{in} -binary -offset 0x10000 -o {out} -motorola -execution-start-address=0x10000",
                                0x10000,
                                5000,
                                {"S2", "S5", "S8"}},
                      // More than 65535 records: the count needs 24 bits.
                      TSrecTool{"SrecCatS6Count",
                                QUARNEL_SRECCAT,
                                "{in} -binary -offset 0x100 -o {out} -motorola -output-block-size=1",
                                0x100,
                                70000,
                                {"S2", "S6"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
