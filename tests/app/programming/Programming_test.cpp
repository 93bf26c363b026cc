// Write and verify runs against the simulated device.

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <ostream>
#include <set>

#include "Appfixture.h"
#include "Memsection.h"

namespace {

// The memory a device should hold after programming `content` into a
// section at `base` of `size` bytes.
std::vector<uint8_t> Expected(const THexContent& content, uint32_t base, size_t size) {
  std::vector<uint8_t> memory(size, 0xFF);
  for (const auto& [address, bytes] : content)
    for (size_t i = 0; i < bytes.size(); ++i)
      if (address + i >= base && address + i < base + size) memory[address + i - base] = bytes[i];
  return memory;
}

std::vector<std::string> Filter(const std::vector<std::string>& tokens, char kind) {
  std::vector<std::string> out;
  for (const auto& t : tokens)
    if (!t.empty() && t[0] == kind) out.push_back(t);
  return out;
}

class ProgrammingTest : public AppFixture {};

TEST_F(ProgrammingTest, FullRunWritesBothSectionsReportsOkAndStartsTheApplication) {
  StartDevice();
  // Flash pages 0, 1 (partly) and 9; EEPROM pages 0 and 3.
  const THexContent content = {{0x0000, Pattern(300, 1)},
                               {0x0900, Pattern(256, 50)},
                               {kEepromBase, Pattern(20, 9)},
                               {kEepromBase + 96, Pattern(32, 77)}};
  WriteSetup(WriteHexFile("firmware.hex", content));
  CreateForms();
  ConnectAndWaitAccepted();

  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  for (const char* label : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
    EXPECT_EQ(MainView.Caption(label), "OK") << label;
  EXPECT_TRUE(MainView.HasMessage("Do you want to start update device?"));
  EXPECT_TRUE(MainView.HasMessage("Write successful. Would you like to run application ?"));
  EXPECT_FALSE(MainView.HasMessage("Write failed. Please try again."));
  // The question tells what was written behind its text: pages of 256 and 32 bytes.
  const auto question = std::find_if(MainView.Messages.begin(), MainView.Messages.end(),
                                     [](const auto& m) { return m.Id == TMessageId::RunApplicationQuestion; });
  ASSERT_NE(question, MainView.Messages.end());
  const QStringList details = question->Details.split('\n');
  ASSERT_EQ(details.size(), 4) << question->Details.toStdString();
  EXPECT_EQ(details[0], "File: " + Main().HexFileName());
  EXPECT_EQ(details[1], "Flash written: 3 pages, 768 bytes");
  EXPECT_EQ(details[2], "EEPROM written: 2 pages, 64 bytes");
  EXPECT_TRUE(QRegularExpression("^Time taken: [0-9]+\\.[0-9] s$").match(details[3]).hasMatch())
      << details[3].toStdString();

  const TDeviceConfig c = SmallDevice();
  EXPECT_EQ(Device->Flash(), Expected(content, 0, c.Flash.SizeBytes()));
  EXPECT_EQ(Device->Eeprom(), Expected(content, kEepromBase, c.Eeprom.SizeBytes()));
  // Identification texts were shown.
  EXPECT_EQ(MainView.Caption("Label1"), "Quarnel Devices");
  EXPECT_EQ(MainView.Caption("Label5"), "Quarnel demo board");
  EXPECT_EQ(MainView.StatusTexts[0], "Connected");
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));

  // Yes starts the application, then the window closes by its close timer.
  ASSERT_TRUE(WaitUntil([&] { return MainView.Closes > 0; }));
  EXPECT_TRUE(Device->Counters().ApplicationStarted);
  const auto tokens = RequestTokens();
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "W14x1"), 1);
}

TEST_F(ProgrammingTest, AnsweringNoKeepsTheWindowOpenAndConnected) {
  StartDevice();
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(16, 3)}}));
  RunApplicationAnswer = TModalResult::mrNo;
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  RunEventsFor(1500);
  EXPECT_EQ(MainView.Closes, 0);
  EXPECT_FALSE(Device->Counters().ApplicationStarted);
  EXPECT_EQ(Main().GetState(), csConnected);
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
}

struct PageChoiceCase {
  const char* Name;
  uint16_t FlashKind;
  std::set<int> FlashPages;                              // pages holding data
  std::set<int> Expected;                                // pages commanded
  bool VerifyAll = false;                                // the verify step checks every page
  std::optional<std::set<int>> Verified = std::nullopt;  // pages verified, when not the ones written
};

void PrintTo(const PageChoiceCase& c, std::ostream* os) { *os << c.Name; }

class PageChoiceTest : public AppFixture, public ::testing::WithParamInterface<PageChoiceCase> {};

TEST_P(PageChoiceTest, OnlyTheRightPagesAreSentAndCommanded) {
  const PageChoiceCase& p = GetParam();
  TDeviceConfig config = SmallDevice();
  config.Flash.Kind = p.FlashKind;
  StartDevice(config);
  THexContent content;
  for (int page : p.FlashPages)
    content[static_cast<uint32_t>(page * 256 + 10)] = Pattern(8, static_cast<uint8_t>(page));
  // A page written with 0xFF only is blank.
  content[5 * 256] = std::vector<uint8_t>(256, 0xFF);
  WriteSetup(WriteHexFile("firmware.hex", content));
  CreateForms();
  Main().SetVerifyAll(p.VerifyAll);
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);

  std::set<int> written, verified;
  for (const auto& t : Filter(RequestTokens(), 'C')) {
    int command = 0, section = 0, page = 0;
    ASSERT_EQ(std::sscanf(t.c_str(), "C%ds%dp%d", &command, &section, &page), 3) << t;
    if (section != 0) continue;
    (command == 2 ? written : verified).insert(page);
  }
  EXPECT_EQ(written, p.Expected);
  EXPECT_EQ(verified, p.Verified.value_or(p.Expected));
  EXPECT_EQ(Device->Flash(), Expected(content, 0, config.Flash.SizeBytes()));
}

std::set<int> AllPages(int n) {
  std::set<int> s;
  for (int i = 0; i < n; ++i) s.insert(i);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PageChoiceTest,
    ::testing::Values(PageChoiceCase{"BlankPagesSkipped", 1, {0, 3, 15}, {0, 3, 15}},
                      PageChoiceCase{"KindThreeSendsEveryPage", 3, {3}, AllPages(16)},
                      PageChoiceCase{"VerifyAllChecksEveryPage", 1, {0, 3, 15}, {0, 3, 15}, true, AllPages(16)}),
    [](const auto& info) { return std::string(info.param.Name); });

// A front end whose time limit has passed halts the run where it stands:
// the completions still on their way (the page's transfer, its command,
// the poll) start no further page, no result read and no other step.
TEST_F(ProgrammingTest, AHaltedRunSendsNothingMoreForItself) {
  TDeviceConfig config = SmallDevice();
  config.LineTiming = true;
  config.PageProgramMs = 50;
  StartDevice(config);
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(16 * 256, 5)}, {kEepromBase, Pattern(32, 9)}}));
  CreateForms();
  ConnectAndWaitAccepted();
  const auto commands = [this] { return Filter(RequestTokens(), 'C').size(); };
  ASSERT_TRUE(WaitUntil([&] { return commands() >= 2; }, 60000));
  Main().HaltRun(TRunOutcome::TimedOut);
  const size_t commandsAtHalt = commands();
  ASSERT_FALSE(Outcomes.empty());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::TimedOut);
  EXPECT_EQ(Main().Phase(), TRunPhase::Ended);

  // Everything the link held completes and is delivered; a handler that
  // went on would queue more, and the link would not stay idle.
  TModbusConnection* link = Main().ModbusConnection1();
  const auto idle = [&] { return link->CountPendingTransactions(nullptr) == 0 && !link->TransactionInFlight(); };
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(WaitUntil(idle, 60000));
    QCoreApplication::processEvents();
  }
  EXPECT_LE(commands(), commandsAtHalt + 1) << "at most the page command already queued";
  EXPECT_LE(Device->Counters().PagesProgrammed, commandsAtHalt + 1);
  const auto tokens = RequestTokens();
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "R4165x2"), 0) << "no step asked for its result";
  for (int step = 0; step < 4; ++step) EXPECT_EQ(Main().StepResult(step), TStepResult::NotRun) << step;
  EXPECT_EQ(Outcomes.size(), 1u);
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
}

TEST_F(ProgrammingTest, OnePageRunFollowsTheRequestOrderAndSkipsTheEmptyEeprom) {
  StartDevice();
  WriteSetup(WriteHexFile("firmware.hex", {{0x0200, Pattern(256, 5)}}));  // flash page 2 only
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(MainView.Caption("ResultFlashWrite"), "OK");
  EXPECT_EQ(MainView.Caption("ResultEepromWrite"), "SKIP");
  EXPECT_EQ(MainView.Caption("ResultFlashVerify"), "OK");
  EXPECT_EQ(MainView.Caption("ResultEepromVerify"), "SKIP");
  ASSERT_TRUE(WaitUntil([&] { return MainView.Closes > 0; }));

  std::vector<std::string> tokens = RequestTokens();
  // From the bootloader version read that starts the run.
  auto start = std::find(tokens.begin(), tokens.end(), "R4161x1");
  ASSERT_NE(start, tokens.end());
  std::vector<std::string> run(start + 1, tokens.end());
  const std::vector<std::string> expected = {
      // the board's identification once more before the first page
      "R4112x16",
      // flash write: clear the result, the page in two file records, command, poll, result
      "W4165x2", "F", "F", "C2s0p2", "R4165x1", "R4165x2",
      // EEPROM write: nothing in the file, the result is cleared all the same
      "W4165x2",
      // flash verify: no poll after the command
      "W4165x2", "F", "F", "C4s0p2", "R4165x2",
      // EEPROM verify
      "W4165x2",
      // and after the last step
      "R4112x16",
      // start the application
      "W14x1"};
  EXPECT_EQ(run, expected);
  EXPECT_TRUE(MainView.HasMessage("Write successful. Would you like to run application ?"));
}

struct NothingToSendCase {
  const char* Name;
  THexContent Content;
  const char* Shown;  // what every result label shows
};

void PrintTo(const NothingToSendCase& c, std::ostream* os) { *os << c.Name; }

class NothingToSendTest : public AppFixture, public ::testing::WithParamInterface<NothingToSendCase> {};

TEST_P(NothingToSendTest, IsAFailureAndNothingIsOffered) {
  StartDevice();
  // A file whose bytes no memory takes is asked about first; written
  // anyway, it still has nothing for the device.
  UnwrittenDataAnswer = TModalResult::mrYes;
  WriteSetup(WriteHexFile("nothing.hex", GetParam().Content));
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::NothingWritten);
  for (const char* label : {"ResultFlashWrite", "ResultEepromWrite", "ResultFlashVerify", "ResultEepromVerify"})
    EXPECT_EQ(MainView.Caption(label), GetParam().Shown) << label;
  EXPECT_TRUE(MainView.HasMessage("The HEX file holds no data for this device. Nothing was written."));
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  RunEventsFor(1200);
  EXPECT_EQ(MainView.Closes, 0);
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, NothingToSendTest,
                         ::testing::Values(
                             // No byte of the file lies in the device's windows: every step is skipped.
                             NothingToSendCase{"NoByteInTheWindows", {{0x00400000, Pattern(64, 1)}}, "SKIP"},
                             // Bytes in both windows, all 0xFF: blank pages are not sent, and each
                             // step reads the device's result of no page.
                             NothingToSendCase{"OnlyBlankBytes",
                                               {{0x0000, std::vector<uint8_t>(300, 0xFF)},
                                                {kEepromBase, std::vector<uint8_t>(8, 0xFF)}},
                                               "OK"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgrammingTest, FailedFlashResultMarksFalseAndTheRunGoesOn) {
  TDeviceFaults faults;
  faults.FailFlashWrite = true;
  StartDevice(SmallDevice(), faults);
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(40, 1)}, {kEepromBase, Pattern(8, 2)}}));
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::StepFailed);
  EXPECT_EQ(MainView.Caption("ResultFlashWrite"), "FALSE");
  EXPECT_EQ(MainView.Caption("ResultEepromWrite"), "OK");
  EXPECT_NE(MainView.Caption("ResultFlashVerify"), "---");  // the verify steps ran
  EXPECT_NE(MainView.Caption("ResultEepromVerify"), "---");
  EXPECT_TRUE(MainView.HasMessage("Write failed. Please try again."));
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
}

TEST_F(ProgrammingTest, VerifyOnlyRunOnAFreshStartReportsWriteFailed) {
  StartDevice();
  const QString hex = WriteHexFile("firmware.hex", {{0x0000, Pattern(40, 1)}});
  WriteSetup("");
  CreateForms();
  MainView.DialogResult = hex;
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return Main().FlashSection()->PageCount == 16; }));
  Main().VerifyClick();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::StepFailed);
  EXPECT_EQ(MainView.Caption("ResultFlashVerify"), "FALSE");  // the device holds nothing of the file yet
  EXPECT_TRUE(MainView.HasMessage("Write failed. Please try again."));
}

// The command line's verify: the hidden Verify's run after Write's refresh
// and bootloader check, judged by its two verify steps alone.
struct VerifyAloneCase {
  const char* Name;
  bool WriteFirst;  // a write run puts the file into the device first
  int BootloaderVersion;
  TRunOutcome Outcome;
  std::optional<TMessageId> Message;
};

void PrintTo(const VerifyAloneCase& c, std::ostream* os) { *os << c.Name; }

class VerifyAloneTest : public AppFixture, public ::testing::WithParamInterface<VerifyAloneCase> {};

TEST_P(VerifyAloneTest, ReadsTheDeviceChecksTheBootloaderAndJudgesTheVerifyStepsAlone) {
  const VerifyAloneCase& p = GetParam();
  TDeviceFaults faults;
  faults.BootloaderVersion = p.BootloaderVersion;
  StartDevice(SmallDevice(), faults);
  const QString hex = WriteHexFile("firmware.hex", {{0x0000, Pattern(40, 1)}, {kEepromBase, Pattern(8, 2)}});
  WriteSetup(p.WriteFirst ? hex : QString());
  MainView.DialogResult = hex;
  RunApplicationAnswer = TModalResult::mrNo;
  CreateForms();
  Main().SetVerifyRunJudgedAlone(true);
  ConnectAndWaitAccepted();
  if (p.WriteFirst) {
    ASSERT_TRUE(WaitRunEnded());
    ASSERT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  } else {
    // The file dialog opens while the acceptance's descriptor reads are still
    // on the line: the last of them is heard before the requests are cleared.
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<std::string> heard = RequestTokens();
      return MainView.DialogsOpened == 1 && std::find(heard.begin(), heard.end(), "R4384x13") != heard.end();
    }));
  }
  RunEventsFor(100);
  const uint64_t programmed = Device->Counters().PagesProgrammed;
  ClearRequests();
  MainView.Messages.clear();
  Main().RequestVerifyRun();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), p.Outcome);
  const std::vector<std::string> tokens = RequestTokens();
  // Write's reads come first, the bootloader's version last of them.
  const std::vector<std::string> reads = {"I", "R4128x4", "R4112x16", "R4368x13", "R4384x13", "R4161x1"};
  ASSERT_GE(tokens.size(), reads.size());
  EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.begin() + 6), reads);
  if (p.Outcome == TRunOutcome::BootloaderRefused) {
    EXPECT_TRUE(Filter(tokens, 'C').empty());
  }
  for (const std::string& command : Filter(tokens, 'C')) EXPECT_EQ(command[1], '4') << command;  // verify only
  EXPECT_EQ(Device->Counters().PagesProgrammed, programmed);
  EXPECT_FALSE(MainView.HasMessage(TMessageId::WriteFailed));
  EXPECT_FALSE(MainView.HasMessage(TMessageId::RunApplicationQuestion));
  if (p.Message)
    EXPECT_TRUE(MainView.HasMessage(*p.Message));
  else
    EXPECT_TRUE(MainView.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyAloneTest,
    ::testing::Values(VerifyAloneCase{"DeviceHoldsTheFile", true, -1, TRunOutcome::Succeeded, std::nullopt},
                      VerifyAloneCase{"FreshDevice", false, -1, TRunOutcome::StepFailed, TMessageId::VerifyFailed},
                      VerifyAloneCase{"BootloaderTooNew", false, 11, TRunOutcome::BootloaderRefused,
                                      TMessageId::VersionNotSupported}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgrammingTest, VerifyJudgedAloneWithNothingForTheDeviceSaysNothingWasVerified) {
  StartDevice();
  WriteSetup("");
  MainView.DialogResult = WriteHexFile("elsewhere.hex", {{0x400000, Pattern(16, 3)}});
  CreateForms();
  Main().SetVerifyRunJudgedAlone(true);
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return MainView.DialogsOpened == 1; }));
  Main().RequestVerifyRun();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::NothingWritten);
  EXPECT_TRUE(MainView.HasMessage(TMessageId::NothingVerified));
  EXPECT_EQ(MainView.Caption("ResultFlashVerify"), "SKIP");
  EXPECT_EQ(MainView.Caption("ResultEepromVerify"), "SKIP");
}

struct FileProblemCase {
  const char* Name;
  const char* Text;  // nullptr: the file does not exist
  const char* Message;
  const char* Detail;  // what the box's details say after the file's name
};

void PrintTo(const FileProblemCase& c, std::ostream* os) { *os << c.Name; }

class FileProblemTest : public AppFixture, public ::testing::WithParamInterface<FileProblemCase> {};

TEST_P(FileProblemTest, UnusableFileEndsTheRunBeforeTheStep) {
  StartDevice();
  const QString hex = GetParam().Text ? WriteTextFile("bad.hex", GetParam().Text) : TempPath("missing.hex");
  WriteSetup("");
  CreateForms();
  MainView.DialogResult = hex;
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return MainView.DialogsOpened > 0; }));
  Main().ButtonWriteClick();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::FileUnusable);
  ASSERT_TRUE(MainView.HasMessage(GetParam().Message));
  EXPECT_EQ(MainView.Messages.back().Details.toStdString(),
            ("File: " + hex + QString(GetParam().Detail).arg(hex)).toStdString());
  EXPECT_EQ(MainView.Caption("ResultFlashWrite"), "---");
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileProblemTest,
    ::testing::Values(FileProblemCase{"Missing", nullptr, "    No file selected.    ", "\nReason: it does not exist"},
                      FileProblemCase{"BadChecksum", ":0400000001020304F0\n:00000001FF\n",
                                      "Unknown file format : error -11",
                                      "\nReader: error -11 at line 1 of %1 (a record's checksum is wrong or it holds a "
                                      "character that is no hexadecimal digit)"},
                      FileProblemCase{"NoEndRecord", ":0400000001020304F2\n", "Unknown file format : error -3",
                                      "\nReader: error -3 at line 1 of %1 (the file ends too early)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgrammingTest, UnansweredPageCommandEndsTheRunCleanly) {
  StartDevice();
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(256 * 3, 1)}}));
  CreateForms();
  // Once the first page has been transferred, its page command goes to an
  // address nobody answers (the hidden address selector).
  MainView.OnCaption = [this](const QString& control, const QString&) {
    if (control == "LabRetries") Main().ServerAddressChange(5);
  };
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded(120000));
  EXPECT_EQ(Outcomes.back(), TRunOutcome::CommandFailed);
  ASSERT_TRUE(MainView.HasMessage("Device not respond"));
  // Behind it: the page command that went unanswered and the link's attempts.
  const QString details = MainView.Messages.back().Details;
  EXPECT_TRUE(details.contains("Port: " + QString::fromStdString(Device->SlavePath()))) << details.toStdString();
  EXPECT_TRUE(details.contains("Request: Write Multiple Registers (function 16), registers 4168-4174"))
      << details.toStdString();
  EXPECT_TRUE(details.contains("Server address: 5")) << details.toStdString();
  EXPECT_TRUE(details.contains("Attempts: 10 of 10")) << details.toStdString();
  EXPECT_TRUE(details.contains("Answer: none")) << details.toStdString();
  EXPECT_EQ(Main().GetState(), csConnected);
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
}

TEST_F(ProgrammingTest, DeviceHangingUpMidRunEndsItWithoutSuccess) {
  TDeviceFaults faults;
  faults.HangUpAfterPages = 2;
  StartDevice(SmallDevice(), faults);
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(256 * 6, 1)}}));
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded(120000));
  EXPECT_TRUE(Outcomes.back() == TRunOutcome::TransferFailed || Outcomes.back() == TRunOutcome::DeviceLost ||
              Outcomes.back() == TRunOutcome::CommandFailed)
      << static_cast<int>(Outcomes.back());
  EXPECT_TRUE(MainView.HasMessage("Data transfer error") || MainView.HasMessage("Device not respond"));
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));
  RunEventsFor(1500);  // the window goes on working after the loss
}

}  // namespace
