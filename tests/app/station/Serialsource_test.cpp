// The number sources: a counter made by its start and step, a list used in
// order with its state beside it, and what neither may do: give a number
// twice (through links to one file, from a list edited or a state lost after
// use), go on past the end, or take a file that is not theirs.

#include "Serialsource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
  for (const char* text : {"", "hello\n", "next\n", "next 5\nstep 0\n", "next -1\n", "next 5\ncolour red\n", "step 1\n",
                           // A key given twice: which of the two counts is no reader's guess.
                           "next 2000\nnext 1000\n", "next 5\nstep 1\nstep 3\n"}) {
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

// The caller records a number before it is spent: the record sees the very
// number Take returns while the file still holds the old state, and a record
// that fails leaves the number unspent, for the next board.
TEST_F(SerialSourceTest, ANumberIsRecordedBeforeItIsSpentAndARefusedRecordSpendsNone) {
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "list" : "counter");
    const std::string path = Path(list ? "numbers" : "counter");
    const std::string stateFile = list ? path + ".state" : path;
    TSerialSource s;
    std::string error;
    if (list) {
      Write(path, "7\n8\n");
      ASSERT_TRUE(s.OpenList(path, &error)) << error;
    } else {
      ASSERT_TRUE(s.OpenCounter(path, 7, 1, &error)) << error;
    }
    const std::string before = Exists(stateFile) ? Read(stateFile) : std::string();
    const std::optional<TSerialNumber> refused = s.Take(&error, nullptr, [](const TSerialNumber&, std::string* why) {
      *why = "the log cannot be written";
      return false;
    });
    EXPECT_FALSE(refused);
    EXPECT_EQ(error, "the log cannot be written");
    std::optional<uint64_t> recorded;
    std::string stateWhenRecorded;
    const std::optional<TSerialNumber> taken = s.Take(&error, nullptr, [&](const TSerialNumber& n, std::string*) {
      recorded = n.Value;
      stateWhenRecorded = Exists(stateFile) ? Read(stateFile) : std::string();
      return true;
    });
    ASSERT_TRUE(taken) << error;
    EXPECT_EQ(taken->Value, 7u);
    EXPECT_EQ(recorded, 7u);
    EXPECT_EQ(stateWhenRecorded, before);
    EXPECT_EQ(s.Take(&error)->Value, 8u);
  }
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

TEST_F(SerialSourceTest, StationsReachingOneCounterByLinksShareItAndTheLinksStay) {
  // The counter in a folder of its own; one station names it by an absolute
  // link, the other by a relative link to that link.
  ASSERT_EQ(::mkdir(Path("shared").c_str(), 0755), 0);
  const std::string counter = Path("shared/counter");
  const std::string a = Path("a.counter"), b = Path("b.counter");
  ASSERT_EQ(::symlink(counter.c_str(), a.c_str()), 0);
  ASSERT_EQ(::symlink("a.counter", b.c_str()), 0);
  std::string error;
  TSerialSource first, second;
  // The first makes the counter where the (dangling) links lead.
  ASSERT_TRUE(first.OpenCounter(a, 500, std::nullopt, &error)) << error;
  ASSERT_TRUE(second.OpenCounter(b, 500, std::nullopt, &error)) << error;
  std::set<uint64_t> given;
  for (int i = 0; i < 3; ++i)
    for (TSerialSource* s : {&first, &second}) {
      const std::optional<TSerialNumber> n = s->Take(&error);
      ASSERT_TRUE(n) << error;
      EXPECT_TRUE(given.insert(n->Value).second) << n->Value << " given twice";
    }
  EXPECT_EQ(given, (std::set<uint64_t>{500, 501, 502, 503, 504, 505}));
  EXPECT_TRUE(IsLink(a) && IsLink(b)) << "a link stays a link";
  EXPECT_EQ(Read(counter), "next 506\nstep 1\n");
  EXPECT_TRUE(Exists(counter + ".lock"));
  EXPECT_FALSE(Exists(a + ".lock") || Exists(b + ".lock")) << "the lock is beside the file, not the link";
  // A loop of links leads nowhere.
  const std::string loop = Path("loop");
  ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
  TSerialSource looped;
  EXPECT_FALSE(looped.OpenCounter(loop, 1, std::nullopt, &error));
  EXPECT_TRUE(Has(error, "symbolic links")) << error;
}

TEST_F(SerialSourceTest, ACounterOfTwoNamesIsRefused) {
  const std::string path = Path("counter"), other = Path("other");
  Write(path, "next 7\nstep 1\n");
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  TSerialSource s;
  std::string error;
  EXPECT_FALSE(s.OpenCounter(path, std::nullopt, std::nullopt, &error));
  EXPECT_TRUE(Has(error, "2 names (hard links)")) << error;
}

TEST_F(SerialSourceTest, ACounterLostAfterUseIsNotMadeAnew) {
  const std::string path = Path("counter");
  std::string error;
  TSerialSource s;
  ASSERT_TRUE(s.OpenCounter(path, 1000, std::nullopt, &error)) << error;
  // Made but never used, it may be made again.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_TRUE(s.OpenCounter(path, 1000, std::nullopt, &error)) << error;
  EXPECT_EQ(s.Take(&error)->Value, 1000u);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_FALSE(s.Take(&error));
  EXPECT_TRUE(Has(error, "numbers have been taken from it")) << error;
  TSerialSource again;
  EXPECT_FALSE(again.OpenCounter(path, 1000, std::nullopt, &error));
  EXPECT_TRUE(Has(error, "restore it") && Has(error, "delete " + path + ".lock")) << error;
  EXPECT_FALSE(Exists(path));
  // Starting over knowingly: the lock goes too.
  ASSERT_EQ(std::remove((path + ".lock").c_str()), 0);
  EXPECT_TRUE(again.OpenCounter(path, 1000, std::nullopt, &error)) << error;
}

TEST_F(SerialSourceTest, AListThatGivesANumberTwiceIsRefusedWithBothLines) {
  const std::string path = Path("list");
  Write(path, "10\n11\n# more\n12\n10\n");
  TSerialSource s;
  std::string error;
  EXPECT_FALSE(s.OpenList(path, &error));
  EXPECT_TRUE(Has(error, "gives 10 twice, on lines 1 and 5")) << error;
  // The same number in hex is the same number.
  Write(path, "16\n0x10\n");
  EXPECT_FALSE(s.OpenList(path, &error));
  EXPECT_TRUE(Has(error, "gives 16 twice, on lines 1 and 2")) << error;
}

// A list edited after two of its numbers were given (10 and 11): whether the
// next Take goes on, and with what, or refuses and says so.
struct TListEdit {
  const char* Name;
  const char* Text;
  std::optional<uint64_t> Next;  // nothing: refused
  const char* Said;              // in the reason, when refused
  bool PutBack = true;           // the reason says to put the numbers given back
};

void PrintTo(const TListEdit& edit, std::ostream* out) { *out << edit.Name; }

class SerialListEditTest : public SerialSourceTest, public ::testing::WithParamInterface<TListEdit> {};

TEST_P(SerialListEditTest, TheNumbersGivenMustStayAtTheTop) {
  const TListEdit& edit = GetParam();
  const std::string path = Path("list");
  Write(path, "10\n11\n12\n");
  TSerialSource s;
  std::string error;
  ASSERT_TRUE(s.OpenList(path, &error)) << error;
  ASSERT_EQ(s.Take(&error)->Value, 10u);
  ASSERT_EQ(s.Take(&error)->Value, 11u);
  const std::string state = Read(path + ".state");
  Write(path, edit.Text);
  const std::optional<TSerialNumber> n = s.Take(&error);
  if (edit.Next) {
    ASSERT_TRUE(n) << edit.Name << ": " << error;
    EXPECT_EQ(n->Value, *edit.Next) << edit.Name;
    return;
  }
  EXPECT_FALSE(n) << edit.Name << " gave " << n->Value;
  EXPECT_TRUE(Has(error, edit.Said)) << edit.Name << ": " << error;
  EXPECT_EQ(Has(error, "put the numbers given back"), edit.PutBack) << edit.Name << ": " << error;
  EXPECT_EQ(Read(path + ".state"), state) << "a refusal leaves the state as it was";
}

INSTANTIATE_TEST_SUITE_P(Edits, SerialListEditTest,
                         ::testing::Values(TListEdit{"appended", "10\n11\n12\n13\n", 12, ""},
                                           TListEdit{"commented", "# lot 7\n10\n\n11\n  # next\n0xC\n", 12, ""},
                                           TListEdit{"unused part changed", "10\n11\n20\n", 20, ""},
                                           TListEdit{"line inserted at the top", "9\n10\n11\n12\n", std::nullopt,
                                                     "line 1 holds 9 where the 1st number given was 10"},
                                           TListEdit{"given one changed", "10\n99\n12\n", std::nullopt,
                                                     "line 2 holds 99 where the 2nd number given was 11"},
                                           TListEdit{"given ones swapped", "11\n10\n12\n", std::nullopt,
                                                     "line 1 holds 11"},
                                           TListEdit{"cut short", "10\n", std::nullopt, "holds 1 numbers, but"},
                                           TListEdit{"given one again at the end", "10\n11\n12\n10\n", std::nullopt,
                                                     "gives 10 twice, on lines 1 and 4", false}),
                         [](const ::testing::TestParamInfo<TListEdit>& info) {
                           std::string name;
                           for (const char* c = info.param.Name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_F(SerialSourceTest, AListStateLostOrMangledAfterUseIsRefused) {
  const std::string path = Path("list");
  const std::string state = path + ".state";
  Write(path, "10\n11\n12\n");
  TSerialSource s;
  std::string error;
  ASSERT_TRUE(s.OpenList(path, &error)) << error;
  // Opened but never used: no state, and none needed.
  EXPECT_FALSE(Exists(state));
  ASSERT_EQ(s.Take(&error)->Value, 10u);
  EXPECT_TRUE(Has(Read(state), "given 1\n10\n")) << Read(state);
  for (const char* mangled : {"given 2\n10\n", "given 1\n10\n11\n", "hello\n", "given x\n"}) {
    Write(state, mangled);
    EXPECT_FALSE(s.Take(&error)) << mangled;
    EXPECT_TRUE(Has(error, "is no state of a list")) << error;
  }
  ASSERT_EQ(std::remove(state.c_str()), 0);
  TSerialSource again;
  EXPECT_FALSE(again.OpenList(path, &error));
  EXPECT_TRUE(Has(error, "the state " + state + " of the list " + path + " is missing")) << error;
  EXPECT_TRUE(Has(error, "delete " + path + ".lock")) << error;
  EXPECT_FALSE(again.Take(&error));
  // Restored from a backup, the list goes on.
  Write(state, "given 1\n10\n");
  EXPECT_EQ(again.Take(&error)->Value, 11u);
}

TEST_F(SerialSourceTest, AnOlderListStateGoesOnAndIsKeptInTheNewWay) {
  const std::string path = Path("list");
  Write(path, "10\n11\n12\n");
  Write(path + ".state", "next 2\nstep 1\n");
  TSerialSource s;
  std::string error;
  ASSERT_TRUE(s.OpenList(path, &error)) << error;
  EXPECT_EQ(s.Take(&error)->Value, 12u);
  EXPECT_TRUE(Has(Read(path + ".state"), "given 3\n10\n11\n12\n")) << Read(path + ".state");
}

TEST_F(SerialSourceTest, StationsReachingOneListByALinkShareItsState) {
  ASSERT_EQ(::mkdir(Path("lot").c_str(), 0755), 0);
  const std::string list = Path("lot/numbers"), link = Path("numbers");
  Write(list, "1\n2\n3\n4\n");
  ASSERT_EQ(::symlink(list.c_str(), link.c_str()), 0);
  TSerialSource byName, byLink;
  std::string error;
  ASSERT_TRUE(byName.OpenList(list, &error)) << error;
  ASSERT_TRUE(byLink.OpenList(link, &error)) << error;
  EXPECT_EQ(byName.Take(&error)->Value, 1u);
  const std::optional<TSerialNumber> n = byLink.Take(&error);
  ASSERT_TRUE(n) << error;
  EXPECT_EQ(n->Value, 2u);
  EXPECT_EQ(n->Source, "list " + link + " line 2") << "a record names the list as the station was told it";
  EXPECT_EQ(byName.Take(&error)->Value, 3u);
  EXPECT_FALSE(Exists(link + ".state"));
  EXPECT_TRUE(IsLink(link));
}

}  // namespace
