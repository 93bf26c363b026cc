#include "Profilecheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
