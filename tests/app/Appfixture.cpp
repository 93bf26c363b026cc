#include "Appfixture.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>

std::string IntelHex(const THexContent& content) {
  std::string text;
  auto record = [&](uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
    char buf[16];
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    text += buf;
    for (uint8_t b : data) {
      std::snprintf(buf, sizeof buf, "%02X", b);
      text += buf;
      sum = static_cast<uint8_t>(sum + b);
    }
    std::snprintf(buf, sizeof buf, "%02X\n", static_cast<uint8_t>(0x100 - sum) & 0xFF);
    text += buf;
  };
  uint32_t upper = 0xFFFFFFFF;
  for (const auto& [start, bytes] : content) {
    size_t i = 0;
    while (i < bytes.size()) {
      const uint32_t address = start + static_cast<uint32_t>(i);
      if ((address >> 16) != upper) {
        upper = address >> 16;
        record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
      }
      // At most 16 bytes, and never across a 64 KiB segment.
      const size_t n = std::min<size_t>({16, bytes.size() - i, 0x10000 - (address & 0xFFFF)});
      record(0, static_cast<uint16_t>(address & 0xFFFF),
             std::vector<uint8_t>(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + n)));
      i += n;
    }
  }
  text += ":00000001FF\n";
  return text;
}

TDeviceConfig SmallDevice() {
  TDeviceConfig c = DefaultDeviceConfig();
  c.Flash = TSimSection{0x00000000, 0, 1, 0, 256, 16};
  c.Eeprom = TSimSection{kEepromBase, 0, 1, 0, 32, 8};
  c.LineTiming = false;
  return c;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

void AppFixture::SetUp() { ASSERT_TRUE(Dir.isValid()); }

void AppFixture::TearDown() {
  // Every test's run keeps to the phase table, in release builds too (where
  // a move outside it is only logged).
  for (const TRunPhaseMove& m : PhaseMoves)
    EXPECT_TRUE(IsRunPhaseMove(m.From, m.To))
        << "the run moved from " << RunPhaseName(m.From) << " to " << RunPhaseName(m.To);
  Forms.reset();
  if (Device) Device->Stop();
  Device.reset();
  Ports.reset();
}

void AppFixture::StartDevice(const TDeviceConfig& config, const TDeviceFaults& faults,
                             const std::vector<std::string>& extraPortsBefore) {
  Device = std::make_unique<TDeviceSimulator>(config, faults);
  Device->SetTrace([this](const TTraceEvent& e) {
    if (e.Direction != '<') return;
    std::lock_guard<std::mutex> lock(FTraceMutex);
    FRequests.push_back(e.Bytes);
  });
  std::string error;
  ASSERT_TRUE(Device->Start(&error)) << error;
  std::vector<std::string> ports = extraPortsBefore;
  ports.push_back(Device->SlavePath());
  Ports = std::make_unique<quarnel_test::ScopedPorts>(ports);
}

QString AppFixture::TempPath(const QString& name) const { return QDir(Dir.path()).filePath(name); }

QString AppFixture::WriteTextFile(const QString& name, const std::string& text) {
  const QString path = TempPath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

QString AppFixture::WriteHexFile(const QString& name, const THexContent& content) {
  return WriteTextFile(name, IntelHex(content));
}

void AppFixture::WriteSetup(const QString& firmwareFile, std::map<std::string, std::string> supported) {
  if (supported.empty()) {
    const TDeviceConfig c = SmallDevice();
    supported["VendorId"] = std::to_string(c.Identification[0]);
    supported["Model"] = std::to_string(c.Identification[3]);
  }
  std::string text = "[Device]\nDevice name=Test board\n\n[Firmware]\nFile name=" + firmwareFile.toStdString() +
                     "\n\n[Supported device]\n";
  for (const auto& [key, value] : supported) text += key + "=" + value + "\n";
  WriteTextFile("setup.ini", text);
}

void AppFixture::CreateForms() {
  Forms = std::make_unique<TApplicationForms>();
  Main().SetProfilePath(TempPath("setup.ini"));
  Main().SetView(&MainView);
  Search().SetView(&SearchView);
  About().SetView(&AboutView);
  MainView.OnClose = [this] { Main().FormClose(); };
  SearchView.OnActivate = [this] {
    ++SearchActivations;
    Search().FormActivate();
  };
  SearchView.OnClose = [this] { Search().FormClose(); };
  AboutView.OnActivate = [this] { About().FormActivate(); };
  SearchView.OnCaption = [this](const QString& control, const QString& text) {
    if (PressOkWhenFound && control == "Button1" && text == "OK")
      QTimer::singleShot(0, Forms->PortSearchForm.get(), [this] { Search().Button1Click(); });
    if (CancelWhenNotFound && control == "Button1" && text == "Retry")
      QTimer::singleShot(0, Forms->PortSearchForm.get(), [this] { Search().Button2Click(); });
  };
  MainView.Answer = [this](const TRecordedMessage& m) {
    if (m.Text == "Do you want to start update device?") return StartUpdateAnswer;
    if (m.Text == "Write successful. Would you like to run application ?") return RunApplicationAnswer;
    if (m.Text == "Process in progress. Do you really want to close connection?") return CloseConnectionAnswer;
    if (m.Id == TMessageId::UnwrittenDataQuestion) return UnwrittenDataAnswer;
    return m.Buttons == mbOK ? TModalResult::mrOk : TModalResult::mrNo;
  };
  QObject::connect(Forms->MainForm.get(), &TMainForm::RunEnded,
                   [this](const TRunEnd& e) { Outcomes.push_back(e.Outcome); });
  QObject::connect(Forms->MainForm.get(), &TMainForm::RunPhaseMoved, [this](TRunPhase from, TRunPhase to) {
    PhaseMoves.push_back({from, to});
  });
  Main().FormCreate();
}

void AppFixture::Activate() { Main().ApplicationEvents1Activate(); }

void AppFixture::ConnectAndWaitAccepted() {
  Activate();
  ASSERT_EQ(Main().GetState(), csConnecting);
  ASSERT_TRUE(WaitUntil([this] { return Main().GetState() == csConnected; }));
}

bool AppFixture::WaitRunEnded(int timeoutMs) {
  const size_t before = Outcomes.size();
  return WaitUntil([&] { return Outcomes.size() > before; }, timeoutMs);
}

std::vector<std::string> AppFixture::RequestTokens() {
  std::vector<std::vector<uint8_t>> frames;
  {
    std::lock_guard<std::mutex> lock(FTraceMutex);
    frames = FRequests;
  }
  std::vector<std::string> tokens;
  for (const auto& f : frames) {
    if (f.size() < 4) continue;
    auto word = [&](size_t i) { return i + 1 < f.size() ? (f[i] << 8) | f[i + 1] : -1; };
    switch (f[1]) {
      case 3: tokens.push_back("R" + std::to_string(word(2)) + "x" + std::to_string(word(4))); break;
      case 16:
        if (word(2) == 4168 && f.size() >= 21)
          tokens.push_back("C" + std::to_string(word(7)) + "s" + std::to_string(word(9)) + "p" +
                           std::to_string(word(11)));
        else
          tokens.push_back("W" + std::to_string(word(2)) + "x" + std::to_string(word(4)));
        break;
      case 21: tokens.push_back("F"); break;
      case 43: tokens.push_back("I"); break;
      default: tokens.push_back("?" + std::to_string(f[1])); break;
    }
  }
  return tokens;
}

void AppFixture::ClearRequests() {
  std::lock_guard<std::mutex> lock(FTraceMutex);
  FRequests.clear();
}
