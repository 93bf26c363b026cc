#pragma once
// The station window's choices kept between starts (the firmware file, the
// log and its kind, board after board, the settle time, erase first and
// verify every page, signed releases only, the serial-number settings), under the user's
// configuration folder (QSettings: quarnel/quarnel.conf under
// $XDG_CONFIG_HOME or ~/.config). "Any device" is not kept: a station that
// skips the profile check must be chosen each time. Nor is a password in a
// PostgreSQL log's URL: the URL is kept without it.

#include "Stationform.h"

// `given` with every kept choice in place of its value.
TStationChoices RecallStationChoices(const TStationChoices& given);
void RememberStationChoices(const TStationChoices& choices);
