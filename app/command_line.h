#pragma once
// The command line of the interactive program, in the GNU form: -h, --help and --version answer
// on standard output and end the program; anything else is refused in one line on standard
// error. The program itself takes no arguments.

#include <optional>
#include <string_view>

#include "system/option_table.h"

namespace app {

// The program's options: their parsing, their help lines and their refusals.
host::OptionTable commandLineOptions();

// The program's --version text, which its commands answer too.
std::string_view versionText();

// The exit status to end with at once (0 after --help or --version, 1 when standard output
// could not be written, 2 for a refused argument), or nothing: start the program.
std::optional<int> answerCommandLine(int argc, char** argv);

}  // namespace app
