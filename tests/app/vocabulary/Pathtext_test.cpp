// Paths keep every byte through their text form, valid UTF-8 or not.

#include "Pathtext.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* name;
  std::string bytes;
  bool validUtf8;
};

class PathTextRoundTrip : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTextRoundTrip, GivesBackEveryByte) {
  const PathCase& c = GetParam();
  const QString text = PathText(c.bytes);
  EXPECT_EQ(PathBytes(text), c.bytes);
  if (c.validUtf8) {
    EXPECT_EQ(text, QString::fromUtf8(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTextRoundTrip,
                         ::testing::Values(PathCase{"ascii", "/tmp/fw.hex", true},
                                           PathCase{"latin1Letter", "/tmp/fw\xc3\xa9.hex", true},
                                           PathCase{"fourByteCharacter", "/tmp/\xf0\x9f\x94\xa5.hex", true},
                                           PathCase{"loneHighByte", "/tmp/fw\xff.hex", false},
                                           PathCase{"truncatedSequence", "/tmp/fw\xc3", false},
                                           PathCase{"overlongSlash", "/tmp/\xc0\xaf", false},
                                           PathCase{"encodedSurrogate", "/tmp/\xed\xa0\x80x", false},
                                           PathCase{"latin1Bytes", "caf\xe9 na\xefve", false},
                                           PathCase{"empty", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PathText, EscapedBytesNeverMeetValidText) {
  // A name that holds U+DCFF as valid text would be ambiguous; UTF-8 cannot encode it, so it never arrives.
  EXPECT_EQ(PathBytes(PathText("\xed\xb3\xbf")), "\xed\xb3\xbf");
}

}  // namespace
