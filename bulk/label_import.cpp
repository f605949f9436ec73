#include "bulk/label_import.h"

#include <array>
#include <exception>
#include <istream>
#include <ostream>
#include <set>

#include "bulk/csv/csv_contact_source.h"
#include "bulk/csv/csv_rows.h"
#include "bulk/label_names.h"
#include "bulk/label_text.h"
#include "bulk/line_templates.h"
#include "bulk/read_ahead.h"
#include "bulk/text/text_decoding.h"
#include "bulk/vcard/vcard_reader.h"
#include "console/code_page.h"
#include "console/disk.h"
#include "console/error_numbers.h"
#include "console/quoted.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "label/label_fields.h"
#include "label/label_files.h"

namespace bulk {

namespace {

using console::Text;

constexpr const char* kProgram = "tagwell import: ";

// Why a row was refused; the summary counts each.
enum class Refusal : std::uint8_t {
  NotUtf8,
  OutsideCodePage,
  ControlCharacter,
  LineBreak,
  EndOfData,
  TooLong,
  ExtraFields,
  BadName,
  NoFreeName,
};
constexpr std::size_t kRefusalKinds = 9;

const char* summaryText(Refusal refusal) {
  switch (refusal) {
    case Refusal::NotUtf8:
      return "with text that is not UTF-8";
    case Refusal::OutsideCodePage:
      return "with a character outside the PC character set";
    case Refusal::ControlCharacter:
      return "with a control character";
    case Refusal::LineBreak:
      return "with a line break in a field";
    case Refusal::EndOfData:
      return "with the byte 26 or a NUL";
    case Refusal::TooLong:
      return "with a field over 255 bytes";
    case Refusal::ExtraFields:
      return "with more fields than columns";
    case Refusal::BadName:
      return "with a name that is no label file name";
    case Refusal::NoFreeName:
      return "with no free file name";
  }
  return "";
}

struct Refused {
  Refusal why;
  std::string message;
};

Refusal refusalOf(TextProblem problem) {
  switch (problem) {
    case TextProblem::NotUtf8:
      return Refusal::NotUtf8;
    case TextProblem::LineBreak:
      return Refusal::LineBreak;
    case TextProblem::ControlCharacter:
      return Refusal::ControlCharacter;
    default:
      return Refusal::OutsideCodePage;
  }
}

// The names of the five fields in messages, as their columns are named.
std::string fieldWords(std::size_t k) { return label::kLabelFields[k].name; }

struct Templates {
  std::array<std::optional<LineTemplate>, 5> fields;  // lines 1 to 4, the phone
  bool any() const {
    for (const auto& field : fields) {
      if (field) return true;
    }
    return false;
  }
};

// A contact as the label it makes, in the PC character set.
struct Row {
  label::LabelRecord label;
  std::optional<Text> givenName;  // from a file column
  std::string addressee;          // UTF-8, for a name made from it
  bool transliterated = false;
};
struct RowResult {
  std::optional<Row> row;  // nothing for a contact that gives nothing for a label
  std::optional<Refused> refused;
  std::optional<LabelName> wanted;  // the row's label file name, before a variant is chosen
};

// A row as read and converted, ready for its label to be written.
struct Converted {
  std::size_t number = 0;  // the last row read
  RowResult result;
  bool last = false;             // no rows after this one: the end, or `failure`
  std::exception_ptr failure;    // what reading the row raised
};

// How many rows may be read and converted ahead of the writing: enough to keep the writing
// busy, few enough to take little memory.
constexpr std::size_t kRowsAhead = 256;

RowResult labelOf(const Contact& contact, const ImportOptions& options, const Templates& templates) {
  RowResult result;
  if (!contact.problem.empty()) {
    result.refused = Refused{Refusal::ExtraFields, contact.problem};
    return result;
  }
  // The lines in UTF-8: built from the address, then the lines the file gives ready made,
  // then the templates, each standing instead of the one before at its own place.
  std::array<std::string, 5> fields;
  std::array<bool, 5> asLabel{};  // the label's own column, taken as it is
  std::array<bool, 4> fixed{};
  for (std::size_t k = 0; k < 4; ++k) {
    if (templates.fields[k]) {
      fields[k] = templates.fields[k]->fill(contact.named);
      fixed[k] = true;
    } else if (contact.lines[k]) {
      fields[k] = *contact.lines[k];
      fixed[k] = asLabel[k] = true;
    }
  }
  if (!(fixed[0] && fixed[1] && fixed[2] && fixed[3])) {
    BuiltAddress built = buildAddress(contact, options.address);
    for (std::size_t k = 0; k < 4 && k < built.lines.size(); ++k) {
      if (!fixed[k]) fields[k] = std::move(built.lines[k]);
    }
  }
  fields[4] = templates.fields[4] ? templates.fields[4]->fill(contact.named)
              : contact.phone     ? *contact.phone
                                  : chosenPhone(contact);
  asLabel[4] = !templates.fields[4] && contact.phone;

  Row row;
  bool empty = !contact.fileName.has_value();
  for (std::size_t k = 0; k < label::kLabelFields.size(); ++k) {
    LabelText converted = labelText(fields[k], options.transliterate, asLabel[k]);
    if (converted.problem != TextProblem::None) {
      result.refused = Refused{refusalOf(converted.problem), fieldWords(k) + " " + converted.why};
      return result;
    }
    if (const std::optional<std::string> problem = label::fieldProblem(converted.text)) {
      const Refusal why = converted.text.find_first_of("\r\n") != Text::npos ? Refusal::LineBreak
                          : converted.text.size() > label::kLongestField     ? Refusal::TooLong
                                                                             : Refusal::EndOfData;
      result.refused = Refused{why, fieldWords(k) + " " + *problem};
      return result;
    }
    empty = empty && converted.text.empty();
    row.transliterated = row.transliterated || converted.transliterated;
    row.label.*label::kLabelFields[k].member = std::move(converted.text);
  }
  if (contact.fileName) {
    LabelText name = labelText(*contact.fileName, false, true);
    if (name.problem != TextProblem::None) {
      result.refused = Refused{Refusal::BadName, "the file name " + name.why};
      return result;
    }
    row.givenName = std::move(name.text);
  }
  row.addressee = fields[0];
  if (!empty) result.row = std::move(row);
  return result;
}

// The row's label and the name wanted for its file: a name given in the file must be one the
// program can open, a name made from the addressee always is.
RowResult convertedRow(const Contact& contact, const ImportOptions& options, const Templates& templates) {
  RowResult result = labelOf(contact, options, templates);
  if (!result.row) return result;
  const Row& row = *result.row;
  if (row.givenName) {
    if (typeableName(*row.givenName)) result.wanted = labelNamed(*row.givenName);
    if (!result.wanted) {
      result.refused = Refused{Refusal::BadName, "the name " + console::quoted(console::toUtf8(*row.givenName)) +
                                                     " is no label file name the program can open (at most eight "
                                                     "characters, no blank at either end, no dot first, no comma or "
                                                     "quote, no drive, device or folder)"};
      result.row.reset();
    }
  } else {
    result.wanted = labelNamed(nameFromAddressee(row.addressee));
  }
  return result;
}

// The names in the directory at the start, which a new label must not take.
std::set<std::string> namesInDirectory(console::Disk& disk) {
  console::DiskResult<std::vector<console::DirEntry>> entries = disk.list(console::kCurrentDrive);
  if (!entries.ok()) console::raiseDiskError(entries.err, console::DiskOp::List);
  std::set<std::string> names;
  for (console::DirEntry& entry : entries.value) names.insert(std::move(entry.name));
  return names;
}

std::string errorDescription(const console::RunError& error) {
  return "error " + std::to_string(error.number) + " " + console::errorText(error.number);
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Summary {
  bool dryRun = false;
  std::size_t written = 0;
  std::size_t variants = 0;
  std::size_t replaced = 0;
  std::size_t transliterated = 0;
  std::size_t empty = 0;
  std::array<std::size_t, kRefusalKinds> refused{};
  std::size_t stoppedAt = 0;
  std::optional<std::size_t> stoppedAfter;  // by a signal, after this row
  std::string note;

  std::size_t refusedRows() const {
    std::size_t total = 0;
    for (std::size_t n : refused) total += n;
    return total;
  }

  std::string line() const {
    std::string text = dryRun ? plural(written, "label would be written", "labels would be written")
                              : plural(written, "label written", "labels written");
    std::vector<std::string> notes;
    if (variants > 0) notes.push_back(std::to_string(variants) + " under a numbered name");
    if (replaced > 0) notes.push_back(std::to_string(replaced) + " replacing a file");
    if (transliterated > 0) notes.push_back(std::to_string(transliterated) + " changed by --transliterate");
    auto appendNotes = [&] {
      if (notes.empty()) return;
      text += " (";
      for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
      text += ")";
      notes.clear();
    };
    appendNotes();
    text += ", " + plural(refusedRows(), "row refused", "rows refused");
    for (std::size_t k = 0; k < kRefusalKinds; ++k) {
      if (refused[k] > 0) notes.push_back(std::to_string(refused[k]) + " " + summaryText(static_cast<Refusal>(k)));
    }
    appendNotes();
    if (empty > 0) text += ", " + plural(empty, "empty row passed over", "empty rows passed over");
    if (stoppedAt > 0) text += "; stopped at row " + std::to_string(stoppedAt);
    if (stoppedAfter) text += "; stopped after row " + std::to_string(*stoppedAfter);
    if (!note.empty()) text += "; " + note;
    return text;
  }
};

// The label file a row is written to: the name wanted, or a numbered variant where that is
// taken; nothing when no variant is free.
std::optional<NameChooser::Choice> chooseFileName(NameChooser& names, const LabelName& wanted) {
  return names.choose(wanted);
}

// Writes the label under its name, replacing a file there only when `replaces`; raises
// RunError (kFileExists when a new name was taken meanwhile).
void writeLabelFile(console::TextFile& files, const LabelName& name, const label::LabelRecord& label, bool replaces) {
  files.openForWriting(label::kLabelFileNumber, name.fileText(),
                       replaces ? console::SaveMode::Replace : console::SaveMode::NewName);
  label::writeLabelLines(files, label::kLabelFileNumber, label);
  files.closeAll();
}

std::optional<Templates> parsedTemplates(const ImportOptions& options, const ContactSource& source, std::ostream& err) {
  Templates templates;
  const std::optional<std::vector<std::string>> columns = source.fieldNames();
  for (std::size_t k = 0; k < 5; ++k) {
    const std::optional<std::string>& text = k < 4 ? options.lineTemplates[k] : options.phoneTemplate;
    if (!text) continue;
    LineTemplate::Parsed parsed = LineTemplate::parse(*text, columns);
    if (!parsed.line) {
      err << kProgram << (k < 4 ? "--line" + std::to_string(k + 1) : std::string("--phone")) << " "
          << console::quoted(*text) << ": " << parsed.error;
      if (columns && parsed.error.find("not in the file") != std::string::npos) {
        err << " (its columns:";
        bool first = true;
        for (const std::string& column : *columns) {
          if (column.empty()) continue;
          err << (first ? " " : ", ") << console::quoted(column);
          first = false;
        }
        err << ")";
      }
      err << "; nothing was imported\n";
      return std::nullopt;
    }
    templates.fields[k] = std::move(parsed.line);
  }
  return templates;
}

void showPlan(const ContactSource& source, const Templates& templates, std::ostream& out) {
  out << "the label's lines come from:\n";
  for (std::size_t k = 0; k < 5; ++k) {
    if (templates.fields[k]) {
      out << "  " << (k < 4 ? "line " + std::to_string(k + 1) : std::string("phone")) << ": the template "
          << console::quoted(templates.fields[k]->text()) << "\n";
    }
  }
  for (const std::string& line : source.describeFields()) out << "  " << line << "\n";
}

void showRow(std::size_t number, const NameChooser::Choice& choice, const LabelName& wanted, const label::LabelRecord& label,
             std::ostream& out) {
  out << "row " << number << ": " << choice.name.host;
  if (choice.variant) out << " (" << wanted.host << " is taken)";
  if (choice.replaces) out << " (replacing the file there)";
  out << "\n";
  for (std::size_t k = 0; k < label::kLabelFields.size(); ++k) {
    out << (k < 4 ? "  " : "  phone: ") << console::escapedControls(console::toUtf8(label.*label::kLabelFields[k].member))
        << "\n";
  }
}

}  // namespace

int importContacts(ContactSource& source, const ImportOptions& options, console::TextFile& files, console::Disk& disk,
                   std::ostream& out, std::ostream& err) {
  const std::optional<Templates> templates = parsedTemplates(options, source, err);
  if (!templates) return kNothingDone;
  source.keepNamed(templates->any());
  if (options.dryRun) {
    showPlan(source, *templates, out);
  } else if (options.verbosity != Verbosity::Quiet) {
    for (const std::string& line : source.describeFields()) {
      if (line.starts_with("not used:")) err << kProgram << "columns " << line << "\n";
    }
  }

  std::set<std::string> existing;
  try {
    existing = namesInDirectory(disk);
  } catch (const console::RunError& error) {
    err << kProgram << "the current directory cannot be read: " << errorDescription(error) << "\n";
    return kNothingDone;
  }
  NameChooser names(std::move(existing), options.replace);
  Summary summary;
  summary.dryRun = options.dryRun;
  auto refuse = [&](std::size_t number, const Refused& refused) {
    ++summary.refused[static_cast<std::size_t>(refused.why)];
    err << kProgram << "row " << number << " refused: " << refused.message << "\n";
  };

  // Reading and converting the rows, which takes only the processor, goes on ahead on a
  // thread of its own while the labels are written; only where reading never waits.
  Contact contact;
  std::size_t read = 0;
  auto convertNext = [&](Converted& next) {
    next.failure = nullptr;
    try {
      next.last = !source.next(contact, read);
      if (!next.last) next.result = convertedRow(contact, options, *templates);
    } catch (...) {
      next.failure = std::current_exception();
      next.last = true;
    }
    next.number = read;
    return !next.last;
  };
  std::optional<ReadAhead<Converted>> ahead;
  if (options.readAhead) ahead.emplace(convertNext, kRowsAhead);

  int signal = 0;
  std::size_t number = 0;
  try {
    for (;;) {
      if (options.stopRequested && (signal = options.stopRequested()) != 0) {
        err << kProgram << "stopped by a signal after row " << number << "; the rows from there on are not imported\n";
        summary.stoppedAfter = number;
        break;
      }
      Converted direct;
      if (!ahead) convertNext(direct);
      Converted& next = ahead ? ahead->next() : direct;
      number = next.number;
      if (next.failure) std::rethrow_exception(next.failure);
      if (next.last) break;
      RowResult& converted = next.result;
      if (converted.refused) {
        refuse(number, *converted.refused);
        continue;
      }
      if (!converted.row) {
        ++summary.empty;
        continue;
      }
      const Row& row = *converted.row;
      const std::optional<LabelName>& wanted = converted.wanted;
      std::optional<NameChooser::Choice> choice = wanted ? chooseFileName(names, *wanted) : std::nullopt;
      std::optional<console::RunError> failed;
      // Only a file that was there at the start is replaced. A name that was free then but is
      // taken by the time the label is whole (another import into the same folder) gives way
      // to the next free variant, as a name taken from the start does.
      while (choice && !failed && !options.dryRun) {
        try {
          writeLabelFile(files, choice->name, row.label, choice->replaces);
          break;
        } catch (const console::RunError& error) {
          files.abandonAll();
          if (error.number == console::errors::kFileExists && !choice->replaces) {
            choice = chooseFileName(names, *wanted);
          } else {
            failed = error;
          }
        }
      }
      if (!choice) {
        refuse(number, {Refusal::NoFreeName, "every numbered name of " + (wanted ? wanted->host : std::string("it")) +
                                                 " is taken"});
        continue;
      }
      if (failed) {
        err << kProgram << "row " << number << ": " << choice->name.host << " not written: " << errorDescription(*failed)
            << "; the import stops here\n";
        summary.stoppedAt = number;
        break;
      }
      if (options.dryRun) showRow(number, *choice, *wanted, row.label, out);
      ++summary.written;
      summary.variants += choice->variant ? 1 : 0;
      summary.replaced += choice->replaces ? 1 : 0;
      summary.transliterated += row.transliterated ? 1 : 0;
      if (options.verbosity == Verbosity::Verbose && !options.dryRun) {
        out << "row " << number << ": " << choice->name.host;
        if (choice->variant) out << " (" << wanted->host << " is taken)";
        if (choice->replaces) out << " (replaced)";
        out << "\n";
      }
    }
  } catch (const CsvError& error) {
    err << kProgram << "row " << (error.row > 0 ? error.row : number + 1) << ": " << error.what()
        << "; the import stops here\n";
    summary.stoppedAt = error.row > 0 ? error.row : number + 1;
  } catch (const DecodingError& error) {
    err << kProgram << "after row " << number << ": " << error.what() << "; the import stops here\n";
    summary.stoppedAt = number + 1;
  } catch (const VCardError& error) {
    err << kProgram << error.what() << "; the import stops here\n";
    summary.stoppedAt = error.card > 0 ? error.card : number + 1;
  }
  ahead.reset();  // the reading stopped before its state is asked for
  summary.note = source.summaryNote();
  if (options.verbosity != Verbosity::Quiet) out << summary.line() << "\n";
  if (signal != 0) return 128 + signal;
  if (summary.stoppedAt > 0 && summary.written == 0 && summary.refusedRows() == 0) return kNothingDone;
  return summary.refusedRows() == 0 && summary.stoppedAt == 0 ? kAllImported : kSomeRefused;
}

int importCsv(std::istream& in, const std::string& source, const ImportOptions& options, console::TextFile& files,
              console::Disk& disk, std::ostream& out, std::ostream& err) {
  try {
    TextDecoder text(in, options.encoding);
    CsvContactSource contacts(text, options.delimiter, options.columns, options.header);
    return importContacts(contacts, options, files, disk, out, err);
  } catch (const CsvError& error) {
    err << kProgram << source;
    if (error.row > 0) err << ", row " << error.row;
    err << ": " << error.what() << "; nothing was imported\n";
  } catch (const DecodingError& error) {
    err << kProgram << source << ": " << error.what() << "; nothing was imported\n";
  }
  return kNothingDone;
}

}  // namespace bulk
