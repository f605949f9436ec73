// Arbitrary bytes as a gLabels template file, read beside a fixed paper-size file.
//
// Checked: the reader throws nothing (a file it cannot read is left out with a warning); every
// stock it gives is usable (pages and labels of a positive size, at least one and at most
// 10,000 labels on a sheet, every length within the limits) and is found again by its name; a
// file or a template left out has its warning, and a file left out gives no stock.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "emulator/label_templates.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kPaper =
    "<?xml version=\"1.0\"?><Glabels-paper-sizes>"
    "<Paper-size id=\"A4\" name=\"A4\" width=\"210mm\" height=\"297mm\"/>"
    "<Paper-size id=\"US-Letter\" name=\"Letter\" width=\"8.5in\" height=\"11in\"/>"
    "</Glabels-paper-sizes>";

bool within(double length) { return std::isfinite(length) && std::fabs(length) <= emulator::kLongestTemplateLength; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  try {
    const emulator::TemplateLibrary library = emulator::TemplateLibrary::parse(kPaper, {{"fuzz-templates.xml", file}});
    for (const emulator::Stock& stock : library.all()) {
      check(stock.pageWidth > 0 && stock.pageHeight > 0 && stock.labelWidth > 0 && stock.labelHeight > 0);
      check(within(stock.pageWidth) && within(stock.pageHeight) && within(stock.labelWidth) && within(stock.labelHeight));
      check(stock.labelsPerPage() >= 1 && stock.labelsPerPage() <= emulator::kMostLabelsOnASheet);
      const std::optional<emulator::Stock> again = library.find(stock.name);
      check(again.has_value() && again->labelsPerPage() == stock.labelsPerPage());
    }
    for (const std::string& warning : library.warnings()) check(warning.find(" left out") != std::string::npos);
    check(library.leftOutFiles().size() <= 1);
    check(library.leftOutFiles().empty() || library.all().empty());
  } catch (const emulator::TemplateError&) {
    std::abort();  // only the paper sizes, which are fixed, may stop the reading
  } catch (const emulator::StockError&) {
    std::abort();  // find() of a name all() gave must not refuse it
  }
  return 0;
}
