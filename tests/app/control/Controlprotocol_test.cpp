// A line a tester sends is a request, or an error object that says what is
// wrong with it; nothing a line holds passes for another command or for
// "every bay".

#include "Controlprotocol.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

struct LineCase {
  const char* name;
  const char* line;
  const char* error;  // the code, or nullptr for a request
  TControlCommand command = TControlCommand::Status;
  const char* port = "";
};

class ControlLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ControlLines, BecomeARequestOrAnError) {
  const LineCase& c = GetParam();
  const TControlParse p = ParseControlLine(QByteArray(c.line));
  if (c.error) {
    ASSERT_FALSE(p.Request) << c.line;
    EXPECT_EQ(p.Error.Code.toStdString(), c.error);
    EXPECT_FALSE(p.Error.Message.isEmpty());
    return;
  }
  ASSERT_TRUE(p.Request) << p.Error.Message.toStdString();
  EXPECT_EQ(p.Request->Command, c.command);
  EXPECT_EQ(p.Request->Port.toStdString(), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlLines,
    ::testing::Values(LineCase{"status", R"({"cmd":"status"})", nullptr, TControlCommand::Status},
                      LineCase{"startAll", R"({"cmd":"start"})", nullptr, TControlCommand::Start},
                      LineCase{"startOne", R"({"cmd":"start","port":"/tmp/bay1"})", nullptr, TControlCommand::Start,
                               "/tmp/bay1"},
                      LineCase{"stopOne", R"( {"port":"/dev/ttyUSB0", "cmd":"stop"} )", nullptr, TControlCommand::Stop,
                               "/dev/ttyUSB0"},
                      LineCase{"waitAny", R"({"cmd":"wait","id":7})", nullptr, TControlCommand::Wait},
                      LineCase{"auth", R"({"cmd":"auth","token":"s3cret"})", nullptr, TControlCommand::Auth},
                      LineCase{"notJson", "status", "malformed"}, LineCase{"cutOff", R"({"cmd":"sta)", "malformed"},
                      LineCase{"array", R"(["status"])", "malformed"},
                      LineCase{"noCommand", R"({"port":"/tmp/bay0"})", "malformed"},
                      LineCase{"commandNotAString", R"({"cmd":1})", "malformed"},
                      LineCase{"unknownCommand", R"({"cmd":"reboot"})", "unknown_command"},
                      LineCase{"commandInOtherCase", R"({"cmd":"STATUS"})", "unknown_command"},
                      // A mistyped key must not start every bay.
                      LineCase{"mistypedPort", R"({"cmd":"start","prot":"/tmp/bay1"})", "unknown_field"},
                      LineCase{"portWhereNoneIsTaken", R"({"cmd":"status","port":"/tmp/bay1"})", "unknown_field"},
                      LineCase{"emptyPort", R"({"cmd":"stop","port":""})", "malformed"},
                      LineCase{"portNotAString", R"({"cmd":"stop","port":3})", "malformed"},
                      LineCase{"authWithoutToken", R"({"cmd":"auth"})", "malformed"},
                      LineCase{"tokenOnAnotherCommand", R"({"cmd":"status","token":"x"})", "unknown_field"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlReplies, GiveTheRequestsIdBackAndSayWhetherItWorked) {
  const TControlParse p = ParseControlLine(R"({"cmd":"start","id":{"seq":4}})");
  ASSERT_TRUE(p.Request);
  const QJsonObject ok = ControlReply(*p.Request);
  EXPECT_EQ(ok.value("reply").toString(), "start");
  EXPECT_TRUE(ok.value("ok").toBool());
  EXPECT_EQ(ok.value("id").toObject().value("seq").toInt(), 4);

  const TControlParse bad = ParseControlLine(R"({"cmd":"reboot","id":"a"})");
  const QJsonObject refused = ControlErrorReply(bad.Error);
  EXPECT_EQ(refused.value("reply").toString(), "reboot");
  EXPECT_FALSE(refused.value("ok").toBool());
  EXPECT_EQ(refused.value("error").toString(), "unknown_command");
  EXPECT_EQ(refused.value("id").toString(), "a");
  // A line that named nothing is answered with a null reply, and no id.
  const QJsonObject unnamed = ControlErrorReply(ParseControlLine("{").Error);
  EXPECT_TRUE(unnamed.value("reply").isNull());
  EXPECT_FALSE(unnamed.contains("id"));
}

TEST(ControlLine, IsOneLineWhateverTheTextHolds) {
  QJsonObject o;
  o.insert("message", "two\nlines");
  const QByteArray line = ControlLine(o);
  EXPECT_EQ(line.count('\n'), 1);
  EXPECT_TRUE(line.endsWith('\n'));
  EXPECT_EQ(QJsonDocument::fromJson(line).object().value("message").toString(), "two\nlines");
}

TEST(ControlStatus, NamesEveryBaysStateAndTheTotals) {
  TControlBayStatus writing;
  writing.Port = "/tmp/bay0";
  writing.State = TControlBayState::Writing;
  writing.SerialNo = 1234;
  writing.SerialNumber = 1000;
  writing.Step = "eeprom_write";
  writing.Results = {"OK", "---", "---", "---"};
  writing.Boards = 2;
  writing.LastVerdict = "passed";
  TControlBayStatus stopped;
  stopped.Port = "/tmp/bay1";
  stopped.Results = {"---", "---", "---", "---"};
  const QJsonObject o = ControlStatusFields(true, false, {writing, stopped}, {3, 2, 1, 0},
                                            {"flash_write", "eeprom_write", "flash_verify", "eeprom_verify"});
  const QJsonArray bays = o.value("bays").toArray();
  ASSERT_EQ(bays.size(), 2);
  const QJsonObject b0 = bays[0].toObject();
  EXPECT_EQ(b0.value("state").toString(), "writing");
  EXPECT_EQ(b0.value("serial_no").toInt(), 1234);
  EXPECT_EQ(b0.value("serial_number").toInteger(), 1000);
  EXPECT_EQ(b0.value("step").toString(), "eeprom_write");
  EXPECT_EQ(b0.value("results").toObject().value("flash_write").toString(), "OK");
  EXPECT_EQ(b0.value("last_verdict").toString(), "passed");
  const QJsonObject b1 = bays[1].toObject();
  EXPECT_EQ(b1.value("state").toString(), "stopped");
  EXPECT_TRUE(b1.value("serial_no").isNull());
  EXPECT_TRUE(b1.value("serial_number").isNull());
  EXPECT_TRUE(b1.value("step").isNull());
  EXPECT_TRUE(b1.value("last_verdict").isNull());
  EXPECT_EQ(o.value("totals").toObject().value("boards").toInt(), 3);
  EXPECT_EQ(o.value("totals").toObject().value("failed").toInt(), 1);
  EXPECT_TRUE(o.value("running").toBool());
}

}  // namespace
