#pragma once
// The commands of quarnel-cli. Each returns its exit status and needs a
// QCoreApplication with Qt's message windows installed.

#include "Clioutput.h"
#include "Options.h"
#include "Stationoptions.h"

int RunFlashCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
// The hidden Verify: the two verify steps of FIRMWARE against the device, nothing written.
int RunVerifyCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
// "Goto app.": the device starts its application.
int RunStartCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
// "EraseAll": the whole flash erased, then the wait until the device answers again.
int RunEraseCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
int RunListCommand(const CommonOptions& common, CliOutput& out);
int RunInspectCommand(const CommonOptions& common, const InspectOptions& inspect, CliOutput& out);
int RunDemoCommand(const CommonOptions& common, const DemoOptions& demo, CliOutput& out);
int RunStationSummary(const StationOptions& station, CliOutput& out);
int RunStationCommand(const CommonOptions& common, const FlashOptions& flash, const StationOptions& station,
                      CliOutput& out);
