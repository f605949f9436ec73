#include "bulk/label_import.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <iterator>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bulk/address/icu_library.h"
#include "bulk/address/text_folding.h"
#include "bulk/csv/csv_contact_source.h"
#include "bulk/csv/csv_rows.h"
#include "bulk/label_export.h"
#include "bulk/label_names.h"
#include "bulk/label_text.h"
#include "bulk/line_templates.h"
#include "bulk/read_ahead.h"
#include "bulk/text/input_file.h"
#include "bulk/text/text_decoding.h"
#include "bulk/vcard/vcard_reader.h"
#include "console/code_page.h"
#include "console/disk.h"
#include "console/error_numbers.h"
#include "console/host_errors.h"
#include "console/quoted.h"
#include "console/run_error.h"
#include "label/label_fields.h"
#include "label/label_file.h"

namespace bulk {

namespace {

using console::Text;

constexpr const char* kProgram = "tagwell import: ";

// The label's fields as an import fills them: the address lines, then the phone.
constexpr std::size_t kFields = label::kLabelFields.size();
constexpr std::size_t kLines = label::kAddressLines;
constexpr std::size_t kPhone = kLines;
static_assert(kFields == kLines + 1);

// Why a row was refused; the summary counts each.
enum class Refusal : std::uint8_t {
  NotUtf8,
  OutsideCodePage,
  ControlCharacter,
  LineBreak,
  EndOfData,
  TooLong,
  ExtraFields,
  CutShort,
  BadName,
  NoFreeName,
  ReadTwice,
};
constexpr std::size_t kRefusalKinds = 11;

std::string summaryText(Refusal refusal) {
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
      return "with a field over " + std::to_string(label::kLongestField) + " bytes";
    case Refusal::ExtraFields:
      return "with more fields than columns";
    case Refusal::CutShort:
      return "cut short at the end of the file";
    case Refusal::BadName:
      return "with a name that is no label file name";
    case Refusal::NoFreeName:
      return "with no free file name";
    case Refusal::ReadTwice:
      return "with UTF-8 read twice";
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
  std::array<std::optional<LineTemplate>, kFields> fields;  // lines 1 to 4, the phone
  bool any() const {
    for (const auto& field : fields) {
      if (field) return true;
    }
    return false;
  }
  std::vector<std::string> columns() const {
    std::vector<std::string> names;
    for (const auto& field : fields) {
      if (field) std::ranges::copy(field->columns(), std::back_inserter(names));
    }
    return names;
  }
};

Refusal refusalOf(label::FieldFault fault) {
  switch (fault) {
    case label::FieldFault::LineBreak:
      return Refusal::LineBreak;
    case label::FieldFault::TooLong:
      return Refusal::TooLong;
    default:
      return Refusal::EndOfData;
  }
}

// A contact as the label it makes, in the PC character set.
struct Row {
  label::LabelRecord label;
  std::optional<Text> givenName;  // from a file column
  std::string addressee;          // UTF-8, for a name made from it
  bool transliterated = false;
  bool wholeAddress = false;  // its address is the whole one the file gives, the parts being empty
  bool billingInstead = false;  // an order's billing address, as it has no shipping address
  bool addressed = false;  // the label carries a postal address
  std::uint64_t key = 0;   // with --unique: the hash of its folded lines
  CompanyLeftOut companyLeftOut = CompanyLeftOut::No;
  bool departmentLeftOut = false;
};
struct RowResult {
  std::optional<Row> row;  // nothing for a contact that gives nothing for a label
  std::optional<Refused> refused;
  std::optional<LabelName> wanted;  // the row's label file name, before a variant is chosen
  // A short row: the fields it has, of how many.
  std::optional<std::pair<std::size_t, std::size_t>> shortOf;
};

// A row as read and converted, ready for its label to be written.
struct Converted {
  std::size_t number = 0;  // the last row read
  RowResult result;
  bool last = false;             // no rows after this one: the end, or `failure`
  std::exception_ptr failure;    // what reading the row raised
  bool readWithoutIcu = false;   // some of it read otherwise for want of ICU
};

// How many rows may be read and converted ahead of the writing: enough to keep the writing
// busy, few enough to take little memory.
constexpr std::size_t kRowsAhead = 256;

// Whether an address has the parts a postal service delivers to: a street, a post office box
// or a locality, or the whole address in one field; a country or a region alone is none.
bool hasPostalAddress(const PostalAddress& address) {
  return !address.street.empty() || !address.extended.empty() || !address.poBox.empty() ||
         !address.locality.empty() || !address.postcode.empty() || !address.formatted.empty();
}

// Whether a label carries a postal address: a label given back in the label's own columns (a
// file `tagwell export` wrote) carries what it carries; otherwise a line after the addressee's
// filled by a template, or one built from a postal address.
bool carriesAddress(const Contact& contact, const ImportOptions& options, const Templates& templates,
                    const std::array<std::string, kFields>& fields, const std::array<bool, kLines>& fixed) {
  for (std::size_t k = 0; k < kLines; ++k) {
    if (!templates.fields[k] && contact.labelFields[k]) return true;
  }
  bool built = false;
  for (std::size_t k = 1; k < kLines; ++k) {
    if (templates.fields[k] && !fields[k].empty()) return true;
    built = built || !fixed[k];
  }
  return built && hasPostalAddress(chosenAddress(contact, options.address.choice));
}

// A field that would be written in closest forms, or refused for lacking characters, but that
// reads as UTF-8 read twice (the file as a whole does not, or it would be read so): refused,
// so that "JÃ¼rgen" is neither written "JA¼rgen" nor turned into "Jürgen" unasked.
std::optional<Refused> readTwiceRefusal(std::string_view field, const LabelText& converted, std::size_t k,
                                        const ImportOptions& options) {
  if (options.encoding) return std::nullopt;  // the user named how the file is read
  if (!converted.transliterated && converted.problem != TextProblem::OutsideCodePage &&
      converted.problem != TextProblem::NoCloseForm) {
    return std::nullopt;
  }
  const std::optional<std::string> before = beforeReadTwice(field);
  if (!before) return std::nullopt;
  return Refused{Refusal::ReadTwice, fieldWords(k) + " " + console::quoted(field) + " reads as UTF-8 read twice (" +
                                         console::quoted(*before) + "), though the file as a whole does not; correct "
                                         "it, or name the file's encoding with --encoding to take it as it is"};
}

RowResult labelOf(const Contact& contact, const ImportOptions& options, const Templates& templates) {
  RowResult result;
  if (!contact.problem.empty()) {
    result.refused = Refused{contact.cut ? Refusal::CutShort : Refusal::ExtraFields, contact.problem};
    return result;
  }
  if (contact.fieldsNamed > 0) result.shortOf = std::pair{contact.fieldsGiven, contact.fieldsNamed};
  // The lines in UTF-8: built from the address, then the lines the file gives ready made,
  // then the templates, each standing instead of the one before at its own place.
  std::array<std::string, kFields> fields;
  std::array<bool, kFields> asLabel{};  // the label's own column, taken as it is
  std::array<bool, kLines> fixed{};
  for (std::size_t k = 0; k < kLines; ++k) {
    if (templates.fields[k]) {
      fields[k] = templates.fields[k]->fill(contact.named);
      fixed[k] = true;
    } else if (contact.labelFields[k]) {
      fields[k] = *contact.labelFields[k];
      fixed[k] = asLabel[k] = true;
    }
  }
  std::optional<BuiltAddress> built;
  if (std::find(fixed.begin(), fixed.end(), false) != fixed.end()) {
    built = buildAddress(contact, options.address);
    for (std::size_t k = 0; k < kLines && k < built->lines.size(); ++k) {
      if (!fixed[k]) fields[k] = built->lines[k];
    }
  }
  fields[kPhone] = templates.fields[kPhone] ? templates.fields[kPhone]->fill(contact.named)
              : contact.labelFields[kPhone] ? *contact.labelFields[kPhone]
                                            : chosenPhone(contact, options.address.choice);
  asLabel[kPhone] = !templates.fields[kPhone] && contact.labelFields[kPhone];

  Row row;
  bool empty = !contact.fileName.has_value();
  for (std::size_t k = 0; k < label::kLabelFields.size(); ++k) {
    LabelText converted = labelText(fields[k], options.transliterate, asLabel[k]);
    if (std::optional<Refused> twice = asLabel[k] ? std::nullopt : readTwiceRefusal(fields[k], converted, k, options)) {
      result.refused = std::move(twice);
      return result;
    }
    if (converted.problem != TextProblem::None) {
      result.refused = Refused{refusalOf(converted.problem), fieldWords(k) + " " + converted.why};
      return result;
    }
    if (const label::FieldFault fault = label::fieldFault(converted.text); fault != label::FieldFault::None) {
      result.refused = Refused{refusalOf(fault), fieldWords(k) + " " + label::faultWords(fault, converted.text)};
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
  // The name comes from the addressee, wherever the country writes it, or from the first line.
  row.addressee = built && !fixed[0] && !built->addressee.empty() ? built->addressee : fields[0];
  if (built) {
    row.companyLeftOut = built->companyLeftOut;
    if (built->companyLine && *built->companyLine < kLines && fixed[*built->companyLine]) {
      row.companyLeftOut = CompanyLeftOut::LineGiven;
    }
    row.departmentLeftOut = built->departmentLeftOut;
    row.wholeAddress = built->whole;
    row.billingInstead = built->billingInstead;
  }
  row.addressed = carriesAddress(contact, options, templates, fields, fixed);
  if (!empty) result.row = std::move(row);
  return result;
}

// The key of a label for --unique: its lines folded (case, accents and punctuation left out,
// each run of blanks one), hashed.
std::uint64_t labelKey(const label::LabelRecord& label) {
  std::string folded;
  for (std::size_t k = 0; k < kLines; ++k) {
    const std::string line = console::toUtf8(label.*label::kLabelFields[k].member);
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t blank = std::min(line.find(' ', at), line.size());
      const std::string word = foldedWord(std::string_view(line).substr(at, blank - at));
      if (!word.empty()) folded += word + ' ';
      at = blank + 1;
    }
    folded += '\n';
  }
  return std::hash<std::string>{}(folded);
}

// The labels written so far, for --unique, as their keys in a table kept at most half full:
// 16 to 32 bytes a label.
class SeenLabels {
 public:
  // Whether a label of the key was seen; it is from now on.
  bool seen(std::uint64_t key) {
    key = key == 0 ? 1 : key;  // 0 marks a free slot
    if (2 * (count_ + 1) > slots_.size()) grow();
    for (std::size_t at = slotOf(key);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == key) return true;
      if (slots_[at] == 0) {
        slots_[at] = key;
        ++count_;
        return false;
      }
    }
  }

 private:
  std::size_t slotOf(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ULL) >> (64 - bits_); }
  void grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    ++bits_;
    slots_.assign(std::size_t{1} << bits_, 0);
    count_ = 0;
    for (const std::uint64_t key : old) {
      if (key != 0) seen(key);
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
  unsigned bits_ = 4;
};

// The row's label and the name wanted for its file: a name given in the file must be one the
// program can open, a name made from the addressee always is.
RowResult convertedRow(const Contact& contact, const ImportOptions& options, const Templates& templates) {
  RowResult result = labelOf(contact, options, templates);
  if (!result.row) return result;
  Row& row = *result.row;
  if (options.unique) row.key = labelKey(row.label);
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

// The names in the directory at the start, which a new label must not take, and those of them
// that are not regular files (nor links to one), which no label replaces.
struct NamesThere {
  std::set<std::string> all;
  std::set<std::string> notFiles;
};
NamesThere namesInDirectory(console::Disk& disk) {
  console::DiskResult<std::vector<console::DirEntry>> entries = disk.list(console::kCurrentDrive);
  if (!entries.ok()) console::raiseDiskError(entries.err, console::DiskOp::List);
  NamesThere names;
  for (console::DirEntry& entry : entries.value) {
    if (!entry.regular) names.notFiles.insert(entry.name);
    names.all.insert(std::move(entry.name));
  }
  return names;
}

std::string errorDescription(const console::RunError& error) { return console::errorWithCause(error); }

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A count the summary names the first few of: "Anna Berg, row 7, Bo Lee, and 2 more".
struct NamedCount {
  static constexpr std::size_t kNamed = 3;
  std::size_t count = 0;
  std::vector<std::string> named;

  void add(std::string name) {
    if (++count <= kNamed) named.push_back(std::move(name));
  }
  std::string names() const {
    std::string text;
    for (std::size_t i = 0; i < named.size(); ++i) text += (i ? ", " : "") + named[i];
    if (count > named.size()) text += ", and " + std::to_string(count - named.size()) + " more";
    return text;
  }
};

// What a run did, told in one line: the labels written and the rows refused, then a clause
// for each further thing the run counted (in the order of `clauses`, each left out when it has
// nothing to tell), then the stop and the source's note.
struct Summary {
  bool dryRun = false;
  std::size_t written = 0;
  std::size_t variants = 0;
  std::size_t replaced = 0;
  std::size_t passedOver = 0;
  std::size_t transliterated = 0;
  std::size_t billingInstead = 0;
  std::array<std::size_t, static_cast<std::size_t>(CompanyLeftOut::LineGiven) + 1> companyLeftOut{};  // by reason
  std::size_t departmentLeftOut = 0;
  std::size_t empty = 0;
  std::array<std::size_t, kRefusalKinds> refused{};
  std::size_t stoppedAt = 0;
  std::optional<std::size_t> stoppedAfter;  // by a signal, after this row
  std::string note;
  NamedCount shortRows;       // each as "row 12 has 4 of 8 fields"
  NamedCount leftOut;         // contacts without a postal address, not written
  NamedCount writtenWithout;  // contacts without a postal address, written (--keep-empty)
  NamedCount duplicates;      // contacts left out by --unique
  bool headerWithoutIcu = false;
  std::vector<std::size_t> rowsWithoutIcu;  // the first few rows read otherwise for want of ICU
  std::size_t withoutIcu = 0;               // and how many in all

  void countShort(std::size_t row, std::pair<std::size_t, std::size_t> fields) {
    shortRows.add("row " + std::to_string(row) + " has " + std::to_string(fields.first) + " of " +
                  std::to_string(fields.second) + " fields");
  }

  std::size_t refusedRows() const {
    std::size_t total = 0;
    for (std::size_t n : refused) total += n;
    return total;
  }
  // The labels written that carry a postal address.
  std::size_t addressed() const { return written - writtenWithout.count; }

  // The labels whose contact's company or its department is not on them, and why.
  void appendCompanyNotes(std::vector<std::string>& notes) const {
    if (departmentLeftOut > 0) {
      notes.push_back(std::to_string(departmentLeftOut) + " without the department to keep four lines");
    }
    if (const std::size_t home = companyLeftOut[static_cast<std::size_t>(CompanyLeftOut::HomeAddress)]; home > 0) {
      notes.push_back(std::to_string(home) + " without the company on a home address");
    }
    if (const std::size_t tooLong = companyLeftOut[static_cast<std::size_t>(CompanyLeftOut::TooLong)]; tooLong > 0) {
      notes.push_back(std::to_string(tooLong) + " without the company that would take the addressee's line over " +
                      std::to_string(label::kLongestField) + " bytes");
    }
    if (const std::size_t given = companyLeftOut[static_cast<std::size_t>(CompanyLeftOut::LineGiven)]; given > 0) {
      notes.push_back(std::to_string(given) + " without the company, as the line it would take is given otherwise");
    }
  }

  std::string line() const {
    std::string text;
    for (const std::string& clause : clauses()) {
      if (!clause.empty()) text += (text.empty() ? "" : ", ") + clause;
    }
    if (billingInstead > 0) {
      text += "; " + plural(billingInstead, "order had", "orders had") + " no shipping address: " +
              (billingInstead == 1 ? "its" : "their") + " billing address was used";
    }
    if (stoppedAt > 0) text += "; stopped at row " + std::to_string(stoppedAt);
    if (stoppedAfter) text += "; stopped after row " + std::to_string(*stoppedAfter);
    if (!note.empty()) text += "; " + note;
    return text;
  }

 private:
  std::vector<std::string> clauses() const {
    return {writtenClause(), refusedClause(),    closestFormClause(), withoutAddressClause(),
            leftOutClause(), duplicatesClause(), emptyClause(),       shortRowsClause()};
  }

  // "(a, b)" after a clause, or nothing.
  static std::string inParentheses(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) text += (text.empty() ? " (" : ", ") + note;
    return text.empty() ? text : text + ")";
  }
  static std::string named(const NamedCount& count, const char* one, const char* many) {
    return count.count == 0 ? std::string() : plural(count.count, one, many) + " (" + count.names() + ")";
  }

  std::string writtenClause() const {
    std::vector<std::string> notes;
    if (variants > 0) notes.push_back(std::to_string(variants) + " under a numbered name");
    if (replaced > 0) notes.push_back(std::to_string(replaced) + " replacing a file");
    if (passedOver > 0) notes.push_back(std::to_string(passedOver) + " passing over what is not a regular file");
    appendCompanyNotes(notes);
    return (dryRun ? plural(written, "label would be written", "labels would be written")
                   : plural(written, "label written", "labels written")) +
           inParentheses(notes);
  }
  std::string refusedClause() const {
    std::vector<std::string> notes;
    for (std::size_t k = 0; k < kRefusalKinds; ++k) {
      if (refused[k] > 0) notes.push_back(std::to_string(refused[k]) + " " + summaryText(static_cast<Refusal>(k)));
    }
    return plural(refusedRows(), "row refused", "rows refused") + inParentheses(notes);
  }
  std::string closestFormClause() const {
    if (transliterated == 0) return {};
    return plural(transliterated, "label has", "labels have") + " letters written in their closest form";
  }
  std::string withoutAddressClause() const {
    return named(writtenWithout, "label without a postal address written by --keep-empty",
                 "labels without a postal address written by --keep-empty");
  }
  std::string leftOutClause() const {
    return named(leftOut, "contact without a postal address left out",
                 "contacts without a postal address left out");
  }
  std::string duplicatesClause() const {
    return named(duplicates, "contact left out by --unique as the same as one before",
                 "contacts left out by --unique as the same as one before");
  }
  std::string emptyClause() const {
    return empty == 0 ? std::string() : plural(empty, "empty row passed over", "empty rows passed over");
  }
  std::string shortRowsClause() const {
    return named(shortRows, "short row taken with its missing fields empty",
                 "short rows taken with their missing fields empty");
  }
};

// Whether a template of a label line or of the phone is given.
bool anyTemplate(const ImportOptions& options) {
  return options.phoneTemplate ||
         std::any_of(options.lineTemplates.begin(), options.lineTemplates.end(),
                     [](const std::optional<std::string>& text) { return text.has_value(); });
}

std::optional<Templates> parsedTemplates(const ImportOptions& options, const ContactSource& source, std::ostream& err) {
  Templates templates;
  const std::optional<std::vector<std::string>> columns = source.fieldNames();
  for (std::size_t k = 0; k < kFields; ++k) {
    const std::optional<std::string>& text = k < kLines ? options.lineTemplates[k] : options.phoneTemplate;
    if (!text) continue;
    LineTemplate::Parsed parsed = LineTemplate::parse(*text, columns);
    if (!parsed.line) {
      err << kProgram << (k < kLines ? "--line" + std::to_string(k + 1) : std::string("--phone")) << " "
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
  for (std::size_t k = 0; k < kFields; ++k) {
    if (templates.fields[k]) {
      out << "  " << (k < kLines ? "line " + std::to_string(k + 1) : std::string("phone")) << ": the template "
          << console::quoted(templates.fields[k]->text()) << "\n";
    }
  }
  for (const std::string& line : source.describeFields()) out << "  " << line << "\n";
}

// Why a row's label went to a numbered name, as the rows shown say it.
std::string takenWords(const NameChooser::Choice& choice, const LabelName& wanted) {
  if (choice.passesOver) return " (" + wanted.host + " is not a regular file)";
  return choice.variant ? " (" + wanted.host + " is taken)" : "";
}

void showRow(std::size_t number, const NameChooser::Choice& choice, const LabelName& wanted, const Row& row,
             std::ostream& out) {
  const label::LabelRecord& label = row.label;
  out << "row " << number << ": " << choice.name.host << takenWords(choice, wanted);
  if (choice.replaces) out << " (replacing the file there)";
  if (row.wholeAddress) out << " (its whole address, as the parts of the address are empty)";
  out << "\n";
  for (std::size_t k = 0; k < label::kLabelFields.size(); ++k) {
    out << (k < kLines ? "  " : "  phone: ") << console::escapedControls(console::toUtf8(label.*label::kLabelFields[k].member))
        << "\n";
  }
}

// The input as the run's messages name it: the file as shown, and whether it is a file of
// columns, which the messages name; empty and false for a source that gives neither.
struct InputNamed {
  std::string shown;
  bool columns = false;
};

// One import run: the rows read (ahead, or one at a time), each written under its file name,
// and the summary of what was done.
class ImportRun {
 public:
  ImportRun(ContactSource& source, const ImportOptions& options, const Templates& templates, NamesThere existing,
            console::Disk& disk, std::ostream& out, std::ostream& err, bool headerWithoutIcu, InputNamed input)
      : source_(source), options_(options), templates_(templates), input_(std::move(input)),
        names_(std::move(existing.all), std::move(existing.notFiles), options.replace),
        disk_(disk), out_(out), err_(err) {
    summary_.dryRun = options.dryRun;
    summary_.headerWithoutIcu = headerWithoutIcu;
  }

  // Reads and writes every row, until the input ends, a row cannot be written or a signal
  // asks to stop; returns the exit status.
  int run() {
    // Reading and converting the rows, which takes only the processor, goes on ahead on a
    // thread of its own while the labels are written; only where reading never waits.
    std::optional<ReadAhead<Converted>> ahead;
    if (options_.readAhead) ahead.emplace([this](Converted& next) { return convertNext(next); }, kRowsAhead);
    try {
      writeRows(ahead);
    } catch (const CsvError& error) {
      err_ << kProgram << "row " << (error.row > 0 ? error.row : number_ + 1) << ": " << error.what()
           << "; the import stops here\n";
      summary_.stoppedAt = error.row > 0 ? error.row : number_ + 1;
    } catch (const DecodingError& error) {
      err_ << kProgram << "after row " << number_ << ": " << error.what() << "; the import stops here\n";
      summary_.stoppedAt = number_ + 1;
    } catch (const VCardError& error) {
      err_ << kProgram << error.what() << "; the import stops here\n";
      summary_.stoppedAt = error.card > 0 ? error.card : number_ + 1;
    } catch (const ReadError& error) {
      err_ << kProgram << "after row " << number_ << ": " << error.what() << "; the import stops here\n";
      summary_.stoppedAt = number_ + 1;
    } catch (const UnreadableRecord& error) {
      err_ << kProgram << error.what() << "; the import stops here\n";
      summary_.stoppedAt = error.record > 0 ? error.record : number_ + 1;
      unreadable_ = true;
    }
    ahead.reset();  // the reading stopped before its state is asked for
    return finish();
  }

 private:
  // Reads the next row into `next`; whether there is one.
  bool convertNext(Converted& next) {
    next.failure = nullptr;
    const std::size_t before = readsWithoutIcu();
    try {
      next.last = !source_.next(contact_, read_);
      if (!next.last) next.result = convertedRow(contact_, options_, templates_);
    } catch (...) {
      next.failure = std::current_exception();
      next.last = true;
    }
    next.number = read_;
    next.readWithoutIcu = readsWithoutIcu() != before;
    return !next.last;
  }

  void writeRows(std::optional<ReadAhead<Converted>>& ahead) {
    for (;;) {
      if (options_.stopRequested && (signal_ = options_.stopRequested()) != 0) {
        err_ << kProgram << "stopped by a signal after row " << number_
             << "; the rows from there on are not imported\n";
        summary_.stoppedAfter = number_;
        return;
      }
      Converted direct;
      if (!ahead) convertNext(direct);
      Converted& next = ahead ? ahead->next() : direct;
      number_ = next.number;
      if (next.readWithoutIcu) countWithoutIcu();
      if (next.failure) std::rethrow_exception(next.failure);
      if (next.last) return;
      if (!writeRow(next.result)) return;
    }
  }

  void refuse(const Refused& refused) {
    ++summary_.refused[static_cast<std::size_t>(refused.why)];
    err_ << kProgram << "row " << number_ << " refused: " << refused.message << "\n";
  }

  // One row's label written, refused or passed over; false when the import stops at it.
  bool writeRow(const RowResult& converted) {
    if (converted.refused) {
      refuse(*converted.refused);
      return true;
    }
    if (!converted.row) {
      ++summary_.empty;
      return true;
    }
    const Row& row = *converted.row;
    if (!row.addressed && !options_.keepEmpty) {
      leaveOut(summary_.leftOut, row, "it has no postal address");
      return true;
    }
    if (options_.unique && seen_.seen(row.key)) {
      leaveOut(summary_.duplicates, row, "its label is the same as one before");
      return true;
    }
    const std::optional<LabelName>& wanted = converted.wanted;
    std::optional<console::RunError> failed;
    const std::optional<NameChooser::Choice> choice = saveUnderFreeName(row, wanted, failed);
    if (!choice) {
      refuse({Refusal::NoFreeName, "every numbered name of " + (wanted ? wanted->host : std::string("it")) + " is taken"});
      return true;
    }
    if (failed) {
      err_ << kProgram << "row " << number_ << ": " << choice->name.host << " not written: " << errorDescription(*failed)
           << "; the import stops here\n";
      summary_.stoppedAt = number_;
      saveFailed_ = true;
      return false;
    }
    countWritten(*choice, *wanted, row, converted.shortOf);
    return true;
  }

  // Saves the row's label under the name wanted, or the next free variant; the name it went
  // to (nothing when no variant is free), with `failed` set when the save failed. Only a file
  // that was there at the start is replaced. A name that was free then but is taken by the
  // time the label is whole (another import into the same folder) gives way to the next free
  // variant, as a name taken from the start does; so does a file to be replaced that is no
  // regular file by then.
  std::optional<NameChooser::Choice> saveUnderFreeName(const Row& row, const std::optional<LabelName>& wanted,
                                                      std::optional<console::RunError>& failed) {
    std::optional<NameChooser::Choice> choice = wanted ? names_.choose(*wanted) : std::nullopt;
    while (choice && !failed && !options_.dryRun) {
      try {
        label::saveLabel(disk_, choice->name.disk, row.label,
                         choice->replaces ? console::SaveMode::Replace : console::SaveMode::NewName);
        break;
      } catch (const console::RunError& error) {
        if (error.number == console::errors::kFileExists && !choice->replaces) {
          choice = names_.choose(*wanted);
        } else if (choice->replaces && isNoFile(choice->name.host)) {
          choice = names_.passOver(*wanted, choice->name.host);
        } else {
          failed = error;
        }
      }
    }
    return choice;
  }

  // A row that makes no label, counted; named as it comes where each row is shown.
  void leaveOut(NamedCount& count, const Row& row, const char* why) {
    count.add(shownAs(row));
    if (options_.dryRun || options_.verbosity == Verbosity::Verbose) {
      out_ << "row " << number_ << ": left out, as " << why << "\n";
    }
  }

  // A contact as the summary names it: its addressee, or its row where it has none.
  std::string shownAs(const Row& row) const {
    if (row.addressee.empty()) return "row " + std::to_string(number_);
    return console::escapedControls(row.addressee);
  }

  bool isNoFile(const std::string& host) {
    const console::DiskResult<console::FileKind> kind = disk_.inspect(console::kCurrentDrive, host);
    return kind.ok() && kind.value == console::FileKind::Other;
  }

  void countWritten(const NameChooser::Choice& choice, const LabelName& wanted, const Row& row,
                    const std::optional<std::pair<std::size_t, std::size_t>>& shortOf) {
    if (options_.dryRun) showRow(number_, choice, wanted, row, out_);
    ++summary_.written;
    if (shortOf) summary_.countShort(number_, *shortOf);
    summary_.variants += choice.variant ? 1 : 0;
    summary_.replaced += choice.replaces ? 1 : 0;
    summary_.passedOver += choice.passesOver ? 1 : 0;
    summary_.transliterated += row.transliterated ? 1 : 0;
    summary_.billingInstead += row.billingInstead ? 1 : 0;
    if (!row.addressed) summary_.writtenWithout.add(shownAs(row));
    ++summary_.companyLeftOut[static_cast<std::size_t>(row.companyLeftOut)];
    summary_.departmentLeftOut += row.departmentLeftOut ? 1 : 0;
    if (options_.verbosity == Verbosity::Verbose && !options_.dryRun) {
      out_ << "row " << number_ << ": " << choice.name.host << takenWords(choice, wanted);
      if (choice.replaces) out_ << " (replaced)";
      out_ << "\n";
    }
  }

  void countWithoutIcu() {
    constexpr std::size_t kRowsNamed = 5;
    if (summary_.rowsWithoutIcu.size() < kRowsNamed) summary_.rowsWithoutIcu.push_back(number_);
    ++summary_.withoutIcu;
  }

  // Once, where ICU is missing and a row (or the header) was read otherwise for it: what it
  // cost and where.
  bool warnWithoutIcu() {
    if (summary_.withoutIcu == 0 && !summary_.headerWithoutIcu) return false;
    std::string why;
    icuLibrary(why);
    err_ << kProgram << kWithoutIcu << " (" << why << "); ";
    if (summary_.headerWithoutIcu) err_ << "the header" << (summary_.withoutIcu > 0 ? " and " : "");
    if (summary_.withoutIcu > 0) {
      err_ << (summary_.withoutIcu == 1 ? "row " : "rows ");
      for (std::size_t i = 0; i < summary_.rowsWithoutIcu.size(); ++i) {
        err_ << (i ? ", " : "") << summary_.rowsWithoutIcu[i];
      }
      if (summary_.withoutIcu > summary_.rowsWithoutIcu.size()) {
        err_ << " and " << summary_.withoutIcu - summary_.rowsWithoutIcu.size() << " more";
      }
    }
    err_ << (summary_.withoutIcu + (summary_.headerWithoutIcu ? 1 : 0) == 1 ? " was" : " were")
         << " read otherwise for it (countries, names with accents, capitals)\n";
    return true;
  }

  // Where the whole input gave no label with a postal address, why, and what would use its
  // columns; whether it did.
  bool tellNoneAddressed() {
    if (signal_ != 0 || summary_.stoppedAt > 0 || summary_.addressed() > 0 || summary_.refusedRows() > 0 ||
        summary_.duplicates.count > 0) {
      return false;
    }
    const std::string input = input_.shown.empty() ? std::string("the input") : input_.shown;
    if (summary_.leftOut.count == 0 && summary_.writtenWithout.count == 0) {
      err_ << kProgram << input << " has no "
           << (input_.columns ? (options_.columns && !options_.header ? "rows" : "rows after its header row")
                              : "contacts")
           << (summary_.empty > 0 ? " but empty ones" : "") << "; nothing was imported\n";
      return true;
    }
    err_ << kProgram << "no contact of " << input << " has a postal address";
    if (input_.columns) {
      if (const std::optional<std::vector<std::string>> columns = source_.fieldNames()) {
        err_ << "; its columns are";
        bool first = true;
        for (const std::string& column : *columns) {
          if (column.empty()) continue;
          err_ << (first ? " " : ", ") << console::quoted(column);
          first = false;
        }
        err_ << ": name the address's among them with --columns (and --header), or make the lines of them with "
                "--line1 to --line4 (such as --line2 '{Street}')";
      }
    }
    err_ << (options_.keepEmpty ? "\n" : "; --keep-empty writes the labels without one\n");
    return true;
  }

  // The summary, and the exit status.
  int finish() {
    summary_.note = source_.summaryNote();
    const bool withoutIcu = warnWithoutIcu();
    const bool noneAddressed = tellNoneAddressed();
    if (!noneAddressed && summary_.writtenWithout.count > 0) {
      // Asked for, but no label of them is mailable: the exit status says so, and this why.
      err_ << kProgram << plural(summary_.writtenWithout.count, "label", "labels") << " written without a postal "
           << "address (--keep-empty): " << summary_.writtenWithout.names() << "\n";
    }
    if (options_.verbosity != Verbosity::Quiet) out_ << summary_.line() << "\n";
    if (signal_ != 0) return 128 + signal_;
    if (unreadable_) return kNothingDone;
    // A label that could not be saved is a failure of the import, even the first: the input
    // was read.
    if (saveFailed_) return kSomeRefused;
    if (summary_.stoppedAt > 0 && summary_.written == 0 && summary_.refusedRows() == 0) return kNothingDone;
    const bool whole = summary_.refusedRows() == 0 && summary_.stoppedAt == 0 && !withoutIcu && !noneAddressed &&
                       summary_.writtenWithout.count == 0;
    return whole ? kAllImported : kSomeRefused;
  }

  ContactSource& source_;
  const ImportOptions& options_;
  const Templates& templates_;
  InputNamed input_;
  NameChooser names_;
  console::Disk& disk_;
  std::ostream& out_;
  std::ostream& err_;
  Summary summary_;
  SeenLabels seen_;        // with --unique: the labels written
  Contact contact_;        // the reading's: the contact being read
  std::size_t read_ = 0;   // the reading's: the last row read
  std::size_t number_ = 0; // the writing's: the row being written
  int signal_ = 0;
  bool saveFailed_ = false;  // a label could not be saved, and the import stopped there
  bool unreadable_ = false;  // a record of the input could not be read, and the import stopped there
};

// Before the rows: what feeds the label's lines, shown for a dry run; the columns not used
// named otherwise.
void tellPlan(const ContactSource& source, const ImportOptions& options, const Templates& templates, std::ostream& out,
              std::ostream& err) {
  if (options.dryRun) {
    showPlan(source, templates, out);
  } else if (options.verbosity != Verbosity::Quiet) {
    for (const std::string& line : source.describeFields()) {
      if (line.starts_with("not used:")) err << kProgram << "columns " << line << "\n";
    }
  }
}

}  // namespace

namespace {

// `headerWithoutIcu`: whether the source's header, read before, was read otherwise for want of
// ICU.
int importFrom(ContactSource& source, const ImportOptions& options, console::Disk& disk, std::ostream& out,
               std::ostream& err, bool headerWithoutIcu, InputNamed input) {
  const std::optional<Templates> templates = parsedTemplates(options, source, err);
  if (!templates) return kNothingDone;
  source.keepNamed(templates->any());
  source.usedByTemplates(templates->columns());
  tellPlan(source, options, *templates, out, err);
  NamesThere existing;
  try {
    existing = namesInDirectory(disk);
  } catch (const console::RunError& error) {
    err << kProgram << "the current directory cannot be read: " << errorDescription(error) << "\n";
    return kNothingDone;
  }
  return ImportRun(source, options, *templates, std::move(existing), disk, out, err, headerWithoutIcu, std::move(input))
      .run();
}

}  // namespace

int importContacts(ContactSource& source, const ImportOptions& options, console::Disk& disk, std::ostream& out,
                   std::ostream& err, const std::string& shown) {
  return importFrom(source, options, disk, out, err, false, {shown, false});
}

int importCsv(std::istream& in, const std::string& source, const ImportOptions& options, console::Disk& disk,
              std::ostream& out, std::ostream& err) {
  try {
    TextDecoder text(in, options.encoding, exportHeader());
    const std::size_t before = readsWithoutIcu();
    CsvContactSource contacts(text, options.delimiter, options.columns, options.header, anyTemplate(options));
    return importFrom(contacts, options, disk, out, err, readsWithoutIcu() != before, {source, true});
  } catch (const CsvError& error) {
    err << kProgram << source;
    if (error.row > 0) err << ", row " << error.row;
    err << ": " << error.what() << "; nothing was imported\n";
  } catch (const DecodingError& error) {
    err << kProgram << source << ": " << error.what() << "; nothing was imported\n";
  } catch (const ReadError& error) {
    err << kProgram << error.what() << "; nothing was imported\n";
  }
  return kNothingDone;
}

}  // namespace bulk
