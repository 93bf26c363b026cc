#pragma once
// The language of the station's control port: one JSON object a line, both
// ways. A tester sends requests ({"cmd": "status"}); the station answers each
// with one reply ({"reply": "status", "ok": true, ...}, or "ok": false with
// an error code and a message) and pushes events ({"event": "board_ended",
// ...}) as they happen. Here lines become requests and replies and events
// become lines; nothing of sockets.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Raised when the protocol changes in a way a client must know.
constexpr int kControlProtocolVersion = 1;

enum class TControlCommand { Auth, Status, Start, Stop, Wait };

struct TControlRequest {
  TControlCommand Command = TControlCommand::Status;
  QString Name;   // as the line named it: "status", "start", ...
  QString Port;   // start, stop, wait: the bay of this port only; empty: every bay
  QString Token;  // auth
  QJsonValue Id;  // given back in the reply, so that a client can pair them; undefined when not given
};

// Why a line is no request: a code for programs, words for people.
struct TControlError {
  QString Code;  // "malformed", "unknown_command", "unknown_field", "line_too_long", "token_required", ...
  QString Message;
  QString Name;  // the command the line named, when it named one
  QJsonValue Id;
};

struct TControlParse {
  std::optional<TControlRequest> Request;
  TControlError Error;  // when there is no request
};

// One line as the client sent it, without its newline.
TControlParse ParseControlLine(const QByteArray& line);

// The object as one line: compact JSON and a newline.
QByteArray ControlLine(const QJsonObject& object);

// A reply to `request` that succeeded, with the command's own fields.
QJsonObject ControlReply(const TControlRequest& request, const QJsonObject& fields = {});
// A refusal: {"reply": name or null, "ok": false, "error": code, "message": ...}.
QJsonObject ControlErrorReply(const TControlError& error);

// The machine's words for a bay's state in a status reply.
enum class TControlBayState {
  Stopped,    // waits for start
  Searching,  // started: looks for a board in its fixture
  Writing,    // a board in hand (connecting, handshake, steps)
  Stopping,   // a board in hand that it finishes before it stops
  Done,       // takes no more boards (the numbers ran out, or the station ends)
};
const char* ControlBayStateKey(TControlBayState state);

// One bay as a status reply shows it.
struct TControlBayStatus {
  QString Port;
  TControlBayState State = TControlBayState::Stopped;
  QString Text;                          // what its line on the terminal says: "Flash write", "OK", ...
  int SerialNo = -1;                     // the current board's SerialNo word, once read
  std::optional<uint64_t> SerialNumber;  // the number the board was given (--serial)
  const char* Step = nullptr;            // the step under way ("flash_write" ...), or none
  int Page = 0;
  int Pages = 0;
  std::array<QString, 4> Results;  // per step, in the order of the step keys given with them
  int Boards = 0;                  // boards started on this bay
  QString LastVerdict;             // "passed", "failed", "already_written", or empty before the first
};

struct TControlCounts {
  int Boards = 0;  // boards started, those left as already written apart
  int Passed = 0;
  int Failed = 0;
  int AlreadyWritten = 0;
};

// The fields of a status reply. stepKeys name the four results.
QJsonObject ControlStatusFields(bool running, bool loop, const std::vector<TControlBayStatus>& bays,
                                const TControlCounts& counts, const std::array<const char*, 4>& stepKeys);

// The events.
QJsonObject ControlHelloEvent(bool tokenRequired);
QJsonObject ControlBoardStartedEvent(const QString& port, int board);
QJsonObject ControlStepDoneEvent(const QString& port, const char* step, const QString& result);
QJsonObject ControlBoardEndedEvent(const QString& port, const QJsonObject& record);
