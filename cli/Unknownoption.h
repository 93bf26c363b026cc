#pragma once
// An argument that begins with '-' and names no option: a typo of an option,
// or a file whose name begins with '-'. CLI11 says only that FIRMWARE is
// missing, or that the argument was not expected; this says which argument
// it was and how to give such a name. Operands after "--" are never read as
// options.

#include <CLI/CLI.hpp>
#include <string>

// The error for the first such argument before "--" ("unknown option
// '-dash.hex'; ..."), or empty when every argument that looks like an option
// is one of the program or of its commands.
std::string UnknownOptionError(const CLI::App& program, int argc, char** argv);
