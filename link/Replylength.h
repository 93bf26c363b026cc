#pragma once
// The length a Modbus RTU reply must have, told from the request that asked
// for it and the reply's own first bytes, so that a reader can stop as soon as
// the whole reply is in instead of waiting for a read time-out of silence.

#include <cstddef>
#include <cstdint>

// The total length (CRC included) of the reply that `reply` begins, given the
// `request` it answers; 0 while the bytes received so far cannot tell yet, or
// when the reply does not look like an answer to this request (other address,
// other function, unexpected byte count, longer than an RTU frame), in which
// case only the silence after it can end it.
size_t ExpectedReplyLength(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received);

// True when the `received` bytes are exactly the reply the request implies and
// their CRC is good. False means "not known yet": the caller keeps reading
// under its ordinary end-of-reply rule (more bytes, or trailing garbage, or a
// damaged frame are all judged that way).
bool IsReplyComplete(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received);

// How many bytes to ask the adapter for next so that a read returns as soon as
// the reply can be whole (or as soon as it can tell more, for replies whose
// length is told by their own content); every byte room is left for (up to
// 256 in all) when nothing can be told. Never 0 unless 256 bytes are in.
size_t ReplyBytesWanted(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received);
