#pragma once
// One programming run through the application's own windows' logic, with
// the command line's views in place of the windows: search, connect,
// identify, check the bootloader, write and verify, report.

#include <functional>

#include "Clioutput.h"
#include "Exitstatus.h"
#include "Options.h"
#include "Runreport.h"

struct TApplicationForms;

struct FlashSessionHooks {
  // Runs once the forms exist and have read the profile, before the search.
  std::function<void(TApplicationForms&)> BeforeStart;
  // Runs once the run has ended, before the forms go.
  std::function<void(TApplicationForms&)> AfterRun;
};

// Needs a QCoreApplication. Fills `report` in every case.
ExitStatus RunFlashSession(const CommonOptions& common, const FlashOptions& flash, CliOutput& out, RunReport* report,
                           const FlashSessionHooks& hooks = {});
