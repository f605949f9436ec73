#include "bulk/label_print_run.h"

#include <ostream>
#include <string>
#include <vector>

#include "bulk/label_names.h"
#include "console/error_numbers.h"
#include "console/host_errors.h"
#include "console/printer.h"
#include "console/quoted.h"
#include "console/run_error.h"
#include "label/label_file.h"
#include "label/printed_label.h"
#include "label/printer_codes.h"

namespace bulk {

namespace {

constexpr const char* kProgram = "tagwell print: ";
constexpr const char* kCodeWords[] = {"enhanced", "alternate", "elite", "condensed", "reset"};

std::string describe(const console::RunError& error) { return console::errorWithCause(error); }

std::string copiesText(std::size_t n) { return std::to_string(n) + (n == 1 ? " copy" : " copies"); }

// The job's title: a single label's as the program titles its print run; the count of
// labels for more.
console::Text jobTitle(const std::vector<PrintLabel>& labels, std::size_t copies) {
  if (labels.size() == 1) return label::printJobTitle(labels.front().label.line1, static_cast<float>(copies));
  // Three labels at two copies give "3 labels (2 copies each)".
  console::Text title = std::to_string(labels.size()) + " labels";
  if (copies > 1) title += " (" + copiesText(copies) + " each)";
  return title;
}

// The labels before copy `copy` of label `label`, as " A.TGW (3 copies), B.TGW (1 copy)".
std::string labelsSent(const std::vector<PrintLabel>& labels, std::size_t label, std::size_t copy,
                       std::size_t copies) {
  std::string text;
  for (std::size_t i = 0; i < label; ++i) {
    text += (i ? ", " : " ") + labels[i].shown;
    if (copies > 1) text += " (" + copiesText(copies) + ")";
  }
  if (copy > 0 && label < labels.size()) {
    text += (label ? ", " : " ") + labels[label].shown + " (" + copiesText(copy) + ")";
  }
  return text;
}

// Ends the job of a run that stops: what went out still makes a job of its own. A signal that
// asks to stop meanwhile is told by the caller already, or ends the command as it is.
void endStoppedJob(console::Printer& printer) {
  try {
    printer.endJob();
  } catch (const StopRequested&) {
  }
}

}  // namespace

std::optional<std::size_t> printerCodeNamed(std::string_view text) {
  // Only the counts are compared here; the words must also stand in the order of
  // label::kPrinterCodes, because the index found is used in that table.
  static_assert(std::size(kCodeWords) == std::tuple_size_v<decltype(label::kPrinterCodes)>);
  for (std::size_t i = 0; i < std::size(kCodeWords); ++i) {
    // The number is one above the index: "1" gives 0 and "5" gives 4. The match is exact, so "01"
    // or "Elite" names nothing.
    if (text == kCodeWords[i] || text == std::to_string(i + 1)) return i;
  }
  return std::nullopt;
}

std::optional<std::vector<PrintLabel>> readLabelsToPrint(const std::vector<std::string>& names,
                                                         console::Disk& disk, std::ostream& err) {
  std::vector<PrintLabel> labels;
  bool allRead = true;
  for (const std::string& argument : names) {
    const NamedArgument named = labelNamedByArgument(argument);
    if (!named.name) {
      err << kProgram << named.error << "\n";
      allRead = false;
      continue;
    }
    PrintLabel label{named.name->host, {}};
    try {
      label.label = label::loadLabel(disk, named.name->disk);
    } catch (const console::RunError& error) {
      err << kProgram << named.name->host << ": " << describe(error) << "\n";
      allRead = false;
      continue;
    }
    labels.push_back(std::move(label));
  }
  if (!allRead) return std::nullopt;
  return labels;
}

int printLabels(const std::vector<PrintLabel>& labels, const PrintRun& run, console::Printer& printer,
                std::ostream& err) {
  std::size_t label = 0;
  std::size_t copy = 0;
  bool codesSent = false;
  printer.nameJobs(jobTitle(labels, run.copies));
  try {
    for (const std::size_t code : run.codes) label::sendPrinterCode(printer, label::kPrinterCodes.at(code));
    codesSent = true;
    for (; label < labels.size(); ++label) {
      for (copy = 0; copy < run.copies; ++copy) {
        if (run.stopRequested) {
          if (const int signal = run.stopRequested()) {
            endStoppedJob(printer);
            err << kProgram << "stopped by a signal before " << labels[label].shown;
            if (run.copies > 1) err << " (copy " << copy + 1 << " of " << run.copies << ")";
            err << "\n";
            return 128 + signal;
          }
        }
        label::printLabel(printer, labels[label].label);
      }
    }
  } catch (const StopRequested& stop) {
    // The wait on the printer was given up; the port gives up its other waits too.
    endStoppedJob(printer);
    err << kProgram << run.port << ": stopped by a signal while ";
    if (!codesSent) {
      err << "sending the printer codes";
    } else {
      err << "printing " << labels[label].shown;
      if (run.copies > 1) err << " (copy " << copy + 1 << " of " << run.copies << ")";
    }
    err << "\n";
    return 128 + stop.signal;
  } catch (const console::RunError& error) {
    // What went out before the failure still makes a job of its own. A port that prints only
    // what its job's end confirms (the drawing helper draws the labels then) fails that end
    // too when it has gone: the labels it took are then told as taken, not as printed.
    endStoppedJob(printer);
    const console::JobFailure unconfirmed = printer.takeJobFailure();
    err << kProgram << run.port << ": " << describe(error);
    if (!codesSent) {
      err << " while sending the printer codes";
    } else {
      err << " while printing " << labels[label].shown;
      if (run.copies > 1) err << " (copy " << copy + 1 << " of " << run.copies << ")";
    }
    // The port's own words for what went wrong, which the error's number cannot tell.
    if (const std::string cause = printer.takeFailureCause(); !cause.empty()) {
      err << ": " << console::escapedControls(cause);
    }
    err << "\n" << kProgram;
    if (label == 0 && copy == 0) {
      err << "no label was sent in full\n";
    } else {
      if (unconfirmed.status == 0) {
        err << "sent in full:";
      } else {
        err << "reached " << run.port << " but not confirmed printed ("
            << console::escapedControls(unconfirmed.message) << "):";
      }
      err << labelsSent(labels, label, copy, run.copies) << "\n";
    }
    return 1;
  }
  console::JobFailure failure;
  try {
    printer.endJob();
    failure = printer.takeJobFailure();
    if (failure.status == 0) failure = printer.finish();
  } catch (const StopRequested& stop) {
    err << kProgram << run.port << ": stopped by a signal at the end of the print job\n";
    return 128 + stop.signal;
  }
  // The labels the port had to fit (a drawing port narrows or cuts a line too wide).
  for (const std::string& report : printer.takeReports()) {
    err << kProgram << run.port << ": " << console::escapedControls(report) << "\n";
  }
  if (failure.status != 0) {
    const console::RunError error{console::Printer::errorForStatus(failure.status), 0};
    err << kProgram << run.port << ": " << describe(error) << " at the end of the print job: "
        << console::escapedControls(failure.message) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace bulk
