// The requests of a client, each bound to its completion: an answer goes to
// the request it answers, whatever registers it names, and finishes once.
// The link here has no worker; the test takes each request out unsent and
// hands back the completion the link would make of the answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Devicelink.h"
#include "Devicerequests.h"
#include "Heldlink.h"

namespace {

using client_test::Bytes;
using client_test::HeldLink;

struct Taken {
  TModbusTransaction t{};
  Bytes bytes;
};

class DeviceRequestsTest : public ::testing::Test {
 protected:
  Taken Take() {
    Taken taken;
    EXPECT_TRUE(held.TakeRequest(taken.t, taken.bytes));
    return taken;
  }
  // The device's answer to `taken`, without its CRC (added here).
  void Answer(const Taken& taken, Bytes reply) {
    const auto done = HeldLink::Complete(taken.t, taken.bytes, WithCrc16(std::move(reply)));
    client->DoneTransaction(done->t);
  }

  HeldLink held;
  TModbusClientExt* client = NewDeviceClient(&held.form, "DeviceClient", held.link);
  std::vector<std::string> seen;
  TDeviceRequests requests{client, [this](const std::function<void()>& completion) {
                             seen.push_back("guard");
                             completion();
                           }};
};

TEST_F(DeviceRequestsTest, TwoReadsOfOneRegisterEachGetTheirOwnAnswerOnce) {
  const auto read = [this](const char* who) {
    return [this, who](const TTransactionInfo& info, const TRegValues& values, int count) {
      seen.push_back(std::string(who) + " st=" + std::to_string(info.Status) + " n=" + std::to_string(count) +
                     " v=" + std::to_string(values[0]));
    };
  };
  ASSERT_GE(requests.ReadRegisters(4165, 1, read("first")), 0);
  ASSERT_GE(requests.ReadRegisters(4165, 1, read("second")), 0);
  const Taken first = Take();
  const Taken second = Take();
  Answer(second, {0xF7, 0x03, 0x02, 0x00, 0x07});
  Answer(first, {0xF7, 0x03, 0x02, 0x00, 0x05});
  // The same completion again (a copy the link offered twice) finds nobody waiting.
  Answer(first, {0xF7, 0x03, 0x02, 0x00, 0x05});
  EXPECT_EQ(seen, (std::vector<std::string>{"guard", "second st=3 n=1 v=7", "guard", "first st=3 n=1 v=5"}));
}

TEST_F(DeviceRequestsTest, ARequestNotMadeThroughThemReachesNoCompletion) {
  ASSERT_GE(requests.WriteRegisters(14, std::vector<uint16_t>{1}.data(), 1,
                                    [this](const TTransactionInfo& info, const TRegValues& values, int count) {
                                      seen.push_back("written st=" + std::to_string(info.Status) + " n=" +
                                                     std::to_string(count) + " v=" + std::to_string(values[0]));
                                    }),
            0);
  ASSERT_GE(client->WriteMultipleRegisters(14, std::vector<uint16_t>{1}.data(), 1, nullptr), 0);
  const Taken ours = Take();
  const Taken direct = Take();
  Answer(direct, {0xF7, 0x10, 0x00, 0x0E, 0x00, 0x01});
  EXPECT_TRUE(seen.empty());
  // A failure finishes the request too, with its status.
  Answer(ours, {0xF7, 0x90, 0x04});
  EXPECT_EQ(seen, (std::vector<std::string>{"guard", "written st=2 n=1 v=1"}));
}

TEST_F(DeviceRequestsTest, ARefusedRequestKeepsNoCompletion) {
  held.link->Close();
  EXPECT_LT(requests.ReadRegisters(4165, 1, [this](const TTransactionInfo&, const TRegValues&, int) {
    seen.push_back("read");
  }),
            0);
  EXPECT_LT(requests.ReadIdentification([this](const TTransactionInfo&, const TDeviceIdObjectList&) {
    seen.push_back("identification");
  }),
            0);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
