// Section windows that overlap describe no real device: the EEPROM
// descriptor is read once more before the run is believed or refused.
#include <algorithm>
#include <ostream>

#include "Appfixture.h"

namespace {

struct OverlapCase {
  const char* Name;
  TSimSection Eeprom;  // the flash is SmallDevice's: 16 pages of 256 bytes at 0
  TRunOutcome Outcome;
  long EepromReads;  // of the EEPROM descriptor, Write's and the second look
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.Name; }

class DescriptorOverlapTest : public AppFixture, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(DescriptorOverlapTest, RereadsTheEepromDescriptorOnceAndRefusesWhatStillOverlaps) {
  const OverlapCase& p = GetParam();
  TDeviceConfig config = SmallDevice();
  config.Eeprom = p.Eeprom;
  StartDevice(config);
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, Pattern(40, 1)}}));
  RunApplicationAnswer = TModalResult::mrNo;
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), p.Outcome);
  const std::vector<std::string> tokens = RequestTokens();
  // The acceptance's own read comes before Write's.
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "R4384x13"), 1 + p.EepromReads);
  const bool refused = p.Outcome != TRunOutcome::Succeeded;
  EXPECT_EQ(MainView.HasMessage(TMessageId::DataTransferError), refused);
  if (refused) {
    EXPECT_TRUE(std::none_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t[0] == 'C'; }));
    EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DescriptorOverlapTest,
    ::testing::Values(
        OverlapCase{"TheFlashOnesAgain", TSimSection{0x00000000, 0, 1, 0, 256, 16}, TRunOutcome::TransferFailed, 2},
        OverlapCase{"InsideTheFlash", TSimSection{0x00000800, 0, 1, 0, 32, 8}, TRunOutcome::TransferFailed, 2},
        OverlapCase{"OverTheFlashEnd", TSimSection{0x00000FF0, 0, 1, 0, 32, 8}, TRunOutcome::TransferFailed, 2},
        OverlapCase{"RightAfterTheFlash", TSimSection{0x00001000, 0, 1, 0, 32, 8}, TRunOutcome::Succeeded, 1}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.Name); });

}  // namespace
