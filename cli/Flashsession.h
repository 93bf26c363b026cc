#pragma once
// One session with the device through the application's own windows'
// logic, with the command line's views in place of the windows: search,
// connect, identify, then what the command asks (Write's check of the
// bootloader, the steps and the report; or one of the window's hidden
// service buttons), report.

#include <functional>

#include "Clioutput.h"
#include "Exitstatus.h"
#include "Options.h"
#include "Runreport.h"

struct TApplicationForms;

// What the operator does once the device is accepted.
enum class SessionAction {
  Write,             // flash: Write, as the question after acceptance starts it
  Verify,            // verify: the hidden Verify, after Write's refresh and bootloader check
  StartApplication,  // start: the hidden "Goto app."
  EraseAll,          // erase: the erase step alone ("EraseAll", then the wait until the device answers again)
};

struct FlashSessionHooks {
  // Runs once the forms exist and have read the profile, before the search.
  std::function<void(TApplicationForms&)> BeforeStart;
  // Runs once the run has ended, before the forms go.
  std::function<void(TApplicationForms&)> AfterRun;
};

// Needs a QCoreApplication. Fills `report` in every case. `flash.HexFile` is
// the file written or verified; StartApplication and EraseAll read none.
ExitStatus RunDeviceSession(SessionAction action, const CommonOptions& common, const FlashOptions& flash,
                            CliOutput& out, RunReport* report, const FlashSessionHooks& hooks = {});

inline ExitStatus RunFlashSession(const CommonOptions& common, const FlashOptions& flash, CliOutput& out,
                                  RunReport* report, const FlashSessionHooks& hooks = {}) {
  return RunDeviceSession(SessionAction::Write, common, flash, out, report, hooks);
}
