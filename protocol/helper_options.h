#pragma once
// How a printer port starts the drawing helper: the option of the mode it serves in, and the
// emulated printer's settings from the environment, each passed as the helper's option of
// the same meaning. The helper's refusal of a setting names that option (see
// protocol/messages.h), which the port maps back to its variable through the same table.

#include <cstddef>
#include <string_view>

namespace render_protocol {

// The helper's option that starts it in this mode: "--serve=file" (with -o PATH) writes the
// PDF file itself; "--serve=jobs" hands each document back as a kDocument frame; "--serve=zpl"
// hands each page back as ZPL in a kDocument frame, for the zpl: port.
constexpr const char* kServeFile = "--serve=file";
constexpr const char* kServeJobs = "--serve=jobs";
constexpr const char* kServeZpl = "--serve=zpl";

// One setting of the emulated printer, shared by every pdf:, cups-pdf: and zpl: port.
struct SettingVariable {
  std::string_view variable;  // of the environment
  std::string_view option;    // of the helper, given as OPTION=VALUE
  bool zplOnly = false;       // passed by the zpl: port alone
};

// The emulated printer's stock, offset, first label, fitting of long lines, the printer's
// margins and model, and the dots of a Zebra printer's head. On a cups-pdf: port the stock and
// the margins not set are the queue's.
inline constexpr SettingVariable kSettingVariables[] = {{"TAGWELL_STOCK", "--stock"},
                                                        {"TAGWELL_STOCK_OFFSET", "--offset"},
                                                        {"TAGWELL_STOCK_START", "--start"},
                                                        {"TAGWELL_STOCK_FIT", "--fit"},
                                                        {"TAGWELL_STOCK_MARGINS", "--margins"},
                                                        {"TAGWELL_PRINTER_MODEL", "--model"},
                                                        {"TAGWELL_ZPL_DPI", "--dpi", true}};
// The two a cups-pdf: port takes from its queue where they are not set.
inline constexpr std::string_view kStockVariable = kSettingVariables[0].variable;
inline constexpr std::string_view kMarginsVariable = kSettingVariables[4].variable;
static_assert(kStockVariable == "TAGWELL_STOCK" && kMarginsVariable == "TAGWELL_STOCK_MARGINS");

// Whether a text names the variable as a word of its own (TAGWELL_STOCK_FIT does not name
// TAGWELL_STOCK).
constexpr bool namesVariable(std::string_view text, std::string_view variable) {
  const auto partOfName = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  for (std::size_t at = text.find(variable); at != std::string_view::npos; at = text.find(variable, at + 1)) {
    const std::size_t end = at + variable.size();
    if ((at == 0 || !partOfName(text[at - 1])) && (end == text.size() || !partOfName(text[end]))) return true;
  }
  return false;
}

// Whether a text (a help) names every one of the variables.
constexpr bool namesEverySettingVariable(std::string_view text) {
  for (const SettingVariable& s : kSettingVariables) {
    if (!namesVariable(text, s.variable)) return false;
  }
  return true;
}

}  // namespace render_protocol
