#include "Helpformat.h"

#include "Commonoptions.h"

std::string CommandHelpFormatter::make_footer(const CLI::App* app) const {
  const CLI::App* parent = app->get_parent();
  if (!parent) return CLI::Formatter::make_footer(app);
  std::vector<const CLI::Option*> common;
  for (const CLI::Option* option : parent->get_options()) {
    const std::string name = option->get_name();
    // --help and --version are the program's own; every command has its --help.
    if (name == "--help" || name == "--version" || !CommandTakes(app->get_name(), name)) continue;
    common.push_back(option);
  }
  std::string text;
  if (!common.empty()) {
    text = make_group("Common options (before or after the command)", false, common) + "\n";
    // The group opens with a blank line of its own; the footer has one already.
    if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  }
  return text + CLI::Formatter::make_footer(parent);
}
