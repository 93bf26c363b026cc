// The station window with a database log that does not answer: Start
// returns at once and the window says "Connecting to the database..." with
// Cancel while it goes on repainting; Cancel gives the attempt up, and a
// server that does not answer within the station's limit, or is not there,
// is reported in a box. Either way Start is open again. The server that does
// not answer is a loopback port that listens and never accepts: the kernel
// takes the connection, and nothing answers on it.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Messageboxanswerer.h"
#include "Qstringprint.h"
#include "Stationbench.h"
#include "Waitfor.h"
#include "ui_StationForm.h"

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

namespace {

// A loopback port that listens and never accepts. As it goes it waits until
// every client that connected has let go (the worker the window left gives
// up within its connect time-out), so that no thread outlives the test.
class TBlackHole {
 public:
  TBlackHole() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(FSocket, 8) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    FPort = ntohs(address.sin_port);
  }
  ~TBlackHole() {
    // Accepted only now: each connection ends once its client closes it.
    std::vector<int> clients;
    pollfd waiting{FSocket, POLLIN, 0};
    while (::poll(&waiting, 1, 0) > 0)
      if (const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC); client >= 0) clients.push_back(client);
    for (int client : clients) {
      char bytes[256];
      for (pollfd p{client, POLLIN, 0}; ::poll(&p, 1, quarnel_gui_test::kGenerousMs) > 0;)
        if (::recv(client, bytes, sizeof bytes, 0) <= 0) break;
      ::close(client);
    }
    if (FSocket >= 0) ::close(FSocket);
  }
  int Port() const { return FPort; }

 private:
  int FSocket = -1;
  int FPort = 0;
};

QString UrlAt(int port) { return QStringLiteral("postgresql://line@127.0.0.1:%1/factory").arg(port); }

// A loopback port where nothing listens.
int FreePort() {
  TBlackHole taken;
  return taken.Port();
}

class StationDatabaseTest : public quarnel_gui_test::StationBench {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartDevices(DemoBoards(1))); }

  void Open(double databaseTimeoutSeconds) {
    TStationSettings base;
    base.DatabaseTimeoutSeconds = databaseTimeoutSeconds;
    OpenWindow(TStationChoices(), base);
  }
  QProgressDialog* WaitingBox() const {
    auto* box = window->findChild<QProgressDialog*>(QStringLiteral("WaitingBox"));
    return box && box->isVisible() ? box : nullptr;
  }
};

TEST_F(StationDatabaseTest, TheWindowRepaintsWhileItConnectsAndCancelEndsTheAttempt) {
  // A limit the test does not reach: Cancel ends the attempt long before. The
  // worker it leaves gives up soon after the limit, which the hole waits for.
  Open(8);
  TBlackHole hole;
  ASSERT_GT(hole.Port(), 0);
  Ui::StationForm& ui = window->Form();
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  ui.EditLog->setText(UrlAt(hole.Port()));
  // A timer of the test's own, and the window asked to repaint on each tick.
  int ticks = 0, paints = 0;
  QTimer ticker;
  ticker.setInterval(20);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    ui.LabelStatus->update();
  });
  struct TPaintCounter : QObject {
    int* Count;
    explicit TPaintCounter(int* count) : Count(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*Count;
      return false;
    }
  } counter(&paints);
  ui.LabelStatus->installEventFilter(&counter);
  ticker.start();

  QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return WaitingBox() != nullptr; })) << ui.LabelStatus->text().toStdString();
  EXPECT_EQ(WaitingBox()->labelText(), QStringLiteral("Connecting to the database..."));
  EXPECT_EQ(ui.LabelStatus->text(), QStringLiteral("Connecting to the database..."));
  EXPECT_FALSE(ui.ButtonStart->isEnabled());
  const int ticksBefore = ticks, paintsBefore = paints;
  ASSERT_TRUE(WaitFor([&] { return ticks >= ticksBefore + 10 && paints >= paintsBefore + 3; }))
      << ticks - ticksBefore << " ticks, " << paints - paintsBefore << " paints";
  EXPECT_TRUE(window->Logic().OpeningLog()) << "still waiting for the server";
  EXPECT_TRUE(WaitingBox() != nullptr);

  auto* cancel = WaitingBox()->findChild<QPushButton*>();
  ASSERT_TRUE(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); }));
  EXPECT_FALSE(window->Logic().OpeningLog());
  EXPECT_EQ(WaitingBox(), nullptr);
  EXPECT_FALSE(ui.ButtonStop->isEnabled());
  EXPECT_EQ(ui.LabelStatus->text(), QStringLiteral("Stopped"));
  EXPECT_TRUE(answerer.Shown().empty()) << "Cancel is no failure: " << answerer.Shown().front().Text.toStdString();
  EXPECT_EQ(window->Logic().Station(), nullptr);
  ui.LabelStatus->removeEventFilter(&counter);
}

TEST_F(StationDatabaseTest, AServerThatDoesNotAnswerOrIsNotThereIsReportedInABoxAndStartOpensAgain) {
  Open(1);
  TBlackHole hole;
  ASSERT_GT(hole.Port(), 0);
  const struct {
    const char* What;
    int Port;
    QString Said;
  } cases[] = {
      {"a server that does not answer", hole.Port(), QStringLiteral("the database did not answer within 1 s")},
      {"no server at all", FreePort(), QStringLiteral("Connection refused")},
  };
  Ui::StationForm& ui = window->Form();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
    ui.EditLog->setText(UrlAt(c.Port));
    QTest::mouseClick(ui.ButtonStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !answerer.Shown().empty(); })) << ui.LabelStatus->text().toStdString();
    const ShownBox box = answerer.Shown().front();
    EXPECT_TRUE(box.Text.contains(QStringLiteral("cannot open the log ") + UrlAt(c.Port)) && box.Text.contains(c.Said))
        << box.Text.toStdString();
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
    ASSERT_TRUE(WaitFor([&] { return ui.ButtonStart->isEnabled(); }));
    EXPECT_EQ(WaitingBox(), nullptr);
    EXPECT_EQ(ui.LabelStatus->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(window->Logic().Station(), nullptr);
    EXPECT_EQ(devices->Device(0).Flash()[15], 0xFF) << "no board is written without its log";
  }
}

}  // namespace
