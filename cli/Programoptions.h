#pragma once
// The program's own side of the command line: its description, version,
// help layout and exit status table, and the options common to the commands,
// which stand before or after the command (Commonoptions.h says which
// command takes which).

#include "Commandline.h"

namespace CLI {
class App;
}

void AddProgramOptions(CLI::App& program, CommandLine& line);
