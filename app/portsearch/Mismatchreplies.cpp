#include "Mismatchreplies.h"

#include <iterator>

namespace {

constexpr TMismatchReply kReplies[] = {
    {mgUnknownDevice, TMessageId::UnknownDevice, csUnknownDevice, cdUnknownDevice, TMessageId::UnknownDevice},
    {mgUnsupported, TMessageId::UnsupportedDevice, csUnknownDevice, cdUnsupportedDevice, TMessageId::UnsupportedDevice},
    {mgBootRevision, TMessageId::BootloaderUnsupported, csDisconnected, cdBootloaderRejected,
     TMessageId::BootloaderUnsupported},
    {mgDate, TMessageId::UnknownError, csDisconnected, cdBootloaderRejected, TMessageId::OutOfDate},
};

}  // namespace

const TMismatchReply& MismatchReply(uint16_t mask) {
  const TMismatchGroup_t group = FirstMismatchGroup(mask);
  for (const TMismatchReply& row : kReplies)
    if (row.Group == group) return row;
  // No bit set: nothing differs, and the callers ask only about a mismatch.
  // The last row is what the windows have always fallen back to.
  return kReplies[std::size(kReplies) - 1];
}

QString MismatchText(uint16_t mask) { return mask == 0 ? QString() : MessageText(MismatchReply(mask).PortSearch); }
