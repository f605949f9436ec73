#pragma once
// The printed label: its four address lines, each a printer line of its own ended by CR LF
// (a line longer than the printer's width going on over the next printer line, the printer
// ending it by itself), then two empty lines that take the paper to the next label. The
// phone is never printed. The program's printing, the commands' print run and the emulated
// printer's finder of label starts all take the shape from here.

#include <string_view>

#include "console/printer.h"
#include "console/text.h"
#include "label/label_fields.h"
#include "label/label_record.h"

namespace label {

// The printer ends a line by itself after this many printable bytes.
inline constexpr int kPrintedColumns = console::Printer::kWidth;
// The bytes that end each printed line.
inline constexpr std::string_view kPrintedLineEnd = console::Printer::kLineEnd;
// The address lines, then the empty lines that take the paper to the next label.
inline constexpr int kPrintedAddressLines = static_cast<int>(kAddressLines);
inline constexpr int kBlankLinesAfterLabel = 2;
inline constexpr int kLinesALabel = kPrintedAddressLines + kBlankLinesAfterLabel;

// One printed label, its start marked for a port that draws labels.
void printLabel(console::Printer& printer, const LabelRecord& label);

// The print job's title for a run of copies: the label's first line (or "label" when it is
// empty) and the number of labels the count prints.
console::Text printJobTitle(const console::Text& firstLine, float copies);

}  // namespace label
