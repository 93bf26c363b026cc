// Names from outside are shown quoted when they could forge a line or hide
// bytes, cut when they are too long to read, and kept to Unicode in JSON.

#include "Quotedtext.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Pathtext.h"

namespace {

struct QuoteCase {
  const char* name;
  std::string bytes;  // as a path's bytes; PathText reads them
  const char* shown;  // UTF-8
};

class QuotedTextCases : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedTextCases, ShowsTheNameAsAShellReadsItBack) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(QuotedText(PathText(c.bytes)).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuotedTextCases,
    ::testing::Values(QuoteCase{"plain", "/tmp/fw.hex", "/tmp/fw.hex"},
                      QuoteCase{"blanksAndQuotesAlone", "my fw's.hex", "my fw's.hex"},
                      QuoteCase{"unicodeLetters", "/tmp/fw\xc3\xa9\xf0\x9f\x94\xa5.hex",
                                "/tmp/fw\xc3\xa9\xf0\x9f\x94\xa5.hex"},
                      QuoteCase{"forgedResultLine", "fw\nFlash write : OK.hex", "$'fw\\nFlash write : OK.hex'"},
                      QuoteCase{"carriageReturnAndTab", "a\rb\tc", "$'a\\rb\\tc'"},
                      QuoteCase{"terminalEscape", "x\x1b[2Jy", "$'x\\e[2Jy'"},
                      QuoteCase{"otherControlAndDelete",
                                std::string("a\x01"
                                            "b\x7f",
                                            4),
                                "$'a\\x01b\\x7f'"},
                      QuoteCase{"nul", std::string("a\0b", 3), "$'a\\x00b'"},
                      QuoteCase{"backslashAndQuoteInsideQuotes", "it's\\\n", "$'it\\'s\\\\\\n'"},
                      QuoteCase{"byteThatIsNotUtf8", "fw\xff.hex", "$'fw\\xff.hex'"},
                      QuoteCase{"latin1Bytes", "caf\xe9", "$'caf\\xe9'"},
                      QuoteCase{"c1Control",
                                "a\xc2\x85"
                                "b",
                                "$'a\\u0085b'"},
                      QuoteCase{"lineSeparator",
                                "a\xe2\x80\xa8"
                                "b",
                                "$'a\\u2028b'"},
                      QuoteCase{"directionOverride", "abc\xe2\x80\xaexeh.exe", "$'abc\\u202exeh.exe'"},
                      QuoteCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuotedText, NeedsQuotingOnlyForWhatHidesOrForges) {
  EXPECT_FALSE(NeedsQuoting(QStringLiteral("Quarnel demo board")));
  EXPECT_TRUE(NeedsQuoting(QStringLiteral("Quarnel\ndemo")));
  EXPECT_TRUE(NeedsQuoting(PathText("\xfe")));
}

TEST(EchoedItem, KeepsShortItemsWhole) {
  EXPECT_EQ(EchoedItem(std::string_view("12x")), "12x");
  EXPECT_EQ(EchoedItem(std::string_view("12\nx")), "$'12\\nx'");
  const std::string exact(static_cast<size_t>(kEchoedItemLimit), '7');
  EXPECT_EQ(EchoedItem(std::string_view(exact)), exact);
}

TEST(EchoedItem, CutsLongItemsAndSaysHowLongTheyWere) {
  const std::string huge(20u << 20, '1');
  const std::string shown = EchoedItem(std::string_view(huge));
  EXPECT_EQ(shown, std::string(static_cast<size_t>(kEchoedItemLimit), '1') + "...(20971520 bytes in all)");
}

TEST(EchoedItem, NeverSplitsACharacter) {
  // Four-byte characters: the cut falls between two of them, never inside one.
  std::string fire;
  for (int i = 0; i < 100; ++i) fire += "\xf0\x9f\x94\xa5";
  const std::string shown = EchoedItem(std::string_view(fire));
  std::string kept;
  for (int i = 0; i < kEchoedItemLimit / 2; ++i) kept += "\xf0\x9f\x94\xa5";
  EXPECT_EQ(shown, kept + "...(400 bytes in all)");
  // A cut item is quoted like a whole one.
  const std::string shownControl = EchoedItem(std::string_view(std::string(300, '\n')));
  EXPECT_EQ(shownControl.substr(0, 4), "$'\\n");
  EXPECT_NE(shownControl.find("'...(300 bytes in all)"), std::string::npos);
}

TEST(EchoedInQuotes, TakesTheMessagesQuotesUnlessTheItemMustBeQuoted) {
  EXPECT_EQ(EchoedInQuotes("12x", '"'), "\"12x\"");
  EXPECT_EQ(EchoedInQuotes("-dash.hex", '\''), "'-dash.hex'");
  EXPECT_EQ(EchoedInQuotes("a\nb", '\''), "$'a\\nb'");
  // Whether to quote is decided on what is shown: a line break past the cut leaves the message's quotes.
  const std::string late = std::string(100, 'x') + "\n";
  EXPECT_EQ(EchoedInQuotes(late, '"'), "\"" + std::string(80, 'x') + "...(101 bytes in all)\"");
}

TEST(JsonText, WritesOnlyUnicode) {
  // Valid text stays as it is, control characters too: JSON escapes them itself.
  EXPECT_EQ(JsonText(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
  EXPECT_EQ(JsonText(PathText("/tmp/fw\xff.hex")), QStringLiteral("$'/tmp/fw\\xff.hex'"));
  QJsonObject inner{{QStringLiteral("path"), PathText("u\xfe")}};
  const QJsonObject o{{QStringLiteral("file"), PathText("f\xff")},
                      {QStringLiteral("count"), 3},
                      {QStringLiteral("boards"), QJsonArray{inner, PathText("\xe9")}}};
  const QByteArray json = QJsonDocument(JsonTexts(o)).toJson(QJsonDocument::Compact);
  EXPECT_EQ(json.toStdString(), R"({"boards":[{"path":"$'u\\xfe'"},"$'\\xe9'"],"count":3,"file":"$'f\\xff'"})");
  EXPECT_FALSE(json.contains("\\udc"));
}

}  // namespace
