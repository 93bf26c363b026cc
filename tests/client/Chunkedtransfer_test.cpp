// Whole buffers written to and read from a Modbus file in chunks.
#include <gtest/gtest.h>

#include "Filedevice.h"

using namespace client_test;

namespace {

struct Fixture {
  HeldLink held;
  TModbusClientExt* client = new TModbusClientExt(&held.form);
  FileDevice device{held, *client};
  std::vector<DoneRecord> writes, reads;

  Fixture() {
    client->SetServerAddress(247);
    client->SetLinkedConnection(held.link);
    client->Loaded();
    client->OnFileWriteDone = RecordDone(writes);
    client->OnFileReadDone = RecordDone(reads);
  }
};

Bytes Pattern(int32_t size) {
  Bytes b(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

struct ChunkCase {
  int32_t size;
  uint16_t firstRecord;
  std::vector<std::pair<uint16_t, uint16_t>> chunks;  // record number, registers
  int32_t lastRecord;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.size << " bytes from record " << c.firstRecord; }

class Chunking : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunking, SendsAndReadsBackInChunksOf121Registers) {
  const ChunkCase& c = GetParam();
  Fixture f;
  const Bytes data = Pattern(c.size);
  int token = 0;
  const int32_t sendId = f.client->SendFile(5, c.firstRecord, data.data(), c.size, &token);
  ASSERT_GE(sendId, 0);
  EXPECT_TRUE(f.client->Busy());
  f.device.Run();

  std::vector<std::pair<uint16_t, uint16_t>> sent;
  for (const SeenChunk& s : f.device.store.Seen()) {
    EXPECT_EQ(s.function, 21);
    EXPECT_EQ(s.file, 5);
    EXPECT_EQ(s.data.size(), 2u * s.length);
    sent.emplace_back(s.record, s.length);
  }
  EXPECT_EQ(sent, c.chunks);
  ASSERT_EQ(f.writes.size(), 1u);
  const DoneRecord& w = f.writes.front();
  EXPECT_EQ(w.info.Status, tsOk);
  EXPECT_EQ(w.info.UserData, &token);
  EXPECT_EQ(w.transactionId, sendId);
  EXPECT_EQ(w.size, c.size);
  EXPECT_EQ(w.fileNo, 5);
  EXPECT_EQ(w.regIndex, c.lastRecord);
  EXPECT_EQ(w.buffer, data);
  EXPECT_FALSE(f.client->Busy());

  f.device.store.ClearSeen();
  const int32_t readId = f.client->ReadFile(5, c.firstRecord, nullptr, c.size, &token);
  ASSERT_GE(readId, 0);
  f.device.Run();
  sent.clear();
  for (const SeenChunk& s : f.device.store.Seen()) {
    EXPECT_EQ(s.function, 20);
    sent.emplace_back(s.record, s.length);
  }
  EXPECT_EQ(sent, c.chunks);
  ASSERT_EQ(f.reads.size(), 1u);
  const DoneRecord& r = f.reads.front();
  EXPECT_EQ(r.info.Status, tsOk);
  EXPECT_EQ(r.transactionId, readId);
  EXPECT_EQ(r.regIndex, c.lastRecord);
  EXPECT_EQ(r.buffer, data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Chunking,
                         ::testing::Values(ChunkCase{0, 0, {{0, 0}}, 0}, ChunkCase{1, 0, {{0, 1}}, 0},
                                           ChunkCase{242, 0, {{0, 121}}, 0},
                                           ChunkCase{243, 0, {{0, 121}, {121, 1}}, 121},
                                           ChunkCase{512, 0, {{0, 121}, {121, 121}, {242, 14}}, 242},
                                           ChunkCase{485, 1000, {{1000, 121}, {1121, 121}, {1242, 1}}, 1242}));

TEST(ChunkByteOrder, BytesGoOutPairwiseSwappedAndComeBackInOrder) {
  Fixture f;
  const Bytes data{0x11, 0x22, 0x33, 0x44};
  ASSERT_GE(f.client->SendFile(0, 0, data.data(), 4, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(f.device.store.Seen().size(), 1u);
  EXPECT_EQ(f.device.store.Seen()[0].data, (Bytes{0x22, 0x11, 0x44, 0x33}));
  ASSERT_GE(f.client->ReadFile(0, 0, nullptr, 4, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0].buffer, data);
}

TEST(ChunkByteOrder, AnOddSizeIsPaddedWithZeroAndReadsBackNoFurther) {
  Fixture f;
  const Bytes data{0x11, 0x22, 0x33};
  ASSERT_GE(f.client->SendFile(0, 0, data.data(), 3, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(f.device.store.Seen().size(), 1u);
  EXPECT_EQ(f.device.store.Seen()[0].data, (Bytes{0x22, 0x11, 0x00, 0x33}));
  // The device holds something else in the high half of the last register:
  // it must not land in the buffer.
  f.device.store.SetRegister(0, 1, 0xAB33);
  ASSERT_GE(f.client->ReadFile(0, 0, nullptr, 3, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0].buffer, data);
}

struct FailureCase {
  const char* name;
  bool write;
  Fault fault;
  TTransactionStatus status;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ChunkFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ChunkFailure, OnTheSecondOfThreeChunksEndsTheTransferOnce) {
  const FailureCase& c = GetParam();
  Fixture f;
  f.device.store.SetFault(1, c.fault);
  const Bytes data = Pattern(512);
  const int32_t id =
      c.write ? f.client->SendFile(2, 10, data.data(), 512, nullptr) : f.client->ReadFile(2, 10, nullptr, 512, nullptr);
  ASSERT_GE(id, 0);
  f.device.Run();
  // No third chunk, no repetition of the second.
  EXPECT_EQ(f.device.store.Seen().size(), 2u);
  std::vector<DoneRecord>& done = c.write ? f.writes : f.reads;
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE((c.write ? f.reads : f.writes).empty());
  EXPECT_EQ(done[0].info.Status, c.status);
  EXPECT_EQ(done[0].regIndex, 10 + 121);
  EXPECT_EQ(done[0].transactionId, id);
  EXPECT_EQ(done[0].size, 512);
  EXPECT_FALSE(f.client->Busy());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChunkFailure,
    ::testing::Values(FailureCase{"write refused", true, Fault::Exception, tsException},
                      FailureCase{"write unanswered", true, Fault::Silence, tsNoReply},
                      FailureCase{"write damaged", true, Fault::BadCrc, tsBadFrame},
                      FailureCase{"write acknowledged without a record", true, Fault::EmptyEcho, tsBadFrame},
                      FailureCase{"write echo with another count", true, Fault::OtherCount, tsBadFrame},
                      FailureCase{"read refused", false, Fault::Exception, tsException},
                      FailureCase{"read unanswered", false, Fault::Silence, tsNoReply},
                      FailureCase{"read without a record", false, Fault::EmptyEcho, tsBadFrame},
                      FailureCase{"read short of registers", false, Fault::ShortRead, tsBadFrame}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(LastChunkFailure, AnUndecodableLastChunkIsNotReportedAsSuccess) {
  Fixture f;
  f.device.store.SetFault(0, Fault::EmptyEcho);
  const Bytes data = Pattern(10);
  ASSERT_GE(f.client->SendFile(0, 0, data.data(), 10, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.writes[0].info.Status, tsBadFrame);
}

TEST(TransferExclusion, ASecondTransferWhileOneRunsIsRefusedAndTheFirstGoesOn) {
  Fixture f;
  const Bytes first = Pattern(300), second(20, 0xEE);
  ASSERT_GE(f.client->SendFile(1, 0, first.data(), 300, nullptr), 0);
  EXPECT_EQ(f.client->SendFile(1, 500, second.data(), 20, nullptr), -1);
  EXPECT_EQ(f.client->ReadFile(1, 500, nullptr, 20, nullptr), -1);
  // Other requests of the same client are still allowed.
  EXPECT_GE(f.client->WriteSingleRegister(14, 1, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.writes[0].info.Status, tsOk);
  EXPECT_EQ(f.writes[0].buffer, first);
  EXPECT_EQ(f.writes[0].regIndex, 121);
}

TEST(TransferRefusals, TheFirstChunksRefusalIsReturnedAndNothingFollows) {
  HeldLink held;
  auto* unbound = new TModbusClientExt(&held.form);
  unbound->Loaded();
  auto* closedLink = new TModbusConnection(&held.form);
  auto* onClosed = new TModbusClientExt(&held.form);
  onClosed->SetLinkedConnection(closedLink);
  onClosed->Loaded();
  auto* onFull = new TModbusClientExt(&held.form);
  onFull->SetLinkedConnection(held.link);
  onFull->Loaded();
  held.link->SetQueueDepth(0);

  std::vector<DoneRecord> done;
  const Bytes data = Pattern(600);
  struct Row {
    TModbusClientExt* client;
    int32_t refusal;
  };
  for (const Row& row : {Row{unbound, -1}, Row{onClosed, -2}, Row{onFull, -3}}) {
    row.client->OnFileWriteDone = RecordDone(done);
    row.client->OnFileReadDone = RecordDone(done);
    EXPECT_EQ(row.client->SendFile(0, 0, data.data(), 600, nullptr), row.refusal);
    EXPECT_FALSE(row.client->Busy());
    EXPECT_EQ(row.client->ReadFile(0, 0, nullptr, 600, nullptr), row.refusal);
    EXPECT_FALSE(row.client->Busy());
  }
  EXPECT_TRUE(done.empty());
  TModbusTransaction taken;
  Bytes bytes;
  EXPECT_FALSE(held.TakeRequest(taken, bytes));
}

TEST(TransferRefusals, BadArgumentsAreRefusedWithoutStartingATransfer) {
  Fixture f;
  EXPECT_EQ(f.client->SendFile(0, 0, nullptr, 10, nullptr), -3);
  EXPECT_EQ(f.client->SendFile(0, 0, nullptr, -1, nullptr), -3);
  EXPECT_EQ(f.client->ReadFile(0, 0, nullptr, -1, nullptr), -3);
  EXPECT_FALSE(f.client->Busy());
  EXPECT_EQ(f.device.Run(), 0);
}

TEST(TransferRefusals, ALaterChunkRefusedEndsTheTransferWithoutADoneEvent) {
  Fixture f;
  const Bytes data = Pattern(512);
  ASSERT_GE(f.client->SendFile(0, 0, data.data(), 512, nullptr), 0);
  TModbusTransaction taken;
  Bytes request;
  ASSERT_TRUE(f.held.TakeRequest(taken, request));
  // The link closes between two chunks: the second cannot be queued.
  f.held.link->Close();
  auto done = HeldLink::Complete(taken, request, WithCrc16(Bytes(request.begin(), request.end() - 2)));
  f.client->DoneTransaction(done->t);
  EXPECT_TRUE(f.writes.empty());
  EXPECT_FALSE(f.client->Busy());
}

TEST(TransferLoading, AClientNeverLoadedDoesNotGetPastTheFirstChunk) {
  // Loaded binds the engine to the file-record completions; without it the
  // first chunk goes out and its completion drives nothing.
  HeldLink held;
  auto* client = new TModbusClientExt(&held.form);
  client->SetLinkedConnection(held.link);
  std::vector<DoneRecord> done;
  client->OnFileWriteDone = RecordDone(done);
  FileDevice device{held, *client};
  const Bytes data = Pattern(512);
  ASSERT_GE(client->SendFile(0, 0, data.data(), 512, nullptr), 0);
  EXPECT_EQ(device.Run(), 1);
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(client->Busy());
}

TEST(TransferOwnership, TheDoneHandlerMayStartTheNextTransfer) {
  Fixture f;
  const Bytes first = Pattern(250), second(30, 0x5C);
  std::vector<int32_t> nextIds;
  f.client->OnFileWriteDone = [&](TComponent*, const TTransactionInfo& info, int32_t, uint8_t* buffer, int32_t size,
                                  int32_t fileNo, int32_t regIndex) {
    f.writes.push_back({info, 0, size, fileNo, regIndex, Bytes(buffer, buffer + size)});
    ReleaseFileBuffer(buffer);
    if (f.writes.size() == 1) nextIds.push_back(f.client->SendFile(8, 300, second.data(), 30, nullptr));
  };
  ASSERT_GE(f.client->SendFile(7, 0, first.data(), 250, nullptr), 0);
  f.device.Run();
  ASSERT_EQ(nextIds.size(), 1u);
  EXPECT_GE(nextIds[0], 0);
  ASSERT_EQ(f.writes.size(), 2u);
  EXPECT_EQ(f.writes[0].buffer, first);
  EXPECT_EQ(f.writes[0].fileNo, 7);
  EXPECT_EQ(f.writes[0].regIndex, 121);
  EXPECT_EQ(f.writes[1].buffer, second);
  EXPECT_EQ(f.writes[1].fileNo, 8);
  EXPECT_EQ(f.writes[1].regIndex, 300);
}

TEST(TransferOwnership, WithoutADoneHandlerTheClientReleasesTheBuffer) {
  // A leak here is reported by the leak checker of the sanitizer build.
  Fixture f;
  f.client->OnFileWriteDone = nullptr;
  f.client->OnFileReadDone = nullptr;
  const Bytes data = Pattern(300);
  ASSERT_GE(f.client->SendFile(0, 0, data.data(), 300, nullptr), 0);
  f.device.Run();
  EXPECT_FALSE(f.client->Busy());
  ASSERT_GE(f.client->ReadFile(0, 0, nullptr, 300, nullptr), 0);
  f.device.Run();
  EXPECT_FALSE(f.client->Busy());
}

TEST(TransferOwnership, AClientDestroyedMidTransferReleasesTheBuffer) {
  HeldLink held;
  auto* client = new TModbusClientExt(&held.form);
  client->SetLinkedConnection(held.link);
  client->Loaded();
  const Bytes data = Pattern(600);
  ASSERT_GE(client->SendFile(0, 0, data.data(), 600, nullptr), 0);
  delete client;
}

TEST(TransferCompletions, AFileRecordWriteThatIsNotTheChunkInFlightIsIgnored) {
  Fixture f;
  const Bytes data = Pattern(300);
  ASSERT_GE(f.client->SendFile(0, 0, data.data(), 300, nullptr), 0);
  // A direct file-record write of the same client completes first.
  TModbusFileRecordList list;
  const uint16_t value = 0x1234;
  list.Add(9, 9, &value, 1);
  ASSERT_GE(f.client->WriteFileRecord(list, nullptr), 0);
  TModbusTransaction chunk, direct;
  Bytes chunkBytes, directBytes;
  ASSERT_TRUE(f.held.TakeRequest(chunk, chunkBytes));
  ASSERT_TRUE(f.held.TakeRequest(direct, directBytes));
  auto directDone =
      HeldLink::Complete(direct, directBytes, WithCrc16(Bytes(directBytes.begin(), directBytes.end() - 2)));
  f.client->DoneTransaction(directDone->t);
  EXPECT_TRUE(f.writes.empty());
  auto chunkDone = HeldLink::Complete(chunk, chunkBytes, WithCrc16(Bytes(chunkBytes.begin(), chunkBytes.end() - 2)));
  f.client->DoneTransaction(chunkDone->t);
  f.device.Run();
  ASSERT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.writes[0].info.Status, tsOk);
  EXPECT_EQ(f.writes[0].regIndex, 121);
}

}  // namespace
