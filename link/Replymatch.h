#pragma once
// Whether a frame answers the request that is out: the one rule the worker
// (which tries again on a frame that does not), the reply-length rule (which
// only ends a read early on a frame that does) and the client (which decodes
// only a frame that does) all go by. A good frame that answers some other
// request is the late reply to an earlier attempt, or to a host that ended
// with its request still on the line: taken as this request's answer, it
// would end the transaction on another request's values.

#include <cstddef>
#include <cstdint>

enum class TReplyMatch {
  Answer,          // the same server, the same function, and a byte count as asked for
  Exception,       // the same server refused the same function
  CannotTell,      // too few bytes yet (or no request to judge by)
  OtherServer,     // byte 0 is not the request's server address
  OtherFunction,   // byte 1 is neither the request's function nor its exception
  OtherByteCount,  // a register read whose byte count is not the one asked for
};

// Judges the `received` bytes of `reply` (a whole frame or its first bytes;
// the CRC is not looked at) against `request`.
TReplyMatch MatchReply(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received);

// The frame answers the request, with its values or with an exception.
constexpr bool AnswersRequest(TReplyMatch match) {
  return match == TReplyMatch::Answer || match == TReplyMatch::Exception;
}
// The frame answers some other request, whatever bytes follow.
constexpr bool AnswersAnotherRequest(TReplyMatch match) {
  return !AnswersRequest(match) && match != TReplyMatch::CannotTell;
}
