#include "label/printed_label.h"

#include <string>

namespace label {

void printLabel(console::Printer& printer, const LabelRecord& label) {
  // A port that draws the labels places this one on a label of its own, however many printer
  // lines the one before took; the bytes are the same.
  printer.startLabel();
  for (std::size_t k = 0; k < kAddressLines; ++k) {
    printer.printText(label.*kLabelFields[k].member);
    printer.endLine();
  }
  for (int i = 0; i < kBlankLinesAfterLabel; ++i) {
    printer.printText("");
    printer.endLine();
  }
}

namespace {

// How many labels a count prints: the program's loop counts from 1 while the copy is not
// above the count, and stops where single precision stops counting (2 to the power 24).
long long labelsFor(float copies) {
  constexpr float kLastCount = 16777216.0f;
  if (!(copies >= 1.0f)) return 0;
  return static_cast<long long>(copies < kLastCount ? copies : kLastCount);
}

}  // namespace

console::Text printJobTitle(const console::Text& firstLine, float copies) {
  const long long labels = labelsFor(copies);
  const console::Text what = firstLine.empty() ? console::Text("label") : firstLine;
  return what + " (" + std::to_string(labels) + (labels == 1 ? " copy)" : " copies)");
}

}  // namespace label
