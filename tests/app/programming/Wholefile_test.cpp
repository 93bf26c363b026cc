// The check of the whole firmware file before a write run's first page: the
// question's words, and what each answer does against the simulated device.

#include <gtest/gtest.h>

#include <algorithm>

#include "Appfixture.h"
#include "Stationbay.h"
#include "Unwrittentext.h"

namespace {

// ---------------------------------------------------------------- the words

struct TTextCase {
  const char* Name;
  TFileCheck Check;
  const char* Question;
};

void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Name; }

TFileCheck Found(std::vector<TAddressRange> ranges, TAfterEnd after = {}) {
  TFileCheck c;
  c.Opened = true;
  for (const auto& r : ranges) c.UnwrittenBytes += r.Bytes();
  c.Unwritten = std::move(ranges);
  c.AfterEnd = after;
  return c;
}

const TTextCase kTextCases[] = {
    {"OneRange", Found({{0x10000, 0x11800}}),
     "The firmware file /w/f.bin holds 6144 bytes that no memory of the device takes (0x00010000-0x000117FF). "
     "They cannot be written. Write the rest?"},
    {"OneByte", Found({{0x20, 0x21}}),
     "The firmware file /w/f.bin holds 1 byte that no memory of the device takes (0x00000020-0x00000020). "
     "They cannot be written. Write the rest?"},
    {"ThreeRangesAreAllNamed", Found({{0x10, 0x20}, {0x30, 0x40}, {0x50, 0x60}}),
     "The firmware file /w/f.bin holds 48 bytes that no memory of the device takes (0x00000010-0x0000001F, "
     "0x00000030-0x0000003F, 0x00000050-0x0000005F). They cannot be written. Write the rest?"},
    {"MoreThanThreeAreCounted", Found({{0x10, 0x20}, {0x30, 0x40}, {0x50, 0x60}, {0x70, 0x80}, {0x90, 0xA0}}),
     "The firmware file /w/f.bin holds 80 bytes that no memory of the device takes (0x00000010-0x0000001F, "
     "0x00000030-0x0000003F, 0x00000050-0x0000005F and 2 more). They cannot be written. Write the rest?"},
    {"PastFourGiB", Found({{0xFFFFFFFFull, 0x100000001ull}}),
     "The firmware file /w/f.bin holds 2 bytes that no memory of the device takes "
     "(0x00000000FFFFFFFF-0x0000000100000000). They cannot be written. Write the rest?"},
    {"AfterTheEndRecord", Found({}, {6, 4, 64, 0x50, 0x90}),
     "The firmware file /w/f.bin goes on after its end record at line 6: 4 more records (64 bytes) are not read. "
     "Write the rest?"},
    {"OneRecordAfterTheEnd", Found({}, {3, 1, 1, 0x50, 0x51}),
     "The firmware file /w/f.bin goes on after its end record at line 3: 1 more record (1 byte) is not read. "
     "Write the rest?"},
    {"RecordsThatCannotBeReadAfterTheEnd", Found({}, {5, 3, 16, 0x10, 0x20, 2}),
     "The firmware file /w/f.bin goes on after its end record at line 5: 3 more records (16 bytes) are not read. "
     "2 of these do not read as records (a wrong checksum, a cut or mistyped line): their bytes are not counted. "
     "Write the rest?"},
    {"OneRecordThatCannotBeRead", Found({}, {2, 1, 0, 0, 0, 1}),
     "The firmware file /w/f.bin goes on after its end record at line 2: 1 more record (0 bytes) is not read. "
     "1 of these does not read as a record (a wrong checksum, a cut or mistyped line): its bytes are not counted. "
     "Write the rest?"},
    {"BothInOneQuestion", Found({{0x10000, 0x10010}}, {9, 2, 24, 0x100, 0x118}),
     "The firmware file /w/f.bin holds 16 bytes that no memory of the device takes (0x00010000-0x0001000F). "
     "They cannot be written. The firmware file /w/f.bin goes on after its end record at line 9: 2 more records "
     "(24 bytes) are not read. Write the rest?"},
};

class QuestionText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(QuestionText, NamesWhatIsLost) {
  const TFormMessage m = UnwrittenDataQuestion(QStringLiteral("/w/f.bin"), GetParam().Check);
  EXPECT_EQ(m.Id, TMessageId::UnwrittenDataQuestion);
  EXPECT_EQ(m.Text.toStdString(), GetParam().Question);
}

INSTANTIATE_TEST_SUITE_P(Checks, QuestionText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- the answers

// The small device: 4 KiB of flash at 0, 256 bytes of EEPROM at kEepromBase.
struct TFileCase {
  const char* Name;
  std::string Text;
  std::vector<uint8_t> FlashAfterYes;  // the flash's first bytes once the rest is written
  const char* Lost;                    // a part of the question
};

void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.Name; }

std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  std::string text = ":";
  char buf[16];
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  text += buf;
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    text += buf;
    sum += b;
  }
  std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return text + buf;
}

const std::vector<uint8_t> kFirst = Pattern(16, 1);
const std::vector<uint8_t> kSecond = Pattern(16, 40);

const TFileCase kFileCases[] = {
    {"PastTheFlash", Record(0, 0, kFirst) + Record(0, 0x1000, kSecond) + ":00000001FF\n", kFirst,
     "holds 16 bytes that no memory of the device takes (0x00001000-0x0000100F)"},
    {"StraddlingTheFlashEnd", Record(0, 0, kFirst) + Record(0, 0x0FF8, kSecond) + ":00000001FF\n", kFirst,
     "holds 16 bytes that no memory of the device takes (0x00000FF8-0x00001007)"},
    {"AfterAStrayEndRecord", Record(0, 0, kFirst) + ":00000001FF\n" + Record(0, 0x10, kSecond) + ":00000001FF\n",
     kFirst, "goes on after its end record at line 2: 1 more record (16 bytes) is not read."},
    {"SrecordsAfterTheEndRecord",  // cat firmware.hex app.srec
     Record(0, 0, kFirst) + ":00000001FF\nS0030000FC\nS1130010" + std::string(32, 'A') + "3C\nS9030000FC\n", kFirst,
     "goes on after its end record at line 2: 1 more record (16 bytes) is not read."},
    {"BadChecksumsAfterTheEndRecord",
     Record(0, 0, kFirst) + ":00000001FF\n:1000100001020304050607080900010203040506FF\n", kFirst,
     "1 of these does not read as a record (a wrong checksum, a cut or mistyped line)"},
};

class UnwrittenDataTest : public AppFixture, public ::testing::WithParamInterface<TFileCase> {
 protected:
  void RunWith(TModalResult answer) {
    StartDevice();
    Hex = WriteTextFile("part.hex", GetParam().Text);
    WriteSetup(Hex);
    UnwrittenDataAnswer = answer;
    CreateForms();
    ConnectAndWaitAccepted();
    ASSERT_TRUE(WaitRunEnded());
  }
  const TRecordedMessage* Question() const {
    for (const auto& m : MainView.Messages)
      if (m.Id == TMessageId::UnwrittenDataQuestion) return &m;
    return nullptr;
  }
  QString Hex;
};

TEST_P(UnwrittenDataTest, NoWritesNothingAndLeavesWriteAndFileEnabled) {
  RunWith(TModalResult::mrNo);
  EXPECT_EQ(Outcomes.back(), TRunOutcome::UnwrittenData);
  const TRecordedMessage* q = Question();
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->Text.startsWith(QStringLiteral("The firmware file ") + Hex)) << q->Text.toStdString();
  EXPECT_TRUE(q->Text.contains(QLatin1String(GetParam().Lost))) << q->Text.toStdString();
  EXPECT_TRUE(q->Text.endsWith(QStringLiteral(" Write the rest?")));
  EXPECT_EQ(q->Buttons, unsigned{mbYes | mbNo});
  EXPECT_EQ(q->DefaultButton, mbNo);
  EXPECT_EQ(MainView.CountMessages(TMessageId::UnwrittenDataQuestion), 1);
  EXPECT_TRUE(MainView.HasMessage("Nothing was written."));
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
  const std::vector<uint8_t> flash = Device->Flash();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  for (const char* label : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
    EXPECT_EQ(MainView.Caption(label), "---");
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
}

TEST_P(UnwrittenDataTest, YesWritesTheRest) {
  RunWith(TModalResult::mrYes);
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  EXPECT_EQ(MainView.CountMessages(TMessageId::UnwrittenDataQuestion), 1);
  const std::vector<uint8_t> flash = Device->Flash();
  const std::vector<uint8_t>& want = GetParam().FlashAfterYes;
  EXPECT_TRUE(std::equal(want.begin(), want.end(), flash.begin()));
  EXPECT_TRUE(
      std::all_of(flash.begin() + static_cast<long>(want.size()), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(MainView.Caption("ResultFlashWrite"), "OK");
}

INSTANTIATE_TEST_SUITE_P(Files, UnwrittenDataTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class WholeFileTest : public AppFixture {};

TEST_F(WholeFileTest, AFileThatFitsIsNotAskedAbout) {
  StartDevice();
  WriteSetup(
      WriteHexFile("fits.hex", {{0x0000, Pattern(40, 1)}, {0x0FF0, Pattern(16, 2)}, {kEepromBase, Pattern(8, 3)}}));
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  EXPECT_FALSE(MainView.HasMessage(TMessageId::UnwrittenDataQuestion));
  ASSERT_TRUE(Main().FileCheck().has_value());
  EXPECT_FALSE(Main().FileCheck()->LosesData());
}

TEST_F(WholeFileTest, TheConnectionClosedWhileTheQuestionIsOpenEndsTheRunWithoutAPage) {
  StartDevice();
  WriteSetup(WriteTextFile("part.hex", Record(0, 0, kFirst) + Record(0, 0x1000, kSecond) + ":00000001FF\n"));
  CreateForms();
  MainView.Answer = [this](const TRecordedMessage& m) {
    if (m.Text == "Do you want to start update device?") return TModalResult::mrYes;
    if (m.Id == TMessageId::UnwrittenDataQuestion) {
      Main().Button1Click();  // "Disconnect", answered Yes below
      return TModalResult::mrYes;
    }
    return m.Buttons == mbOK ? TModalResult::mrOk : TModalResult::mrYes;
  };
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_NE(Outcomes.back(), TRunOutcome::Succeeded);
  RunEventsFor(300);
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
}

// The file the steps write must be the file that was checked: one replaced
// while the question is open (by a build writing its output, say) is not
// written unasked.
TEST_F(WholeFileTest, AFileReplacedAfterTheCheckIsNotWritten) {
  StartDevice();
  const QString hex = WriteTextFile("part.hex", Record(0, 0, kFirst) + Record(0, 0x1000, kSecond) + ":00000001FF\n");
  WriteSetup(hex);
  CreateForms();
  MainView.Answer = [&](const TRecordedMessage& m) {
    if (m.Text == "Do you want to start update device?") return TModalResult::mrYes;
    if (m.Id == TMessageId::UnwrittenDataQuestion) {
      WriteTextFile("part.hex", Record(0, 0, kSecond) + Record(0, 0x2000, kFirst) + ":00000001FF\n");
      return TModalResult::mrYes;
    }
    return m.Buttons == mbOK ? TModalResult::mrOk : TModalResult::mrNo;
  };
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::FileChanged);
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
}

}  // namespace
