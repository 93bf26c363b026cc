// The number sources: a counter made by its start and step, a list used in
// order with its state beside it, and what neither may do: give a number
// twice, go on past the end, or take a file that is not theirs.

#include "Serialsource.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class SerialSourceTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)).toStdString(); }
  QTemporaryDir FDir;
};

TEST_F(SerialSourceTest, CounterIsMadeByItsStartAndStepAndGoesOnAcrossOpenings) {
  const std::string path = Path("counter");
  std::string error;
  TSerialSource a;
  ASSERT_FALSE(a.OpenCounter(path, std::nullopt, std::nullopt, &error));
  EXPECT_NE(error.find("--serial-start"), std::string::npos) << error;
  ASSERT_TRUE(a.OpenCounter(path, 100, 5, &error)) << error;
  EXPECT_EQ(a.Take(&error)->Value, 100u);
  EXPECT_EQ(a.Take(&error)->Value, 105u);
  EXPECT_EQ(Read(path), "next 110\nstep 5\n");
  // Opened again with the same start (a station restarted with its command
  // line), it goes on; a different step is refused.
  TSerialSource b;
  ASSERT_TRUE(b.OpenCounter(path, 100, std::nullopt, &error)) << error;
  const std::optional<TSerialNumber> n = b.Take(&error);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->Value, 110u);
  EXPECT_EQ(n->Source, "counter " + path);
  EXPECT_FALSE(b.OpenCounter(path, std::nullopt, 2, &error));
  EXPECT_NE(error.find("steps of 5"), std::string::npos) << error;
  // A crash between the temporary file and the rename leaves the old state whole.
  Write(path + ".tmp", "next 1\n");
  EXPECT_EQ(b.Take(&error)->Value, 115u);
}

TEST_F(SerialSourceTest, CounterAtTheLargestNumberEnds) {
  const std::string path = Path("counter");
  Write(path, "next 9223372036854775806\nstep 1\n");
  TSerialSource s;
  std::string error;
  ASSERT_TRUE(s.OpenCounter(path, std::nullopt, std::nullopt, &error)) << error;
  EXPECT_EQ(s.Take(&error)->Value, 9223372036854775806u);
  EXPECT_EQ(s.Take(&error)->Value, 9223372036854775807u);
  bool exhausted = false;
  EXPECT_FALSE(s.Take(&error, &exhausted));
  EXPECT_TRUE(exhausted);
  EXPECT_FALSE(s.Take(&error, &exhausted));
}

TEST_F(SerialSourceTest, FilesThatAreNoCounterAreRefused) {
  for (const char* text :
       {"", "hello\n", "next\n", "next 5\nstep 0\n", "next -1\n", "next 5\ncolour red\n", "step 1\n"}) {
    const std::string path = Path("counter");
    Write(path, text);
    TSerialSource s;
    std::string error;
    EXPECT_FALSE(s.OpenCounter(path, 1, std::nullopt, &error)) << text;
    EXPECT_NE(error.find("is no counter"), std::string::npos) << error;
    EXPECT_EQ(Read(path), text) << "a file that is no counter is left as it is";
  }
  TSerialSource s;
  std::string error;
  EXPECT_FALSE(s.OpenCounter(FDir.path().toStdString(), 1, std::nullopt, &error));
}

TEST_F(SerialSourceTest, ListIsUsedInOrderOnceAndEnds) {
  const std::string path = Path("list");
  Write(path, "# numbers of lot 7\n  0x10 \n\n20\r\n30");
  TSerialSource s;
  std::string error;
  bool exhausted = false;
  ASSERT_TRUE(s.OpenList(path, &error, &exhausted)) << error;
  uint64_t largest = 0;
  EXPECT_EQ(s.Peek(&error, nullptr, &largest), 16u);
  EXPECT_EQ(largest, 30u);
  const std::optional<TSerialNumber> first = s.Take(&error);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Value, 16u);
  EXPECT_EQ(first->Source, "list " + path + " line 2");
  // Another station opening the list later goes on where it stands.
  TSerialSource other;
  ASSERT_TRUE(other.OpenList(path, &error)) << error;
  EXPECT_EQ(other.Take(&error)->Value, 20u);
  EXPECT_EQ(s.Take(&error)->Value, 30u);
  EXPECT_FALSE(s.Take(&error, &exhausted));
  EXPECT_TRUE(exhausted);
  EXPECT_NE(error.find("used up"), std::string::npos) << error;
  TSerialSource again;
  EXPECT_FALSE(again.OpenList(path, &error, &exhausted));
  EXPECT_TRUE(exhausted);
}

TEST_F(SerialSourceTest, ListWithABadLineIsRefusedWithItsLine) {
  for (const char* text : {"1\nthree\n", "1\n-2\n", "1\n99999999999999999999999\n", "1\n0x\n"}) {
    const std::string path = Path("list");
    Write(path, text);
    TSerialSource s;
    std::string error;
    bool exhausted = true;
    EXPECT_FALSE(s.OpenList(path, &error, &exhausted)) << text;
    EXPECT_FALSE(exhausted);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
