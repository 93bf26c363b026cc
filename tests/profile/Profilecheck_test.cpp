#include "Profilecheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "Deviceprofile.h"
#include "Inifile.h"
#include "Nearestname.h"

namespace {

namespace fs = std::filesystem;

struct ProblemRow {
  const char* Name;
  std::string Text;
  std::vector<std::string> Problems;  // as DescribeProfileProblem words them
};

void PrintTo(const ProblemRow& row, std::ostream* os) { *os << row.Name; }

class ProfileProblems : public ::testing::TestWithParam<ProblemRow> {};

TEST_P(ProfileProblems, NamesEveryLineThatIsNotReadAsItLooks) {
  std::vector<std::string> got;
  for (const TProfileProblem& p : ProfileTextProblems(GetParam().Text)) got.push_back(DescribeProfileProblem(p));
  EXPECT_EQ(got, GetParam().Problems);
}

const std::string kSound =
    "[Device]\nDevice name=Pump\n[Firmware]\nFile name=pump.hex\n[Supported device]\nVendorId=0x5154\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileProblems,
    ::testing::Values(
        ProblemRow{"sound", kSound, {}}, ProblemRow{"empty", "", {}},
        ProblemRow{"odd case and blanks are fine",
                   "\xEF\xBB\xBF; comment\n[ SUPPORTED DEVICE ]\n  vendorid = 0x5154\nBOOTREVISION=$0100\n"
                   "# another\n[device]\nDEVICE NAME=Pump\n[FIRMWARE]\nfile NAME=x.hex\n",
                   {}},
        ProblemRow{"empty values mean any", "[Supported device]\nVendorId=\nModel= \n", {}},
        ProblemRow{"misspelt section",
                   "[Supported devce]\nVendorId=0x1111\n",
                   {"line 1: no section [Supported devce]; did you mean [Supported device]?"}},
        ProblemRow{"misspelt key",
                   "[Device]\nDevice name=Pump\n\n[Supported device]\nType=1\n; the vendor\nVendorld=0x1111\n",
                   {"line 7: no key Vendorld in [Supported device]; did you mean VendorId?"}},
        ProblemRow{"swapped letters and a missing one",
                   "[Firmware]\nFiel name=a.hex\n[Suported device]\n",
                   {"line 2: no key Fiel name in [Firmware]; did you mean File name?",
                    "line 3: no section [Suported device]; did you mean [Supported device]?"}},
        ProblemRow{"far-off names get no suggestion",
                   "[Bootloader]\nVersion=1\n[Supported device]\nColour=red\n[Device]\nOwner=me\n",
                   {"line 1: no section [Bootloader] (the known ones are [Device], [Firmware] and [Supported "
                    "device]); its lines are not read",
                    "line 4: no key Colour in [Supported device] (its keys are VendorId to Date1); the line is not "
                    "read",
                    "line 6: no key Owner in [Device] (its key is Device name); the line is not read"}},
        ProblemRow{"a key in the wrong section",
                   "[Device]\nFile name=a.hex\n",
                   {"line 2: no key File name in [Device]; it belongs in [Firmware]"}},
        ProblemRow{"lines that are no entries",
                   "VendorId=1\n[Supported device\nVendorId 0x1111\n=5\n",
                   {"line 1: VendorId stands before any [section]; the line is not read",
                    "line 2: [Supported device has no closing ]; the lines below it stay in the section above",
                    "line 3: \"VendorId 0x1111\" is neither a [section] header nor a key=value line",
                    "line 4: \"=5\" is neither a [section] header nor a key=value line"}},
        ProblemRow{"a key given twice, also across repeated sections",
                   "[Supported device]\nVendorId=1\n[Device]\n[supported device]\nvendorID=2\n",
                   {"line 5: vendorID is given again in [Supported device]; the value of line 2 is the one read"}},
        ProblemRow{"numbers that do not parse",
                   "[Supported device]\nVendorId=0x1234 ; vendor\nType=1234h\nModel=0x\n",
                   {"line 2: [Supported device] VendorId=0x1234 ; vendor is not a number: it reads as 0, so "
                    "VendorId now accepts any value",
                    "line 3: [Supported device] Type=1234h is not a number: it reads as 0, so Type now accepts any "
                    "value",
                    "line 4: [Supported device] Model=0x is not a number: it reads as 0, so Model now accepts any "
                    "value"}},
        ProblemRow{"numbers that do not fit their word keep their low 16 bits, and say so",
                   "[Supported device]\nVendorId=0x10000\nModel=70000\nType=-1\nVersion=0x100FF\nCpuId=-0\n"
                   "FactoryId=65535\n",
                   {"line 2: [Supported device] VendorId=0x10000 does not fit a 16-bit word (0 to 65535): it reads "
                    "as its low 16 bits, 0x0000, so VendorId now accepts any value",
                    "line 3: [Supported device] Model=70000 does not fit a 16-bit word (0 to 65535): it reads as its "
                    "low 16 bits, 0x1170, which is compared instead",
                    "line 4: [Supported device] Type=-1 does not fit a 16-bit word (0 to 65535): it reads as its low "
                    "16 bits, 0xFFFF, which is compared instead",
                    "line 5: [Supported device] Version=0x100FF does not fit a 16-bit word (0 to 65535): it reads as "
                    "its low 16 bits, 0x00FF, so Version now accepts any value"}},
        ProblemRow{"UTF-16 is not text, and nothing more is said",
                   std::string("\xFF\xFE[\0S\0]\0\n\0", 10),
                   {"the file starts with a UTF-16 byte-order mark: it is not read as the text it may look like; "
                    "its values read as its bytes say (missing keys as their defaults)"}},
        ProblemRow{"no LF line ends",
                   "[Supported device]\rVendorId=0x5154\r",
                   {"the file has no LF line ends: it is not read as the text it may look like; its values read as "
                    "its bytes say (missing keys as their defaults)"}},
        ProblemRow{"control characters are not shown as they are",
                   "[Dev\x1b\x7fice]\n",
                   {"line 1: no section [Dev??ice]; did you mean [Device]?"}},
        ProblemRow{"UTF-8 is shown, bytes that are none are not",
                   "[Device]\nGr\xC3\xB6\xC3\x9F"
                   "e=1\nBad\xC3\x28\xFF\xED\xA0\x80=1\n",
                   {"line 2: no key Gr\xC3\xB6\xC3\x9F"
                    "e in [Device] (its key is Device name); the line is not read",
                    "line 3: no key Bad?(???? in [Device] (its key is Device name); the line is not read"}},
        ProblemRow{"a long name is cut",
                   "[Device]\n" + std::string(70, 'x') + "=1\n",
                   {"line 2: no key " + std::string(60, 'x') +
                    "... in [Device] (its key is Device name); the line is not read"}}));

TEST(ProfileNotText, MarksAndNulBytes) {
  using namespace std::string_view_literals;
  EXPECT_EQ(ProfileNotTextReason("\xFF\xFE\x00\x00["sv), "the file starts with a UTF-32 byte-order mark");
  EXPECT_EQ(ProfileNotTextReason("\x00\x00\xFE\xFF"sv), "the file starts with a UTF-32 byte-order mark");
  EXPECT_EQ(ProfileNotTextReason("\xFE\xFF\x00["sv), "the file starts with a UTF-16 byte-order mark");
  EXPECT_EQ(ProfileNotTextReason("[Device]\nDevice name=a\0b\n"sv), "the file holds NUL bytes");
  EXPECT_EQ(ProfileNotTextReason("\xEF\xBB\xBF[Device]\n"sv), "");  // UTF-8 is text, with or without its mark
}

TEST(ProfileProblemsOfNoise, AreCappedWithACount) {
  std::string noise = "[Supported device]\n";
  for (int i = 0; i < 50; ++i) noise += "Junk" + std::to_string(i) + "=1\n";
  const auto problems = ProfileTextProblems(noise);
  ASSERT_EQ(problems.size(), 21u);
  EXPECT_EQ(problems.back().Text, "and 30 more problems");
}

struct DistanceRow {
  const char* A;
  const char* B;
  std::size_t Distance;
};

class NameDistances : public ::testing::TestWithParam<DistanceRow> {};

TEST_P(NameDistances, CountLetterEdits) {
  EXPECT_EQ(NameDistance(GetParam().A, GetParam().B), GetParam().Distance);
  EXPECT_EQ(NameDistance(GetParam().B, GetParam().A), GetParam().Distance);
}

INSTANTIATE_TEST_SUITE_P(Table, NameDistances,
                         ::testing::Values(DistanceRow{"", "", 0}, DistanceRow{"", "Type", 4},
                                           DistanceRow{"VendorId", "vendorid", 0},
                                           DistanceRow{"Vendorld", "VendorId", 1},
                                           DistanceRow{"Supported devce", "Supported device", 1},
                                           DistanceRow{"Fiel name", "File name", 1}, DistanceRow{"Tpye", "Type", 1},
                                           DistanceRow{"Colour", "Model", 5}));

TEST(NearestName, NearEnoughOrNothing) {
  const std::vector<std::string> keys = {"Date0", "Date1", "Type", "Model"};
  EXPECT_EQ(NearestName("Date2", keys), "Date0");  // the first of two equally near
  EXPECT_EQ(NearestName("Typ", keys), "Type");
  EXPECT_EQ(NearestName("Tp", keys), std::nullopt);  // two of four letters off
  EXPECT_EQ(NearestName("Colour", keys), std::nullopt);
  EXPECT_EQ(NearestName("anything", {}), std::nullopt);
}

// The file as the front ends find it: there and read, missing, or there but
// not to be read.
class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quarnel-profilecheck-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(FDir / name, std::ios::binary) << text;
    return (FDir / name).string();
  }
  fs::path FDir;
};

TEST_F(ProfileFile, StatesAndReasons) {
  const TProfileFileCheck missing = CheckProfileFile((FDir / "absent.ini").string());
  EXPECT_EQ(missing.State, TProfileFileCheck::fsMissing);
  EXPECT_EQ(missing.Reason, "no such file");
  const TProfileFileCheck directory = CheckProfileFile(FDir.string());
  EXPECT_EQ(directory.State, TProfileFileCheck::fsUnreadable);
  EXPECT_EQ(directory.Reason, "not a regular file");
  const std::string fifo = (FDir / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(CheckProfileFile(fifo).Reason, "not a regular file");  // refused at once, not waited on

  const TProfileFileCheck utf16 = CheckProfileFile(Write("utf16.ini", std::string("\xFF\xFE[\0", 4)));
  EXPECT_EQ(utf16.State, TProfileFileCheck::fsRead);
  EXPECT_EQ(utf16.NotText, "the file starts with a UTF-16 byte-order mark");
  const std::string typo = Write("typo.ini", "[Supported devce]\nVendorId=1\n");
  EXPECT_EQ(
      ProfileFileProblems(typo),
      std::vector<std::string>{typo + ": line 1: no section [Supported devce]; did you mean [Supported device]?"});
  EXPECT_TRUE(ProfileFileProblems(Write("sound.ini", kSound)).empty());
}

// The check and the profile come from one reading, bounded: a file larger
// than a profile can be is refused with its size, and nothing of it is read.
TEST_F(ProfileFile, OneBoundedReadingForTheProfileAndItsCheck) {
  const TProfileFileCheck sound = CheckProfileFile(Write("sound.ini", kSound));
  EXPECT_EQ(sound.Profile.SupportedDevice.VendorId, 0x5154);
  EXPECT_EQ(sound.Profile.SupportedDevice, LoadDeviceProfile((FDir / "sound.ini").string()).SupportedDevice);

  std::string large = "[Supported device]\nVendorId=0x1111\n";
  large.resize(kLongestIniFile + 1, ';');
  const TProfileFileCheck tooLarge = CheckProfileFile(Write("large.ini", large));
  EXPECT_EQ(tooLarge.State, TProfileFileCheck::fsUnreadable);
  EXPECT_EQ(tooLarge.Reason, "the file is 1048577 bytes, more than the 1048576 a profile may have");
  EXPECT_EQ(tooLarge.Profile.SupportedDevice.VendorId, 0) << "nothing of it is read";
  EXPECT_EQ(tooLarge.Profile.DeviceName, "Device");
  large.resize(kLongestIniFile);
  EXPECT_EQ(CheckProfileFile(Write("large.ini", large)).State, TProfileFileCheck::fsRead) << "1 MiB is the limit";

  // A character device that never ends, and a FIFO without a writer: refused at once.
  EXPECT_EQ(CheckProfileFile("/dev/zero").Reason, "not a regular file");
  const std::string fifo = (FDir / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadDeviceProfile(fifo).DeviceName, "Device");
}

// A station writes only boards its profile singles out: one that compares no
// identification word is a finding there, and nowhere else.
struct NoWordRow {
  const char* Name;
  const char* Text;
  bool ComparesNothing;
};

void PrintTo(const NoWordRow& row, std::ostream* os) { *os << row.Name; }

class NoWordCompared : public ProfileFile, public ::testing::WithParamInterface<NoWordRow> {};

TEST_P(NoWordCompared, IsAFindingForTheStationOnly) {
  const TProfileFileCheck check = CheckProfileFile(Write("setup.ini", GetParam().Text));
  ASSERT_EQ(check.State, TProfileFileCheck::fsRead);
  EXPECT_EQ(ComparesNoWord(check), GetParam().ComparesNothing);
  const std::string finding =
      "[Supported device] gives no identification word to compare (every value is 0 or missing): every device that "
      "answers is accepted";
  const std::vector<std::string> station = ProfileCheckFindings(check, true);
  EXPECT_EQ(std::count(station.begin(), station.end(), finding), GetParam().ComparesNothing ? 1 : 0);
  const std::vector<std::string> window = ProfileCheckFindings(check, false);
  EXPECT_EQ(std::count(window.begin(), window.end(), finding), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoWordCompared,
    ::testing::Values(NoWordRow{"empty", "", true},
                      NoWordRow{"no [Supported device]", "[Device]\nDevice name=Board\n", true},
                      NoWordRow{"only zeros", "[Supported device]\nVendorId=0\nModel=0x0000\n", true},
                      NoWordRow{"only a low byte where the high byte is compared",
                                "[Supported device]\nVersion=0x00FF\n", true},
                      NoWordRow{"one word", "[Supported device]\nDate1=7\n", false},
                      NoWordRow{"a high byte", "[Supported device]\nBootRevision=0x0100\n", false}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.Name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

struct FillCase {
  const char* Name;
  const char* Format;
  std::vector<std::string> Values;
  const char* Filled;
};

class FillFormat : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillFormat, ReplacesEachPlaceholderOnce) {
  EXPECT_EQ(FillProfileFormat(GetParam().Format, GetParam().Values), GetParam().Filled);
}

// The values are names from the operator's file: whatever they hold stays.
INSTANTIATE_TEST_SUITE_P(Cases, FillFormat,
                         ::testing::Values(FillCase{"InOrder", "%1 and %2", {"a", "b"}, "a and b"},
                                           FillCase{"Repeated", "%1=%2, so %1", {"k", "x"}, "k=x, so k"},
                                           FillCase{"ValueLooksLikeAPlaceholder", "[%1] %2", {"%2", "b"}, "[%2] b"},
                                           FillCase{"MissingValueStays", "%1 %3", {"a"}, "a %3"},
                                           FillCase{"PercentAtTheEnd", "100%", {}, "100%"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
