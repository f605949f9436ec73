/*
 * Turns label files into one CSV text. The names come from the directory listing or from the
 * arguments, and are all settled before the first file is opened. Each file is then read into a
 * record and appended as a row in memory, and the text goes to the output in a single write at the
 * end. Problems with single names or files only change the exit status.
 */
#include "bulk/label_export.h"

#include <optional>
#include <ostream>

#include "bulk/csv_rows.h"
#include "bulk/label_names.h"
#include "console/code_page.h"
#include "console/directory.h"
#include "console/error_numbers.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "label/label_files.h"

namespace bulk {

namespace {

constexpr const char* kProgram = "tagwell export: ";
constexpr const char* kLineEnd = "\r\n";

void appendRow(std::string& out, const LabelName& name, const label::LabelRecord& label) {
  appendCsvField(out, console::toUtf8(name.typed));
  for (const console::Text* field : {&label.line1, &label.line2, &label.line3, &label.line4, &label.phone}) {
    out += ',';
    appendCsvField(out, console::toUtf8(*field));
  }
  out += kLineEnd;
}

}  // namespace

int exportLabels(const std::vector<std::string>& names, console::TextFile& files, console::Directory& directory,
                 std::ostream& out, std::ostream& err) {
  int status = 0;
  std::vector<LabelName> labels;
  if (names.empty()) {
    try {
      for (const console::DiskName& disk : directory.matching("*.TGW")) {
        // The pattern can match names that are not label file names; those are passed over without
        // a message.
        if (std::optional<LabelName> name = labelNamed(std::string(disk.name.begin(), disk.name.end()))) {
          labels.push_back(std::move(*name));
        }
      }
    } catch (const console::RunError& error) {
      err << kProgram << "the current directory cannot be read: error " << error.number << " "
          << console::errorText(error.number) << "\n";
      return 1;
    }
  }
  for (const std::string& argument : names) {
    NamedArgument named = labelNamedByArgument(argument);
    if (!named.name) {
      err << kProgram << named.error << "\n";
      status = 1;
      continue;
    }
    labels.push_back(std::move(*named.name));
  }

  std::string csv = std::string(kExportHeader) + kLineEnd;
  for (const LabelName& name : labels) {
    label::LabelRecord label;
    try {
      files.openForReading(label::kLabelFileNumber, name.fileText());
      label::readLabelLines(files, label::kLabelFileNumber, label);
      files.closeAll();
    } catch (const console::RunError& error) {
      // Lets go of the file left open by the failed read, so that the next label can use the same
      // file number.
      files.abandonAll();
      err << kProgram << name.host << ": error " << error.number << " " << console::errorText(error.number)
          << "; left out\n";
      status = 1;
      continue;
    }
    // Reached only after a complete read, so a half-read label never becomes a row.
    appendRow(csv, name, label);
  }
  out << csv;
  out.flush();
  // Tested after the flush, because a failure to write buffered text may show only then.
  if (!out) {
    err << kProgram << "the output cannot be written\n";
    return 1;
  }
  return status;
}

}  // namespace bulk
