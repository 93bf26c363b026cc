#include "Stationsettings.h"

#include "Exitstatus.h"

void UseExitStatusTable(TStationSettings* settings) {
  settings->OutcomeStatus = [](TRunOutcome o) { return ToInt(StatusOfOutcome(o)); };
  settings->MessageStatus = [](TMessageId id) -> std::optional<int> {
    if (auto s = StatusOfMessage(id)) return ToInt(*s);
    return std::nullopt;
  };
}
