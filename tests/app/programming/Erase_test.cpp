// The erase step against the simulated device: the erase-all command, the
// wait while the device is silent, and what follows it (the flash write step,
// or the end of a run that only erases).

#include <algorithm>

#include "Appfixture.h"

namespace {

// An earlier image in both memories: no byte of it is 0xFF.
constexpr uint8_t kOldByte = 0x5A;

std::vector<std::string> After(const std::vector<std::string>& tokens, const std::string& first) {
  auto it = std::find(tokens.begin(), tokens.end(), first);
  return it == tokens.end() ? std::vector<std::string>() : std::vector<std::string>(it + 1, tokens.end());
}

bool IsPageTraffic(const std::string& token) { return token == "F" || token.rfind("C", 0) == 0; }

class EraseTest : public AppFixture {
 protected:
  // A device holding old firmware that erases for `eraseMs`, and a file
  // with data on flash page 1 and EEPROM page 0 only.
  void StartOldBoard(double eraseMs) {
    TDeviceConfig config = SmallDevice();
    config.EraseMs = eraseMs;
    StartDevice(config);
    Device->WithModel([](TDeviceModel& m) {
      std::fill(m.MutableFlash().begin(), m.MutableFlash().end(), kOldByte);
      std::fill(m.MutableEeprom().begin(), m.MutableEeprom().end(), kOldByte);
    });
    Content = {{0x0100, Pattern(40, 1)}, {kEepromBase, Pattern(8, 2)}};
    WriteSetup(WriteHexFile("firmware.hex", Content));
    CreateForms();
    Main().SetEraseFirst(true);
  }

  std::vector<uint8_t> NewFlash() const {
    std::vector<uint8_t> flash(SmallDevice().Flash.SizeBytes(), 0xFF);
    const std::vector<uint8_t>& data = Content.at(0x0100);
    std::copy(data.begin(), data.end(), flash.begin() + 0x0100);
    return flash;
  }

  THexContent Content;
};

TEST_F(EraseTest, TheWriteWaitsWhileTheDeviceErasesThenLeavesExactlyTheImage) {
  // Longer than the link's ten attempts of one poll: the step must poll again.
  StartOldBoard(2500);
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  EXPECT_TRUE(Main().FlashErased());
  EXPECT_EQ(Device->Flash(), NewFlash());
  // The erase-all command erases the flash only: the old EEPROM bytes where
  // the image is blank stay.
  const std::vector<uint8_t> eeprom = Device->Eeprom();
  EXPECT_TRUE(std::all_of(eeprom.begin() + 32, eeprom.end(), [](uint8_t b) { return b == kOldByte; }));

  const TDeviceCounters c = Device->Counters();
  EXPECT_EQ(c.FlashErases, 1u);
  EXPECT_GE(c.RequestsLostWhileBusy, 2u) << "the device was silent while it erased";
  // The erase comes after the file was read and the result cleared, and before
  // any page; only polls of the result register go out until it answers.
  const std::vector<std::string> tokens = RequestTokens();
  const auto erase = std::find(tokens.begin(), tokens.end(), "W20558x1");
  ASSERT_NE(erase, tokens.end());
  EXPECT_EQ(std::find_if(tokens.begin(), erase, IsPageTraffic), erase) << "a page went out before the erase";
  const auto firstPage = std::find_if(erase, tokens.end(), IsPageTraffic);
  ASSERT_NE(firstPage, tokens.end());
  EXPECT_TRUE(std::all_of(erase + 1, firstPage, [](const std::string& t) { return t == "R4165x1"; }));
  EXPECT_GE(std::count(erase + 1, firstPage, "R4165x1"), 1);
}

TEST_F(EraseTest, ADeviceThatNeverAnswersAgainEndsTheRunBeforeAnyPage) {
  StartOldBoard(600000);
  Main().SetEraseAnswerLimitMs(1500);
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::DeviceLost);
  EXPECT_TRUE(MainView.HasMessage("Device not respond"));
  EXPECT_FALSE(MainView.HasMessage("Write successful. Would you like to run application ?"));
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_FALSE(Main().FlashErased());
  EXPECT_EQ(MainView.Caption("ResultFlashWrite"), "---");
  const std::vector<std::string> after = After(RequestTokens(), "W20558x1");
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), IsPageTraffic)) << "a page went out after the erase";
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
}

TEST_F(EraseTest, AnEraseRefusedWithAnExceptionEndsTheRunBeforeAnyPage) {
  StartOldBoard(100);
  TDeviceFaults refuse;
  refuse.RefuseErase = true;
  Device->SetFaults(refuse);
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::CommandFailed);
  EXPECT_TRUE(MainView.HasMessage("Exception code : SLAVE DEVICE FAILURE"));
  // Every box of the exception names the command the device refused.
  for (const TRecordedMessage& m : MainView.Messages) {
    if (m.Id != TMessageId::ExceptionCode) continue;
    EXPECT_TRUE(m.Details.contains("Request: Write Multiple Registers (function 16), register 20558"))
        << m.Details.toStdString();
    EXPECT_TRUE(m.Details.contains("Answer: exception 4 (SLAVE DEVICE FAILURE)")) << m.Details.toStdString();
  }
  EXPECT_FALSE(Main().FlashErased());
  EXPECT_EQ(Main().GetState(), csConnected);
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite")) << "Write comes back for another try";
  const std::vector<std::string> after = After(RequestTokens(), "W20558x1");
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), IsPageTraffic)) << "a page went out after the refusal";
  EXPECT_EQ(Device->Counters().FlashErases, 0u);
}

TEST_F(EraseTest, AFileThatCannotBeReadLeavesTheBoardUnerased) {
  StartOldBoard(100);
  WriteTextFile("firmware.hex", ":10000000\n");  // a record cut short
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::FileUnusable);
  EXPECT_EQ(Device->Counters().FlashErases, 0u);
  const std::vector<uint8_t> flash = Device->Flash();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == kOldByte; }));
}

TEST_F(EraseTest, AnEraseRunOfItsOwnEndsOnceTheDeviceAnswersAgain) {
  StartOldBoard(1500);
  Main().SetEraseFirst(false);
  StartUpdateAnswer = TModalResult::mrNo;
  ConnectAndWaitAccepted();
  ClearRequests();
  Main().EraseRun();
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite"));
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  EXPECT_TRUE(Main().FlashErased());
  EXPECT_EQ(Device->Counters().FlashErases, 1u);
  const std::vector<uint8_t> flash = Device->Flash();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  const std::vector<std::string> tokens = RequestTokens();
  EXPECT_TRUE(std::none_of(tokens.begin(), tokens.end(), IsPageTraffic));
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_TRUE(MainView.IsEnabled("File1"));
  EXPECT_EQ(Main().GetState(), csConnected);
}

}  // namespace
