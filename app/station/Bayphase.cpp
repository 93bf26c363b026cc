#include "Bayphase.h"

const char* BayPhaseName(TBayPhase phase) {
  switch (phase) {
    case TBayPhase::Idle: return "Idle";
    case TBayPhase::Probing: return "Probing";
    case TBayPhase::Waiting: return "Waiting";
    case TBayPhase::Running: return "Running";
    case TBayPhase::Closing: return "Closing";
    case TBayPhase::Done: return "Done";
  }
  return "?";
}
