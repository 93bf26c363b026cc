#include "Helpformat.h"

#include <cstdlib>
#include <sstream>

#include "Commonoptions.h"

namespace {

constexpr char kManualBreak = '\n';

bool HelpForManual() {
  const char* mode = std::getenv("QUARNEL_HELP");
  return mode && std::string_view(mode) == "manual";
}

}  // namespace

std::string Described(std::string_view summary, std::string_view manual) {
  return std::string(summary) + kManualBreak + std::string(manual);
}

std::string ManualTextOf(const std::string& description) {
  const size_t cut = description.find(kManualBreak);
  return cut == std::string::npos ? description : description.substr(cut + 1);
}

std::string HelpLineOf(const std::string& description) {
  if (HelpForManual()) return ManualTextOf(description);
  return description.substr(0, description.find(kManualBreak));
}

std::string CommandHelpFormatter::make_description(const CLI::App* app) const {
  // What a command does heads its own help in full.
  const std::string text = ManualTextOf(app->get_description());
  return text.empty() ? std::string() : text + "\n";
}

std::string CommandHelpFormatter::make_subcommand(const CLI::App* sub) const {
  std::stringstream out;
  CLI::detail::format_help(out, sub->get_display_name(true), HelpLineOf(sub->get_description()), column_width_);
  return out.str();
}

std::string CommandHelpFormatter::make_option_desc(const CLI::Option* option) const {
  return HelpLineOf(option->get_description());
}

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
