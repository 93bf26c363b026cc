// The simulator as the tool sees it: the project's own link and clients on
// the simulator's terminal, with line timing on (as on a real line) and off.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Devicesimulator.h"
#include "Modbusclientext.h"
#include "Modbusconnection.h"
#include "Pumploop.h"
#include "Scopedports.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Completed {
  TTransactionInfo info{};
  std::vector<uint16_t> values;
};

class SimThroughClient : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { StartDevice(DefaultDeviceConfig()); }

  void StartDevice(TDeviceConfig config, const TDeviceFaults& faults = {}) {
    config.LineTiming = GetParam();
    sim = std::make_unique<TDeviceSimulator>(config, faults);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ports = std::make_unique<quarnel_test::ScopedPorts>(std::vector<std::string>{sim->SlavePath()});
    form = std::make_unique<TComponent>(nullptr);
    link = new TModbusConnection(form.get());
    link->SetDeviceId(0);
    link->SetMaxRetries(10);  // as the main window's link
    link->Loaded();
    link->Open();
    client = new TModbusClientExt(form.get());
    client->SetLinkedConnection(link);
    client->SetServerAddress(247);
    client->Loaded();
    client->OnHoldingRegistersRead = [this](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t count,
                                            const TRegValues& values) {
      Completed c{info, {}};
      if (info.Status == tsOk) c.values.assign(values.begin(), values.begin() + count);
      last = c;
    };
    client->OnMultipleRegistersWrite = [this](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t,
                                              const TRegValues&) {
      last = Completed{info, {}};
    };
    client->OnFileWriteDone = [this](TComponent*, const TTransactionInfo& info, int32_t, uint8_t* buffer, int32_t,
                                     int32_t, int32_t) {
      ReleaseFileBuffer(buffer);
      last = Completed{info, {}};
    };
  }

  void TearDown() override {
    form.reset();  // the clients and the link before the device
    ports.reset();
    if (sim) sim->Stop();
  }

  // Waits for the completion of the request just issued (`id` its result).
  Completed Await(int32_t id) {
    EXPECT_GE(id, 0);
    if (id < 0) return {};
    EXPECT_TRUE(quarnel_test::PumpUntil([&] { return last.has_value(); }));
    Completed c = last.value_or(Completed{});
    last.reset();
    return c;
  }

  Completed Read(uint16_t start, uint16_t count) { return Await(client->ReadHoldingRegisters(start, count, nullptr)); }
  Completed Write(uint16_t start, const std::vector<uint16_t>& values) {
    return Await(client->WriteMultipleRegisters(start, values.data(), static_cast<uint16_t>(values.size()), nullptr));
  }
  Completed SendPage(const Bytes& page) {
    return Await(client->SendFile(0, 0, page.data(), static_cast<int32_t>(page.size()), nullptr));
  }

  static Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
  }

  std::unique_ptr<TDeviceSimulator> sim;
  std::unique_ptr<quarnel_test::ScopedPorts> ports;
  std::unique_ptr<TComponent> form;
  TModbusConnection* link = nullptr;
  TModbusClientExt* client = nullptr;
  std::optional<Completed> last;
};

TEST_P(SimThroughClient, ReportsItsIdentificationAndSections) {
  const TDeviceConfig config = DefaultDeviceConfig();
  struct Row {
    uint16_t start, count;
    std::vector<uint16_t> values;
  };
  const std::vector<Row> rows = {
      {4112, 16, std::vector<uint16_t>(config.Identification.begin(), config.Identification.end())},
      {4128, 4, {0, 1, 0, 0}},
      {4161, 1, {10}},
      {4368, 13, {0, 0, 0, 0, 0, 0, 0, 1, 0, 256, 0, 256, 0}},
      {4384, 13, {0, 0x0000, 0x0081, 0, 0, 0, 0, 1, 0, 32, 0, 32, 0}},
  };
  for (const Row& row : rows) {
    const Completed c = Read(row.start, row.count);
    EXPECT_EQ(c.info.Status, tsOk) << row.start;
    EXPECT_EQ(c.values, row.values) << row.start;
  }

  std::vector<std::pair<int, std::string>> objects;
  bool done = false;
  client->OnReadDeviceIdentification = [&](TComponent*, const TTransactionInfo& info, const TDeviceIdObjectList& list,
                                           TObjectResponseInfo&) {
    EXPECT_EQ(info.Status, tsOk);
    for (const TDeviceIdObject* o : list) objects.emplace_back(o->ObjectId, std::string(o->Value, o->Length));
    done = true;
  };
  ASSERT_GE(client->ReadDeviceIdentification(2, 0, nullptr), 0);
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return done; }));
  ASSERT_EQ(objects.size(), 7u);
  for (int id = 0; id < 7; ++id) EXPECT_EQ(objects[id], std::make_pair(id, config.Objects[id]));

  TLineSettings line;
  ASSERT_TRUE(sim->CurrentLineSettings(&line));
  EXPECT_EQ(line.Describe(), "57600 8N2");
  const auto seen = sim->Counters().LineSettingsSeen;
  EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end());
}

TEST_P(SimThroughClient, ProgrammedPagesLandAtTheirIndex) {
  // A flash page (two chunks) and an EEPROM page (one chunk).
  const Bytes flashPage = Pattern(256, 1);
  ASSERT_EQ(SendPage(flashPage).info.Status, tsOk);
  ASSERT_EQ(Write(4168, {2, 0, 7, 0, 0, 0, 2}).info.Status, tsOk);
  const Bytes eepromPage = Pattern(32, 2);
  ASSERT_EQ(SendPage(eepromPage).info.Status, tsOk);
  ASSERT_EQ(Write(4168, {2, 1, 3, 0, 0, 0, 2}).info.Status, tsOk);

  const Bytes flash = sim->Flash();
  EXPECT_EQ(Bytes(flash.begin() + 7 * 256, flash.begin() + 8 * 256), flashPage);
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 7 * 256), Bytes(7 * 256, 0xFF));
  EXPECT_EQ(Bytes(flash.begin() + 8 * 256, flash.end()), Bytes(flash.size() - 8 * 256, 0xFF));
  const Bytes eeprom = sim->Eeprom();
  EXPECT_EQ(Bytes(eeprom.begin() + 3 * 32, eeprom.begin() + 4 * 32), eepromPage);

  // The verify of the same contents passes and leaves the result clear.
  ASSERT_EQ(SendPage(flashPage).info.Status, tsOk);
  ASSERT_EQ(Write(4168, {4, 0, 7, 0, 0, 0, 4}).info.Status, tsOk);
  EXPECT_EQ(Read(4165, 2).values, (std::vector<uint16_t>{0, 0}));
}

TEST_P(SimThroughClient, VerifyOfADifferentPageSetsTheResult) {
  ASSERT_EQ(SendPage(Pattern(256, 1)).info.Status, tsOk);
  ASSERT_EQ(Write(4168, {2, 0, 9, 0, 0, 0, 2}).info.Status, tsOk);
  Bytes changed = Pattern(256, 1);
  changed[200] ^= 0x01;
  ASSERT_EQ(SendPage(changed).info.Status, tsOk);
  ASSERT_EQ(Write(4168, {4, 0, 9, 0, 0, 0, 4}).info.Status, tsOk);
  EXPECT_EQ(Read(4165, 2).values, (std::vector<uint16_t>{1, 9}));
  ASSERT_EQ(Write(4165, {0, 0}).info.Status, tsOk);  // the tool's clear
  EXPECT_EQ(Read(4165, 2).values, (std::vector<uint16_t>{0, 0}));
}

TEST_P(SimThroughClient, RefusesWhatADeviceRefuses) {
  struct Row {
    const char* name;
    std::function<int32_t()> request;
    uint8_t status;
    uint8_t exception;
  };
  const uint16_t badTrailer[] = {2, 0, 0, 0, 0, 0, 4};
  const std::vector<Row> rows = {
      {"unmapped register", [&] { return client->ReadHoldingRegisters(4132, 1, nullptr); }, tsException, 2},
      {"read-only register", [&] { return client->WriteMultipleRegisters(4112, badTrailer, 1, nullptr); }, tsException,
       2},
      {"page command without its trailer", [&] { return client->WriteMultipleRegisters(4168, badTrailer, 7, nullptr); },
       tsException, 3},
  };
  for (const Row& row : rows) {
    const Completed c = Await(row.request());
    EXPECT_EQ(c.info.Status, row.status) << row.name;
    EXPECT_EQ(c.info.ExceptionCode, row.exception) << row.name;
  }
  EXPECT_EQ(sim->Counters().PagesProgrammed, 0u);

  link->SetMaxRetries(2);  // silence costs every attempt
  client->SetServerAddress(1);
  EXPECT_EQ(Read(4161, 1).info.Status, tsNoReply);
  EXPECT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.OtherAddress >= 2; }, std::chrono::seconds(15)));
}

TEST_P(SimThroughClient, LinkRidesOutLostAndDamagedFrames) {
  struct Row {
    const char* name;
    void (*set)(TDeviceFaults&);
  };
  const Row rows[] = {
      {"every second request lost", [](TDeviceFaults& f) { f.DropEveryNthRequest = 2; }},
      {"every second reply damaged", [](TDeviceFaults& f) { f.CorruptEveryNthReply = 2; }},
  };
  for (const Row& row : rows) {
    sim->SetFaults({});
    sim->UpdateFaults(row.set);
    for (int i = 0; i < 3; ++i) {
      const Completed c = Read(4161, 1);
      EXPECT_EQ(c.info.Status, tsOk) << row.name;
      EXPECT_EQ(c.values, std::vector<uint16_t>{10}) << row.name;
    }
  }
  EXPECT_GE(sim->Counters().DroppedRequests, 1u);
}

TEST_P(SimThroughClient, GarbageBeforeTheReplyIsABadFrame) {
  sim->UpdateFaults([](TDeviceFaults& f) { f.GarbageBytesBeforeReply = 2; });
  link->SetMaxRetries(2);
  EXPECT_EQ(Read(4161, 1).info.Status, tsBadFrame);
}

TEST_P(SimThroughClient, StartingTheApplicationIsRecorded) {
  ASSERT_EQ(Write(14, {1}).info.Status, tsOk);
  EXPECT_TRUE(sim->Counters().ApplicationStarted);
  EXPECT_EQ(Read(4128, 4).values, (std::vector<uint16_t>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Line, SimThroughClient, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "timed" : "instant"; });

}  // namespace
