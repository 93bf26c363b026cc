// The main window tells the profile's problems once at start, before the
// port search opens, and then compares devices as the file reads: no file,
// or a sound one, shows nothing.

#include <sys/stat.h>

#include <QDir>

#include "Appfixture.h"

namespace {

struct StartRow {
  const char* Name;
  const char* Setup;    // the text of setup.ini; null: none; "/": a directory of that name; "|": a FIFO;
                        // ">": a file larger than a profile may be
  const char* Finding;  // a line the box lists; null: no box
};

void PrintTo(const StartRow& row, std::ostream* os) { *os << row.Name; }

class ProfileAtStart : public AppFixture, public ::testing::WithParamInterface<StartRow> {};

TEST_P(ProfileAtStart, ProblemsAreShownOnceBeforeTheSearch) {
  const StartRow& row = GetParam();
  StartDevice();
  const std::string setup = row.Setup ? row.Setup : "";
  if (setup == "/")
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("setup.ini")));
  else if (setup == "|")  // no writer ever comes: opening it must not wait for one
    ASSERT_EQ(::mkfifo(TempPath("setup.ini").toLocal8Bit().constData(), 0600), 0);
  else if (setup == ">")
    WriteTextFile("setup.ini", "[Supported device]\nVendorId=0x1111\n" + std::string(2 << 20, ';'));
  else if (row.Setup)
    WriteTextFile("setup.ini", row.Setup);
  CreateForms();
  int searchesBeforeTheBox = -1;
  const auto answer = MainView.Answer;
  MainView.Answer = [&](const TRecordedMessage& m) {
    if (m.Id == TMessageId::ProfileProblems) searchesBeforeTheBox = SearchActivations;
    return answer(m);
  };
  ConnectAndWaitAccepted();  // the profile accepts this device, whatever its mistakes
  Activate();                // a second activation shows nothing more
  const int boxes = MainView.CountMessages(TMessageId::ProfileProblems);
  if (!row.Finding) {
    EXPECT_EQ(boxes, 0);
    return;
  }
  ASSERT_EQ(boxes, 1);
  EXPECT_EQ(searchesBeforeTheBox, 0) << "the box comes before the port search";
  const TRecordedMessage* box = nullptr;
  for (const TRecordedMessage& m : MainView.Messages)
    if (m.Id == TMessageId::ProfileProblems) box = &m;
  EXPECT_EQ(box->Icon, TMsgIcon::Warning);
  EXPECT_EQ(box->Buttons, unsigned(mbOK));
  const QString head = QStringLiteral("The device profile %1 has problems:\n").arg(TempPath("setup.ini"));
  EXPECT_TRUE(box->Text.startsWith(head)) << box->Text.toStdString();
  EXPECT_TRUE(box->Text.contains(QLatin1Char('\n') + QString::fromUtf8(row.Finding) + QLatin1Char('\n')))
      << box->Text.toStdString();
  EXPECT_TRUE(box->Text.endsWith(QStringLiteral("\nDevices are compared as if those lines were not there.")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileAtStart,
    ::testing::Values(
        StartRow{"sound", "[Device]\nDevice name=Test board\n[Supported device]\nVendorId=0x5154\n", nullptr},
        StartRow{"no file: every device matches, as always", nullptr, nullptr},
        StartRow{"misspelt section", "[Supported devce]\nVendorId=0x1111\n",
                 "line 1: no section [Supported devce]; did you mean [Supported device]?"},
        StartRow{"misspelt key", "[Device]\nDevice name=Test board\n[Supported device]\nVendorld=0x1111\n",
                 "line 4: no key Vendorld in [Supported device]; did you mean VendorId?"},
        StartRow{"a value that is no number", "[Supported device]\nModel=two\n",
                 "line 2: [Supported device] Model=two is not a number: it reads as 0, so Model now accepts any "
                 "value"},
        StartRow{"unreadable", "/",
                 "not a regular file: it reads as a missing file, which accepts every device that answers"},
        StartRow{"a value past 16 bits", "[Supported device]\nVendorId=0x10000\n",
                 "line 2: [Supported device] VendorId=0x10000 does not fit a 16-bit word (0 to 65535): it reads as "
                 "its low 16 bits, 0x0000, so VendorId now accepts any value"},
        StartRow{"a named pipe", "|",
                 "not a regular file: it reads as a missing file, which accepts every device that answers"},
        StartRow{"too large for a profile", ">",
                 "the file is 2097187 bytes, more than the 1048576 a profile may have: it reads as a missing "
                 "file, which accepts every device that answers"},
        StartRow{"empty: the window compares as always", "", nullptr}));

}  // namespace
