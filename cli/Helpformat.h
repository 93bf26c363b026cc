#pragma once
// The help of quarnel-cli's commands: besides a command's own options, the
// common options it takes (given before or after the command), then the
// program's footer (the exit status table).
//
// Each option and command has a one-line summary, which --help shows, and
// where one line does not say it all, the long explanation that the manual
// page gives. The manual pages are written from the help the program prints
// with QUARNEL_HELP=manual in its environment (packaging/man), so the two
// come from the one table of options.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

// An option's or command's description: the summary, and after a line
// break the manual's text.
std::string Described(std::string_view summary, std::string_view manual);
// The part of a description that this help shows: the summary, or with
// QUARNEL_HELP=manual the manual's text (the summary where there is none).
std::string HelpLineOf(const std::string& description);
// The manual's text of a description, in every help.
std::string ManualTextOf(const std::string& description);

class CommandHelpFormatter : public CLI::Formatter {
 public:
  std::string make_footer(const CLI::App* app) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
};
