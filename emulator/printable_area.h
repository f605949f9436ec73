#pragma once
// What the printer can print on: the page inside the printer's margins. A label's text is
// moved in where its label reaches into a margin, so that every glyph is drawn where the
// printer prints; the fitter then narrows what no longer fits in what is left.

#include <optional>
#include <string>
#include <string_view>

#include "emulator/label_fit.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"
#include "protocol/messages.h"

namespace emulator {

// The label's text frame (see textFrame) within the printer's printable area, for the label
// at `place`: its first column, first line, right limit and foot moved in as far as the
// margins reach into the label, in the frame's own turn when the label is fed lengthwise.
TextFrame withinPrintableArea(TextFrame frame, const Stock& stock, const LabelPlace& place, const Margins& margins);

// "ALL" or "TOP,RIGHT,BOTTOM,LEFT": lengths with their units, 0 or more, of the page as fed.
std::optional<Margins> parseMargins(std::string_view text);

// The margins in the protocol's points, and back.
render_protocol::Margins inPoints(const Margins& margins);
Margins inInches(const render_protocol::Margins& margins);

// Why the margins leave nothing of the stock's page to print on; nothing when they leave some.
std::optional<std::string> whyNoRoom(const Stock& stock, const Margins& margins);

}  // namespace emulator
