#pragma once
// Printing label files from the command line: the label program's own print run (the same
// bytes, six lines a label, the 80-column rule, the printer column carried from one label to
// the next), with printer codes of the code menu sent first, as one print job.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_record.h"

namespace console {
class Disk;
class Printer;
}  // namespace console

namespace bulk {

// A code of the code menu by its number (1 to 5) or its word: enhanced, alternate, elite,
// condensed, reset. Nothing for anything else.
std::optional<std::size_t> printerCodeNamed(std::string_view text);

struct PrintLabel {
  std::string shown;  // the file's name, for messages
  label::LabelRecord label;
};

// Reads the label files named (UTF-8) by the label program's reading rules. Every file that
// cannot be read is named on `err`; nothing when any could not be.
std::optional<std::vector<PrintLabel>> readLabelsToPrint(const std::vector<std::string>& names,
                                                         console::Disk& disk, std::ostream& err);

// Thrown from a wait on the printer when a signal asks the command to stop (see PrintRun).
struct StopRequested {
  int signal = 0;
};

struct PrintRun {
  std::vector<std::size_t> codes;  // indexes of the code menu's codes, in the order to send
  std::size_t copies = 1;          // of each label, one label's copies one after another
  std::string port = "LPT1";       // for messages
  // Asked before each label: the signal that asks the printing to stop there, or 0.
  std::function<int()> stopRequested;
};

// Sends the codes, then each label's copies, then ends the print job and finishes the
// printer's work. A printer error stops the run: the error and the labels sent in full go to
// `err` (for a port whose job's end then fails, a helper that has gone, the labels it took,
// as not confirmed printed), and the result is 1; so does a failure at the job's end (a PDF that could not be
// written), with what failed. 0 when everything was printed. A signal stops it too, between
// two labels or in a wait on the printer (StopRequested), with 128 and its number.
int printLabels(const std::vector<PrintLabel>& labels, const PrintRun& run, console::Printer& printer,
                std::ostream& err);

}  // namespace bulk
