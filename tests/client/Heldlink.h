#pragma once
// A link that is open on a pseudo-terminal but was never loaded, so it has no
// worker: what a client queues stays in the queue, and the test takes it out
// unsent, looks at its bytes and hands a completion of its own making back.

#include <functional>
#include <memory>
#include <vector>

#include "Eventlog.h"
#include "Modbusconnection.h"
#include "Modbustransaction.h"
#include "Ptypair.h"
#include "Scopedports.h"

namespace client_test {

// A completion with the buffers it points at.
struct Completion {
  Bytes request, reply;
  TModbusTransaction t{};
};

class HeldLink {
 public:
  HeldLink() {
    link = new TModbusConnection(&form);
    link->SetDeviceId(0);
    link->Open();
  }

  // Takes the oldest queued request out unsent; false when none is queued.
  bool TakeRequest(TModbusTransaction& taken, Bytes& bytes) {
    if (link->RemoteTransaction() != 0) return false;
    taken = link->RemoteSlot();
    bytes.assign(taken.Request, taken.Request + taken.RequestLength);
    return true;
  }

  // Builds the completion the link would hand back for `taken` with `reply`
  // as received (empty for silence); the link's own frame check sets Status.
  static std::unique_ptr<Completion> Complete(const TModbusTransaction& taken, const Bytes& request,
                                              const Bytes& reply) {
    auto c = std::make_unique<Completion>();
    c->request = request;
    c->reply = reply;
    c->t = taken;
    c->t.Request = c->request.data();
    c->t.Reply = c->reply.empty() ? nullptr : c->reply.data();
    c->t.ReplyLength = static_cast<uint16_t>(c->reply.size());
    c->t.Info.Attempts = 1;
    CheckFrame(c->t);
    return c;
  }

  quarnel_test::PtyPair pty;
  quarnel_test::ScopedPorts ports{{pty.SlavePath()}};
  TComponent form{nullptr};  // owns the link and the clients made on it
  TModbusConnection* link = nullptr;
};

}  // namespace client_test
