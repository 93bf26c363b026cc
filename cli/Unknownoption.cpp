#include "Unknownoption.h"

#include <vector>

#include "Quotedtext.h"

namespace {

std::vector<const CLI::App*> ProgramAndCommands(const CLI::App& program) {
  std::vector<const CLI::App*> all{&program};
  for (const CLI::App* command : program.get_subcommands({})) all.push_back(command);
  return all;
}

// The option `name` ("port", or "q") stands for, in the program or any of its commands.
const CLI::Option* Find(const CLI::App& program, const std::string& name, bool longName) {
  for (const CLI::App* app : ProgramAndCommands(program))
    for (const CLI::Option* option : app->get_options()) {
      const std::vector<std::string>& names = longName ? option->get_lnames() : option->get_snames();
      for (const std::string& known : names)
        if (known == name) return option;
    }
  return nullptr;
}

// The command named on the command line, when it takes an operand.
const CLI::App* CommandWithOperand(const CLI::App& program, int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const CLI::App* command : program.get_subcommands({}))
      if (command->get_name() == argv[i]) {
        for (const CLI::Option* option : command->get_options())
          if (option->get_positional()) return command;
        return nullptr;
      }
  return nullptr;
}

// The first argument before "--" that looks like an option and is none, or empty.
std::string UnknownArgument(const CLI::App& program, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument.size() < 2 || argument[0] != '-') continue;
    const CLI::Option* option = nullptr;
    bool joined = false;  // the value is in the argument itself
    if (argument[1] == '-') {
      const size_t equals = argument.find('=');
      joined = equals != std::string::npos;
      option = Find(program, argument.substr(2, joined ? equals - 2 : std::string::npos), true);
    } else {
      // Short flags may be bunched ("-qq"); the one short option with a value takes the rest.
      for (size_t k = 1; k < argument.size(); ++k) {
        option = Find(program, argument.substr(k, 1), false);
        if (!option) break;
        if (option->get_items_expected_min() > 0) {
          joined = k + 1 < argument.size();
          break;
        }
      }
    }
    if (!option) return argument;
    // An option's value may itself begin with '-' ("--serial-start -1" is refused by the option).
    if (!joined && option->get_items_expected_min() > 0) ++i;
  }
  return {};
}

}  // namespace

std::string UnknownOptionError(const CLI::App& program, int argc, char** argv) {
  const std::string argument = UnknownArgument(program, argc, argv);
  if (argument.empty()) return {};
  // In single quotes as a shell takes it, or in the quoted form when it holds control characters.
  const std::string shown = EchoedInQuotes(argument, '\'');
  std::string text = "unknown option " + shown;
  const CLI::App* command = CommandWithOperand(program, argc, argv);
  if (command && argument[1] != '-')
    text +=
        "; a file name that begins with '-' is given after '--': quarnel-cli " + command->get_name() + " -- " + shown;
  return text;
}
