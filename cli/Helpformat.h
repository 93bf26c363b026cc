#pragma once
// The help of quarnel-cli's commands: besides a command's own options, the
// common options it takes (given before or after the command), then the
// program's footer (the exit status table).

#include <CLI/CLI.hpp>

class CommandHelpFormatter : public CLI::Formatter {
 public:
  std::string make_footer(const CLI::App* app) const override;
};
