#pragma once
// Outside text (an environment variable's value, a terminal type, a printer's path) as a
// message may show it: between quotation marks, with every byte that a terminal could take
// for a command written out as \xNN, so that a value holding escape sequences cannot retitle,
// recolour or otherwise upset the terminal the message is read on.

#include <string>
#include <string_view>

namespace console {

// `value` in quotation marks. Escaped: control bytes (0 to 31, 127), the backslash and the
// quotation mark, bytes 128 and above that are no UTF-8 character, and the UTF-8 forms of
// the C1 controls (U+0080 to U+009F), which some terminals obey as commands too.
std::string quoted(std::string_view value);
// The same for a std::string. Without it, a call on a std::string finds std::quoted of <iomanip>
// by argument-dependent lookup, an exact match where this one needs a conversion, wherever a
// standard header brings it in (g++ 14's do).
inline std::string quoted(const std::string& value) { return quoted(std::string_view(value)); }

// The whole of `message` made safe for a terminal the same way, without quotation marks:
// for texts whose outside parts were not quoted at their source (a library's error text).
std::string escapedControls(std::string_view message);

}  // namespace console
