#include "Realwindows.h"

#include <QFile>
#include <vector>

#include "Qtmessagewindow.h"
#include "Waitfor.h"

namespace quarnel_gui_test {

uint8_t FlashByte(int address) { return static_cast<uint8_t>(address * 7 + 1); }
uint8_t EepromByte(int address) { return static_cast<uint8_t>(0xA0 + address); }

namespace {

QString HexRecord(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  bytes.push_back(static_cast<uint8_t>(-sum));
  QString line = QStringLiteral(":");
  for (uint8_t b : bytes) line += QString::asprintf("%02X", b);
  return line + QLatin1Char('\n');
}

}  // namespace

QString ImageHex() {
  QString hex;
  for (int a = 0; a < kFlashBytes; a += 16) {
    std::vector<uint8_t> data;
    for (int i = a; i < std::min(a + 16, kFlashBytes); ++i) data.push_back(FlashByte(i));
    hex += HexRecord(static_cast<uint16_t>(a), 0, data);
  }
  hex += HexRecord(0, 4, {static_cast<uint8_t>(kEepromBase >> 24), static_cast<uint8_t>(kEepromBase >> 16)});
  for (int a = 0; a < kEepromBytes; a += 16) {
    std::vector<uint8_t> data;
    for (int i = a; i < std::min(a + 16, kEepromBytes); ++i) data.push_back(EepromByte(i));
    hex += HexRecord(static_cast<uint16_t>(a), 0, data);
  }
  return hex + QStringLiteral(":00000001FF\n");
}

bool WriteFile(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

EveryTick::EveryTick(std::function<bool()> step) : FStep(std::move(step)) {
  connect(&FTimer, &QTimer::timeout, this, [this] {
    if (FStep()) FTimer.stop();
  });
  FTimer.start(10);
}

void Scenario::Then(const QString& what, Condition until, Action act) {
  FSteps.push_back({what, std::move(until), std::move(act)});
}

void Scenario::Pause(const QString& what, int ms) { FSteps.push_back({what, {}, {}, ms}); }

void Scenario::Start(std::function<void()> finally) {
  FFinally = std::move(finally);
  FStepClock.start();
  connect(&FTimer, &QTimer::timeout, this, &Scenario::Tick);
  FTimer.start(10);
}

void Scenario::Tick() {
  if (FFinished) {
    if (FFinally) FFinally();
    return;
  }
  if (FNext >= FSteps.size()) return Finish(QString());
  const Step& step = FSteps[FNext];
  if (step.PauseMs >= 0) {
    if (FStepClock.elapsed() < step.PauseMs) return;
  } else if (!step.Until()) {
    if (FStepClock.elapsed() > kGenerousMs) Finish(QStringLiteral("never came: ") + step.What);
    return;
  }
  // The action may open a modal window, whose loop calls this again.
  ++FNext;
  FStepClock.start();
  if (step.Act && !step.Act()) Finish(QStringLiteral("failed: ") + step.What);
}

void Scenario::Finish(const QString& failure) {
  if (FFinished) return;
  FFinished = true;
  FFailure = failure;
  if (FFinally) FFinally();
}

void RealWindowsTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  InstallQtMessageWindows();
  device = StartBuiltInSimulator(/*lineTiming=*/false);
  ASSERT_NE(device, nullptr) << "no pseudo-terminal for the simulated device";
}

void RealWindowsTest::MakeWindows(uint16_t vendorId) {
  const QString image = dir.filePath(QStringLiteral("board.hex"));
  ASSERT_TRUE(WriteFile(image, ImageHex()));
  ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("setup.ini")),
                        QStringLiteral("[Device]\nDevice name=Demo board\n[Firmware]\nFile name=%1\n"
                                       "[Supported device]\nVendorId=%2\n")
                            .arg(image)
                            .arg(vendorId)));
  windows = std::make_unique<QtWindows>(dir.filePath(QStringLiteral("setup.ini")));
}

void RealWindowsTest::UseFailingDevice(const TDeviceFaults& faults) {
  device.reset();
  TDeviceConfig config = DefaultDeviceConfig();
  config.LineTiming = false;
  failingDevice = std::make_unique<TDeviceSimulator>(config, faults);
  std::string error;
  ASSERT_TRUE(failingDevice->Start(&error)) << error;
  failingPorts = std::make_unique<quarnel_test::ScopedPorts>(std::vector<std::string>{failingDevice->SlavePath()});
}

void RealWindowsTest::TearDown() {
  windows.reset();
  device.reset();
  if (failingDevice) failingDevice->Stop();
  failingDevice.reset();
  failingPorts.reset();
  UninstallQtMessageWindows();
}

QString RealWindowsTest::Caption(const char* label) {
  return windows->Main().findChild<QLabel*>(QString::fromLatin1(label))->text();
}

QString RealWindowsTest::Status(int panel) {
  return windows->Main().findChild<QLabel*>(QtFormView::StatusPanelName(panel))->text();
}

void RealWindowsTest::ExpectNoUnknownControls() {
  for (QtFormView* view : {&windows->MainView(), &windows->PortSearchView(), &windows->AboutView()})
    EXPECT_TRUE(view->UnknownControls().isEmpty())
        << "the logic names controls the window lacks: "
        << QStringList(view->UnknownControls().values()).join(", ").toStdString();
}

}  // namespace quarnel_gui_test
