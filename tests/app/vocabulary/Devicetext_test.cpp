// Device texts: valid UTF-8 reads as UTF-8, anything else byte for byte as
// Latin-1; and the identification texts reach the window's labels that way.
#include "Devicetext.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "Appfixture.h"
#include "Mainform.h"

namespace {

struct TextCase {
  const char* Name;
  QByteArray Bytes;
  QString Shown;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }

class DeviceTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DeviceTextTest, ReadsAsTheDeviceMeantIt) { EXPECT_EQ(DecodeDeviceText(GetParam().Bytes), GetParam().Shown); }

INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceTextTest,
    ::testing::Values(TextCase{"Ascii", QByteArray("Quarnel Devices"), QStringLiteral("Quarnel Devices")},
                      TextCase{"Empty", QByteArray(), QString()},
                      TextCase{"Utf8", QByteArray("Ger\xC3\xA4tebau \xE2\x82\xAC"), QString::fromUtf8("Gerätebau €")},
                      TextCase{"Latin1", QByteArray("Ger\xE4tebau \xA9"), QString::fromUtf8("Gerätebau ©")},
                      // A multi-byte sequence cut off by the device's length: not UTF-8.
                      TextCase{"Utf8CutShort", QByteArray("Preis \xE2\x82"), QString::fromUtf8("Preis â\u0082")},
                      // Overlong forms and encoded surrogates are not UTF-8 either.
                      TextCase{"Overlong", QByteArray("\xC0\xAF"), QString::fromUtf8("À¯")},
                      TextCase{"Surrogate", QByteArray("\xED\xA0\x80"), QString::fromUtf8("í\u00A0\u0080")},
                      // A zero byte inside the text is kept, as the device sent it.
                      TextCase{"InnerZero", QByteArray("A\0B", 3),
                               QString(QStringLiteral("A")) + QChar(0) + QStringLiteral("B")}),
    [](const auto& info) { return std::string(info.param.Name); });

class IdentificationTextTest : public AppFixture {};

TEST_F(IdentificationTextTest, LabelsShowUtf8AndLatin1Texts) {
  TDeviceConfig config = SmallDevice();
  config.Objects[0] = "Ger\xC3\xA4tebau \xE2\x82\xAC";  // UTF-8
  config.Objects[1] = "Z\xE4hler";                      // Latin-1
  StartDevice(config);
  WriteSetup("");
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return !MainView.Caption("Label2").isEmpty(); }));
  EXPECT_EQ(MainView.Caption("Label1"), QString::fromUtf8("Gerätebau €"));
  EXPECT_EQ(MainView.Caption("Label2"), QString::fromUtf8("Zähler"));
  EXPECT_EQ(Main().IdentificationText(0), QString::fromUtf8("Gerätebau €"));
}

}  // namespace
