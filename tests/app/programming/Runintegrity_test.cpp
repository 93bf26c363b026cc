// What keeps a run honest: one run per press of Write however quickly it is
// pressed again, a file that changes under the run, and section descriptors
// beyond what the tool can transfer.

#include "Appfixture.h"
#include "Memsection.h"

namespace {

const char* const kResultLabels[] = {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify",
                                     "ResultEepromVerify"};

class RunIntegrityTest : public AppFixture {};

TEST_F(RunIntegrityTest, SecondPressOfWriteWhileTheFirstIsUnderWayStartsNothing) {
  StartDevice();
  const QString hex = WriteHexFile("firmware.hex", {{0x0000, Pattern(300, 1)}, {kEepromBase, Pattern(40, 2)}});
  WriteSetup("");
  CreateForms();
  MainView.DialogResult = hex;
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return MainView.DialogsOpened > 0 && MainView.IsEnabled("ButtonWrite"); }));
  int runs = 0;
  QObject::connect(&Main(), &TMainForm::RunStarted, [&] { ++runs; });

  // Presses while the device data are read afresh, and once the run is under way.
  QObject::connect(&Main(), &TMainForm::StepStarted, [&](int step, int) {
    if (step == 0) Main().ButtonWriteClick();
  });
  Main().ButtonWriteClick();
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite")) << "Write stays enabled after the press";
  Main().ButtonWriteClick();
  ASSERT_TRUE(WaitRunEnded());
  RunEventsFor(300);  // the reads of a second press would have been answered by now
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(Outcomes.size(), 1u);
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  for (const char* label : kResultLabels) EXPECT_EQ(MainView.Caption(label), "OK") << label;
  EXPECT_FALSE(MainView.HasMessage(TMessageId::DataTransferError));
  EXPECT_TRUE(MainView.HasMessage(TMessageId::RunApplicationQuestion));
}

struct FileChangeCase {
  const char* Name;
  THexContent Before;
  // Written over the file as step `At` starts (0 flash write ... 3 EEPROM verify).
  THexContent After;
  int At;
  bool Changed;
};

void PrintTo(const FileChangeCase& c, std::ostream* os) { *os << c.Name; }

const THexContent kBoth = {{0x0000, Pattern(300, 1)}, {kEepromBase, Pattern(40, 2)}};

class FileChangeTest : public AppFixture, public ::testing::WithParamInterface<FileChangeCase> {};

TEST_P(FileChangeTest, AWriteRunReadsOneFileOrStopsUnverified) {
  const FileChangeCase& c = GetParam();
  StartDevice();
  const QString hex = WriteHexFile("firmware.hex", c.Before);
  WriteSetup(hex);
  CreateForms();
  QObject::connect(&Main(), &TMainForm::StepStarted, [&](int step, int) {
    if (step == c.At) WriteHexFile("firmware.hex", c.After);
  });
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  const QString changed =
      QStringLiteral("The HEX file %1 changed during the run. It was not verified; write it again.").arg(hex);
  if (!c.Changed) {
    EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
    EXPECT_FALSE(MainView.HasMessage(TMessageId::FileChanged));
    return;
  }
  EXPECT_EQ(Outcomes.back(), TRunOutcome::FileChanged);
  ASSERT_TRUE(MainView.HasMessage(changed));
  for (const TRecordedMessage& m : MainView.Messages)
    if (m.Id == TMessageId::FileChanged) {
      EXPECT_EQ(m.Icon, TMsgIcon::Error);
    }
  EXPECT_FALSE(MainView.HasMessage(TMessageId::RunApplicationQuestion));
  EXPECT_FALSE(MainView.HasMessage(TMessageId::WriteFailed));
  EXPECT_EQ(MainView.Caption("ResultEepromVerify"), "---") << "the run went on to the last verify";
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));
  EXPECT_EQ(Main().GetState(), csConnected);
}

INSTANTIATE_TEST_SUITE_P(Files, FileChangeTest,
                         ::testing::Values(
                             // Replaced by a file with only an end record while the flash is written.
                             FileChangeCase{"ReplacedDuringTheFlashWrite", kBoth, {}, 0, true},
                             // No flash data when the flash is written ("SKIP"), flash data when it is verified.
                             FileChangeCase{
                                 "SkippedWriteThenDataAtTheVerify", {{kEepromBase, Pattern(40, 2)}}, kBoth, 1, true},
                             // Written again with the same bytes: the same file.
                             FileChangeCase{"TouchedWithTheSameContent", kBoth, kBoth, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunIntegrityTest, TheHiddenVerifyRunChecksNoFile) {
  StartDevice();
  const QString hex = WriteHexFile("firmware.hex", kBoth);
  WriteSetup("");
  CreateForms();
  MainView.DialogResult = hex;
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return Main().FlashSection()->PageCount == 16; }));
  QObject::connect(&Main(), &TMainForm::StepStarted, [&](int step, int) {
    if (step == 2) WriteHexFile("firmware.hex", {{0x0000, Pattern(16, 9)}});
  });
  Main().VerifyClick();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_NE(Outcomes.back(), TRunOutcome::FileChanged);
  EXPECT_FALSE(MainView.HasMessage(TMessageId::FileChanged));
}

struct GeometryCase {
  const char* Name;
  int Section;  // whose descriptor misreports
  int PageSize;
  int PageCount;
  bool Refused;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.Name; }

class DescriptorTest : public AppFixture, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(DescriptorTest, SectionsBeyondWhatTheToolTransfersAreRefusedBeforeAnyPage) {
  const GeometryCase& c = GetParam();
  TDeviceFaults faults;
  faults.ReportedPageSize[c.Section] = c.PageSize;
  faults.ReportedPageCount[c.Section] = c.PageCount;
  StartDevice(SmallDevice(), faults);
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(40, 1)}, {kEepromBase, Pattern(8, 2)}}));
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  const QString refusal = QStringLiteral(
                              "The device reports section %1 (%2 pages of %3 bytes), which is larger than "
                              "this tool can transfer. Nothing was written.")
                              .arg(c.Section)
                              .arg(c.PageCount)
                              .arg(c.PageSize);
  if (!c.Refused) {
    EXPECT_NE(Outcomes.back(), TRunOutcome::SectionTooLarge);
    EXPECT_FALSE(MainView.HasMessage(TMessageId::SectionTooLarge));
    return;
  }
  EXPECT_EQ(Outcomes.back(), TRunOutcome::SectionTooLarge);
  EXPECT_TRUE(MainView.HasMessage(refusal))
      << (MainView.Messages.empty() ? "" : MainView.Messages.back().Text.toStdString());
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
  for (const char* label : kResultLabels) EXPECT_EQ(MainView.Caption(label), "---") << label;
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));
  EXPECT_EQ(Main().GetState(), csConnected);
  // No image of the reported size was made.
  for (TMemSection* s : {Main().FlashSection(), Main().EepromSection()}) EXPECT_EQ(s->Image, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Geometries, DescriptorTest,
                         ::testing::Values(GeometryCase{"PageBeyondTheTransferBuffer", 0, 16386, 2, true},
                                           GeometryCase{"WindowBeyond256MiB", 1, 16384, 16385, true},
                                           GeometryCase{"BothNear65535", 0, 65534, 65535, true},
                                           GeometryCase{"LargestPageAndWindow", 1, 16384, 8, false},
                                           // No pages: nothing to hold, its steps show "SKIP".
                                           GeometryCase{"NoPagesOfAHugeSize", 1, 65534, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
