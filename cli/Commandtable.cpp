#include "Commands.h"

std::vector<CliCommand> CliCommands() {
  return {FlashCommand(), VerifyCommand(),  StartCommand(), EraseCommand(),
          ListCommand(),  InspectCommand(), DemoCommand(),  StationCommand(), PackageCommand(), SerialsCommand()};
}
