// The details behind the message boxes: the request a frame asks for, and
// what a failed request came back with.

#include "Messagedetails.h"

#include <gtest/gtest.h>

#include <vector>

#include "Ftd2xx.h"

namespace {

struct RequestCase {
  const char* Name;
  std::vector<uint8_t> Frame;  // address, function, fields (the CRC plays no part)
  const char* Text;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.Name; }

class RequestTextTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTextTest, NamesTheFunctionAndWhatItAsksFor) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(RequestText(c.Frame.data(), static_cast<int>(c.Frame.size())).toStdString(), c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RequestTextTest,
    ::testing::Values(RequestCase{"ReadBlock",
                                  {247, 0x03, 0x10, 0x10, 0x00, 0x10},
                                  "Read Holding Registers (function 3), registers 4112-4127"},
                      RequestCase{"ReadOne",
                                  {247, 0x03, 0x10, 0x45, 0x00, 0x01},
                                  "Read Holding Registers (function 3), register 4165"},
                      RequestCase{"WriteMany",
                                  {247, 0x10, 0x10, 0x58, 0x00, 0x07, 0x0E},
                                  "Write Multiple Registers (function 16), registers 4184-4190"},
                      RequestCase{"WriteSingle",
                                  {247, 0x06, 0x00, 0x0E, 0x00, 0x01},
                                  "Write Single Register (function 6), register 14 := 1"},
                      RequestCase{"FileRecord",
                                  {247, 0x15, 0xF9, 0x06, 0x00, 0x00, 0x00, 0xF2, 0x00, 0x79},
                                  "Write File Record (function 21), file 0, record 242, 121 registers"},
                      RequestCase{"Identification",
                                  {247, 0x2B, 0x0E, 0x02, 0x00},
                                  "Read Device Identification (function 43/14), code 2, object 0"},
                      // Too short to hold its fields: the function alone, nothing read past the end.
                      RequestCase{"ShortRead", {247, 0x03, 0x10}, "function 3"},
                      RequestCase{"ShortFile", {247, 0x15, 0xF9, 0x06}, "function 21"},
                      RequestCase{"Other", {247, 0x41}, "function 65"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RequestTextTest, NoFrameIsNoText) {
  EXPECT_TRUE(RequestText(nullptr, 6).isEmpty());
  const uint8_t one[] = {247};
  EXPECT_TRUE(RequestText(one, 1).isEmpty());
}

struct AnswerCase {
  const char* Name;
  TTransactionStatus Status;
  uint8_t Exception;
  const char* Answer;
  uint32_t AdapterStatus = 0;  // of the last failed read
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.Name; }

class TransactionDetailsTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TransactionDetailsTest, SaysPortRequestAttemptsAndAnswer) {
  const AnswerCase& c = GetParam();
  TTransactionInfo info;
  info.ServerAddress = 247;
  info.Attempts = 10;
  info.Status = c.Status;
  info.ExceptionCode = c.Exception;
  info.AdapterStatus = c.AdapterStatus;
  EXPECT_EQ(
      TransactionDetails("/dev/ttyUSB0", "Read Holding Registers (function 3), register 4165", info, 10).toStdString(),
      std::string("Port: /dev/ttyUSB0\nRequest: Read Holding Registers (function 3), register 4165\n"
                  "Server address: 247\nAttempts: 10 of 10\nAnswer: ") +
          c.Answer);
}

INSTANTIATE_TEST_SUITE_P(Answers, TransactionDetailsTest,
                         ::testing::Values(AnswerCase{"NoReply", tsNoReply, 0, "none (no reply within the time-out)"},
                                           AnswerCase{"ServerClosed", tsNoReply, 0,
                                                      "none (the server closed the connection)",
                                                      FT_CONNECTION_CLOSED},
                                           AnswerCase{"BadFrame", tsBadFrame, 0,
                                                      "a bad frame (wrong CRC, or the answer to another request)"},
                                           AnswerCase{"Exception", tsException, 2,
                                                      "exception 2 (ILLEGAL DATA ADDRESS)"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
