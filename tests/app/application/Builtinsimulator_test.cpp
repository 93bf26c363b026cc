// The built-in simulated device that `--simulator` puts in the adapter list.

#include "Builtinsimulator.h"

#include <gtest/gtest.h>

#include "Ftd2xx.h"
#include "Scopedports.h"

namespace {

std::vector<std::string> ListedPorts() {
  uint32_t count = 0;
  EXPECT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < count; ++i) {
    FT_PortInfo info;
    if (FT_GetPortInfo(static_cast<int32_t>(i), &info) == FT_OK) paths.push_back(info.Path);
  }
  return paths;
}

TEST(BuiltInSimulatorTest, ItsPortIsListedAfterTheMachinesAdaptersWhileItRuns) {
  quarnel_test::ScopedPorts ports({"/dev/ttyQUARNELTEST1"});
  std::string path;
  {
    auto simulator = StartBuiltInSimulator(false);
    ASSERT_NE(simulator, nullptr);
    path = simulator->PortPath();
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(ListedPorts(), (std::vector<std::string>{"/dev/ttyQUARNELTEST1", path}));
  }
  EXPECT_EQ(ListedPorts(), std::vector<std::string>{"/dev/ttyQUARNELTEST1"});
}

}  // namespace
