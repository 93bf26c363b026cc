// The control port's token is read from a file that only its owner may read:
// one that others may read or change is refused, and so is one with no token.

#include "Controltoken.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

namespace {

struct TokenCase {
  const char* name;
  const char* contents;
  mode_t mode;
  const char* token;  // nullptr: refused
  const char* reason = "";
};

class ControlTokenFiles : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ControlTokenFiles, AreReadOnlyWhenTheOwnersAlone) {
  const TokenCase& c = GetParam();
  QTemporaryDir dir;
  const std::string path = dir.filePath("token").toStdString();
  std::ofstream(path) << c.contents;
  ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
  QString token, error;
  const bool read = ReadControlToken(QString::fromStdString(path), &token, &error);
  if (!c.token) {
    EXPECT_FALSE(read);
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    return;
  }
  ASSERT_TRUE(read) << error.toStdString();
  EXPECT_EQ(token.toStdString(), c.token);
}

INSTANTIATE_TEST_SUITE_P(Files, ControlTokenFiles,
                         ::testing::Values(TokenCase{"ownersAlone", "s3cret\n", 0600, "s3cret"},
                                           TokenCase{"readOnlyForTheOwner", "s3cret", 0400, "s3cret"},
                                           TokenCase{"firstLineOnly", "  s3cret  \nsecond line\n", 0600, "s3cret"},
                                           TokenCase{"readableByTheGroup", "s3cret\n", 0640, nullptr, "chmod 600"},
                                           TokenCase{"readableByAll", "s3cret\n", 0644, nullptr, "mode 0644"},
                                           TokenCase{"writableByOthers", "s3cret\n", 0602, nullptr, "chmod 600"},
                                           TokenCase{"empty", "", 0600, nullptr, "no token"},
                                           TokenCase{"blankFirstLine", "\ns3cret\n", 0600, nullptr, "no token"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ControlTokenFile, ThatIsMissingOrADirectoryIsRefused) {
  QTemporaryDir dir;
  QString token, error;
  EXPECT_FALSE(ReadControlToken(dir.filePath("none"), &token, &error));
  EXPECT_TRUE(error.contains("--control-token-file")) << error.toStdString();
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0700), 0);
  EXPECT_FALSE(ReadControlToken(dir.path(), &token, &error));
  EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
}

TEST(ControlToken, MatchesOnlyWhenWhole) {
  EXPECT_TRUE(ControlTokenMatches("s3cret", "s3cret"));
  EXPECT_FALSE(ControlTokenMatches("s3cret", "s3cre"));
  EXPECT_FALSE(ControlTokenMatches("s3cret", "s3cretx"));
  EXPECT_FALSE(ControlTokenMatches("s3cret", ""));
  // No token set matches nothing: such a port asks for none.
  EXPECT_FALSE(ControlTokenMatches("", ""));
}

}  // namespace
