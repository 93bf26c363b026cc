// The CRC, the frame check that turns a reply into a status, and the ids.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Modbusconnection.h"
#include "Modbuscrc.h"
#include "Modbustransaction.h"
#include "Scriptedpeer.h"

using quarnel_test::Bytes;

namespace {

struct CrcCase {
  const char* name;
  Bytes data;
  uint16_t expected;
};

class CrcVectors : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcVectors, MatchesPublishedValue) {
  const auto& c = GetParam();
  EXPECT_EQ(Crc16(c.data.data(), static_cast<uint8_t>(c.data.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modbus, CrcVectors,
                         ::testing::Values(CrcCase{"read16at0x1010", {0xF7, 0x03, 0x10, 0x10, 0x00, 0x10}, 0x5595},
                                           CrcCase{
                                               "checkDigits", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x374B},
                                           CrcCase{"empty", {}, 0xFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Crc, AppendPutsLowOrderByteFirstOnTheLine) {
  uint8_t frame[8] = {0xF7, 0x03, 0x10, 0x10, 0x00, 0x10};
  EXPECT_EQ(AppendCrc16(frame, 6), 8);
  EXPECT_EQ(frame[6], 0x55);
  EXPECT_EQ(frame[7], 0x95);
}

struct FrameCase {
  const char* name;
  Bytes reply;
  TTransactionStatus expected;
};

Bytes Swapped(Bytes frame) {
  std::swap(frame[frame.size() - 1], frame[frame.size() - 2]);
  return frame;
}

Bytes LongFrame(size_t totalLength) {
  Bytes f(totalLength - 2);
  f[0] = 0xF7;
  f[1] = 0x14;
  for (size_t i = 2; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7);
  return WithCrc16(f);
}

class FrameCheck : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCheck, StatusFromLengthAndCrc) {
  const auto& c = GetParam();
  Bytes buffer = c.reply;
  TModbusTransaction t;
  t.Reply = buffer.empty() ? nullptr : buffer.data();
  t.ReplyLength = static_cast<uint16_t>(buffer.size());
  t.Info.Status = tsException;  // whatever was there is replaced
  TModbusConnection::CheckReplyFrame(&t);
  EXPECT_EQ(t.Info.Status, c.expected);
}

const Bytes kGoodReply = WithCrc16({0xF7, 0x03, 0x02, 0x00, 0x2A});

INSTANTIATE_TEST_SUITE_P(
    Replies, FrameCheck,
    ::testing::Values(FrameCase{"silence", {}, tsNoReply}, FrameCase{"oneStrayByte", {0xF7}, tsNoReply},
                      FrameCase{"twoStrayBytes", {0xF7, 0x03}, tsNoReply},
                      // Three bytes: the CRC covers the first byte only.
                      FrameCase{"threeBytesGood", WithCrc16({0xF7}), tsOk},
                      FrameCase{"threeBytesBad", {0xF7, 0x00, 0x00}, tsBadFrame}, FrameCase{"good", kGoodReply, tsOk},
                      FrameCase{"crcBytesSwapped", Swapped(kGoodReply), tsBadFrame},
                      FrameCase{"corruptedPayload",
                                [] {
                                  Bytes b = kGoodReply;
                                  b[3] ^= 1;
                                  return b;
                                }(),
                                tsBadFrame},
                      // The link does not look at the address: that is the client's check.
                      FrameCase{"wrongAddressGoodCrc", WithCrc16({0x11, 0x03, 0x02, 0x00, 0x2A}), tsOk},
                      FrameCase{"full256Bytes", LongFrame(256), tsOk},
                      FrameCase{"full256BytesBadCrc", Swapped(LongFrame(256)), tsBadFrame},
                      FrameCase{"255Bytes", LongFrame(255), tsOk}),
    [](const auto& info) { return std::string(info.param.name); });

struct IdCase {
  int32_t previous;
  int32_t next;
};

class TransactionIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(TransactionIds, FollowTheNumbering) { EXPECT_EQ(NextTransactionId(GetParam().previous), GetParam().next); }

INSTANTIATE_TEST_SUITE_P(Numbering, TransactionIds,
                         ::testing::Values(IdCase{0, 1}, IdCase{1, 2}, IdCase{INT32_MAX - 1, INT32_MAX},
                                           IdCase{INT32_MAX, 0}));

// Each test runs in a process of its own, so this is the first id handed out.
TEST(TransactionIds, FirstIdIsOneAndTheyRunOn) {
  EXPECT_EQ(TModbusConnection::GetNextUniqueID(), 1);
  EXPECT_EQ(TModbusConnection::GetNextUniqueID(), 2);
}

// The arrays released while one is alive, in order (the replaced operator
// delete[] below records them): what DeleteTransaction frees, seen without a
// leak checker.
class ReleasedArrays {
 public:
  ReleasedArrays() { gWatch = &FArrays; }
  ~ReleasedArrays() { gWatch = nullptr; }
  const std::vector<const void*>& Arrays() const { return FArrays; }
  static std::vector<const void*>* gWatch;

 private:
  std::vector<const void*> FArrays;
};
std::vector<const void*>* ReleasedArrays::gWatch = nullptr;

struct ReleaseCase {
  const char* name;
  bool workedOn;  // the worker gave it a reply
};

class DeleteTransaction : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(DeleteTransaction, ReleasesTheFramesItHolds) {
  TModbusTransaction t;
  t.Request = new uint8_t[4]{1, 2, 3, 4};
  t.RequestLength = 4;
  std::vector<const void*> expected{t.Request};
  if (GetParam().workedOn) {
    t.Reply = new uint8_t[5]{0xF7, 0x03, 0x00, 0x00, 0x00};
    t.ReplyLength = 5;
    expected.push_back(t.Reply);
  }
  ReleasedArrays released;
  TModbusConnection::DeleteTransaction(t);
  EXPECT_EQ(released.Arrays(), expected);
}

INSTANTIATE_TEST_SUITE_P(Transactions, DeleteTransaction,
                         ::testing::Values(ReleaseCase{"neverWorkedOnReleasesRequestOnly", false},
                                           ReleaseCase{"answeredReleasesRequestAndReply", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Arrays come from malloc and go back to free, so that the record above sees
// every release; under AddressSanitizer they are its malloc's, so its leak
// and use-after-free checks still hold.
void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
  if (p && ReleasedArrays::gWatch) ReleasedArrays::gWatch->push_back(p);
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }
