#include "Qtmessagewindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <memory>
#include <mutex>

#include "Messagewindow.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

constexpr QEvent::Type kCompletionEventType = static_cast<QEvent::Type>(WM_COMPLETION);

// The event is built on the worker and read and freed on the owning thread;
// Qt's queue orders the two, but inside a library the thread sanitizer does
// not see. Tell it about that hand-over explicitly.
inline void HandOver(const void* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(event));
#else
  (void)event;
#endif
}

inline void TakeOver(const void* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(event));
#else
  (void)event;
#endif
}

// Qt's queue of posted events is guarded by Qt's own lock, which the thread
// sanitizer does not see; two links' workers posting at the same moment look
// to it like two unguarded writes to that queue. Every window posts under this
// one lock as well, so the order Qt already keeps between posters is visible.
std::mutex& PostingMutex() {
  static std::mutex m;
  return m;
}

class TCompletionEvent : public QEvent {
 public:
  TCompletionEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam)
      : QEvent(kCompletionEventType), Msg(msg), WParam(wParam), LParam(lParam) {}
  uint32_t Msg;
  uintptr_t WParam;
  intptr_t LParam;
};

// Lives in the thread that created the hidden window; Qt delivers the posted
// events to it there.
class TMessageReceiver : public QObject {
 public:
  TMessageReceiver(TWndMethod method, std::function<void(std::exception_ptr)> onError)
      : FMethod(std::move(method)), FOnError(std::move(onError)) {}

  bool event(QEvent* e) override {
    TakeOver(e);
    if (e->type() != kCompletionEventType) return QObject::event(e);
    auto* completion = static_cast<TCompletionEvent*>(e);
    TMessage message;
    message.Msg = completion->Msg;
    message.WParam = completion->WParam;
    message.LParam = completion->LParam;
    // An exception must not unwind through Qt's event loop.
    try {
      if (FMethod) FMethod(message);
    } catch (...) {
      if (FOnError) {
        try {
          FOnError(std::current_exception());
        } catch (...) {
        }
      }
    }
    return true;
  }

 private:
  TWndMethod FMethod;
  std::function<void(std::exception_ptr)> FOnError;
};

class TQtHiddenWindow : public THiddenWindow {
 public:
  TQtHiddenWindow(TWndMethod method, std::function<void(std::exception_ptr)> onError)
      : FReceiver(new TMessageReceiver(std::move(method), std::move(onError))) {}

  ~TQtHiddenWindow() override {
    TMessageReceiver* receiver;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      receiver = FReceiver;
      FReceiver = nullptr;
    }
    // Deleting the receiver removes the events still posted to it.
    delete receiver;
  }

  bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FReceiver) return false;
    auto* event = new TCompletionEvent(msg, wParam, lParam);
    HandOver(event);
    std::lock_guard<std::mutex> posting(PostingMutex());
    QCoreApplication::postEvent(FReceiver, event);
    return true;
  }

 private:
  std::mutex FMutex;
  TMessageReceiver* FReceiver;
};

}  // namespace

void InstallQtMessageWindows(std::function<void(std::exception_ptr)> onError) {
  SetAllocateHWnd([onError](TWndMethod method) -> std::unique_ptr<THiddenWindow> {
    return std::make_unique<TQtHiddenWindow>(std::move(method), onError);
  });
}

void UninstallQtMessageWindows() { SetAllocateHWnd(nullptr); }
