#include "Modbusthreadread.h"

#include <cstring>

#include "Modbusconnectionprivate.h"
#include "Replylength.h"
#include "Replymatch.h"

using namespace std::chrono_literals;

namespace {

// A good frame that answers some other request (another server, another
// function, a register read of another size: the late reply to an earlier
// attempt, or to a host that ended with its request still on the line) is
// no answer to this one. Taken as this attempt's reply it would end the
// transaction on another request's values without trying again, so it
// counts as a bad frame.
void JudgeAttempt(TModbusTransaction& t) {
  CheckFrame(t);
  if (t.Info.Status != tsOk) return;
  if (AnswersAnotherRequest(MatchReply(t.Request, t.RequestLength, t.Reply, t.ReplyLength))) t.Info.Status = tsBadFrame;
}

}  // namespace

TModbusThreadRead::TModbusThreadRead(TModbusConnection& connection) : FConnection(connection) {}

TModbusThreadRead::~TModbusThreadRead() {
  Terminate();
  WaitFor();
}

void TModbusThreadRead::Resume() {
  if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
}

void TModbusThreadRead::Terminate() {
  FTerminated = true;
  // Wake the idle wait and cut a pause short, so that stopping never waits
  // for a MaxReadInterval set very long.
  FConnection.d->WorkEvent.Set();
  FPauseEvent.Set();
}

void TModbusThreadRead::WaitFor() {
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TModbusThreadRead::Execute() {
  auto& d = *FConnection.d;
  while (!Terminated()) {
    if (FConnection.PopPendingTransaction(&FTransaction) != lrOk) {
      d.WorkEvent.WaitFor(10ms);
      d.WorkEvent.Reset();
      continue;
    }
    RunAttempts(FTransaction);
    CompleteTransaction(FTransaction);
    FTransaction = {};
    d.InFlight = false;
  }
}

void TModbusThreadRead::RunAttempts(TModbusTransaction& t) {
  auto& d = *FConnection.d;
  try {
    while (t.Info.Attempts < d.MaxRetries.load()) {
      if (Terminated()) break;
      // A link closed under the transaction ends it with what it has, rather
      // than spending the remaining attempts on a handle that is gone.
      if (!d.IsOpen()) break;
      SendRequest(t);
      // ReceiveReply's result is not needed here. After a failed adapter
      // read (rrAdapterFailed) or a stop (rrStopped) the frame check judges
      // what the buffer holds like any other reply, which makes the attempt's
      // outcome; an adapter that failed once fails the later attempts the
      // same way until they run out, and a stop ends the loop above.
      ReceiveReply(0, t);
      JudgeAttempt(t);
      if (t.Info.Status == tsOk) break;
      const int32_t pause = d.Timeouts.MaxReadInterval();
      if (pause > 0) FPauseEvent.WaitFor(std::chrono::milliseconds(pause));
      ReceiveReply(t.ReplyLength, t);  // the second look: its result is not needed either, as above
      JudgeAttempt(t);
      if (t.Info.Status == tsOk) break;
    }
  } catch (...) {
    // An adapter that refuses its time-outs (unplugged) ends this transaction
    // as unanswered; the worker goes on serving the queue.
    t.Info.Status = tsNoReply;
  }
}

void TModbusThreadRead::SendRequest(TModbusTransaction& t) {
  auto& d = *FConnection.d;
  const int32_t timeout = t.Info.Attempts == 0 ? d.Timeouts.MinReadInterval() : d.Timeouts.MaxReadInterval();
  if (d.FastReplyEnd) {
    // Without the silence of a whole read time-out after every reply, the
    // device must still see the gap that ends a frame before the next one.
    const auto gapEnd = FLastByteAt + std::chrono::microseconds(d.FrameGapUs.load());
    if (std::chrono::steady_clock::now() < gapEnd) std::this_thread::sleep_until(gapEnd);
  }
  std::lock_guard lock(d.AdapterMutex);
  FConnection.SetReadTimeout(static_cast<uint16_t>(timeout & 0xFFFF));
  ++t.Info.Attempts;
  const FT_HANDLE handle = d.Handle;
  // A failed purge or write only leads to a missing reply.
  FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
  uint32_t written = 0;
  FT_Write(handle, t.Request, t.RequestLength, &written);
}

int32_t TModbusThreadRead::ReceiveReply(int start, TModbusTransaction& t) {
  auto& d = *FConnection.d;
  int pos = start;
  uint8_t chunk[kMaxReplyLength];
  const bool fast = d.FastReplyEnd;
  for (;;) {
    uint32_t n = 0;
    FT_STATUS status;
    // The fast end asks for what the reply can still need, so the read
    // returns when that much is in instead of after the whole time-out.
    const size_t ask = fast ? ReplyBytesWanted(t.Request, t.RequestLength, FRxBuffer, pos) : sizeof chunk;
    {
      std::lock_guard lock(d.AdapterMutex);
      status = FT_Read(d.Handle, chunk, static_cast<uint32_t>(ask ? ask : sizeof chunk), &n);
    }
    if (status != FT_OK) {
      t.Info.AdapterStatus = static_cast<uint32_t>(status);
      return rrAdapterFailed;
    }
    // A chunk that would not fit is dropped whole; the reply is then judged
    // on what it holds (normally a bad frame).
    if (n == 0 || pos + static_cast<int>(n) > kMaxReplyLength) break;
    std::memcpy(FRxBuffer + pos, chunk, n);
    pos += static_cast<int>(n);
    if (fast) FLastByteAt = std::chrono::steady_clock::now();
    if (Terminated()) return rrStopped;
    if (fast && IsReplyComplete(t.Request, t.RequestLength, FRxBuffer, static_cast<size_t>(pos))) break;
  }
  t.Reply = FRxBuffer;
  // A full 256-byte buffer keeps its real length (16 bits), see ReplyLength.
  t.ReplyLength = static_cast<uint16_t>(pos);
  return rrDone;
}

void TModbusThreadRead::CompleteTransaction(TModbusTransaction& t) {
  FConnection.EnqueueRxTransaction(&t);
  if (FConnection.d->Window) FConnection.d->Window->PostMessage(WM_COMPLETION, 0, 0);
}
