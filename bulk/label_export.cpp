#include "bulk/label_export.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>

#include "bulk/csv/csv_rows.h"
#include "bulk/label_names.h"
#include "console/code_page.h"
#include "console/error_numbers.h"
#include "console/host_errors.h"
#include "console/run_error.h"
#include "label/label_fields.h"
#include "label/label_file.h"
#include "label/label_names.h"

namespace bulk {

namespace {

constexpr const char* kProgram = "tagwell export: ";
constexpr const char* kLineEnd = "\r\n";

// A control byte as a terminal shows it harmlessly: \x1b.
std::string escapedControlBytes(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void appendField(std::string& out, const console::Text& field, const ExportOptions& options) {
  // The guard is chosen by the field's own first bytes, before a terminal's escapes hide them.
  std::string text = options.raw ? console::toUtf8(field) : guardedField(console::toUtf8(field));
  if (options.escapeControls) text = escapedControlBytes(text);
  appendCsvField(out, text);
}

void appendRow(std::string& out, const LabelName& name, const label::LabelRecord& label, const ExportOptions& options) {
  appendField(out, name.typed, options);
  for (const label::LabelField& field : label::kLabelFields) {
    out += ',';
    appendField(out, label.*field.member, options);
  }
  out += kLineEnd;
}

}  // namespace

std::string exportHeader() {
  std::string header = label::kFileColumn;
  for (const label::LabelField& field : label::kLabelFields) header += std::string(",") + field.name;
  return header;
}

int exportLabels(const std::vector<std::string>& names, const ExportOptions& options, console::Disk& disk,
                 std::ostream& out, std::ostream& err) {
  int status = 0;
  std::vector<LabelName> labels;
  if (names.empty()) {
    try {
      labels = label::labelFilesIn(disk);
    } catch (const console::RunError& error) {
      err << kProgram << "the current directory cannot be read: " << console::errorWithCause(error) << "\n";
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

  std::string csv = exportHeader() + kLineEnd;
  for (const LabelName& name : labels) {
    label::LabelRecord label;
    try {
      label = label::loadLabel(disk, name.disk);
    } catch (const console::RunError& error) {
      err << kProgram << name.host << ": " << console::errorWithCause(error) << "; left out\n";
      status = 1;
      continue;
    }
    appendRow(csv, name, label, options);
  }
  // The host's reason is kept where the stream writes to a descriptor (standard output).
  errno = 0;
  out << csv;
  out.flush();
  if (!out) {
    const int error = errno;
    err << kProgram << "the output cannot be written" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
        << "\n";
    return 1;
  }
  return status;
}

}  // namespace bulk
