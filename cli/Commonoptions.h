#pragma once
// The options common to the commands, which stand before or after the
// command: which command takes which. A command's --help lists the ones it
// takes, and one given with a command that would ignore it is a usage error
// where that would hide a mistake (a write's options with a command that
// writes nothing).

#include <string>
#include <vector>

struct CommonOptionUse {
  std::string Name;                   // "--port"
  std::vector<std::string> Commands;  // empty: every command
  bool Refused = false;               // given with any other command: a usage error
};

const std::vector<CommonOptionUse>& CommonOptionUses();

// Whether `command` takes the common option `name` (true for options not in the table).
bool CommandTakes(const std::string& command, const std::string& name);

// "--run applies only to flash and station".
std::string AppliesOnlyText(const std::string& name);
