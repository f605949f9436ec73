#include "system/option_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

// Whether a row's target is one its kind can fill.
bool fits(const Option& option) {
  switch (option.kind) {
    case OptionKind::Flag:
      return std::holds_alternative<bool*>(option.target) || std::holds_alternative<Take>(option.target);
    case OptionKind::Value:
      return std::holds_alternative<std::string*>(option.target) ||
             std::holds_alternative<std::optional<std::string>*>(option.target) ||
             std::holds_alternative<Take>(option.target);
    case OptionKind::Answer:
      return std::holds_alternative<Answer>(option.target);
  }
  return false;
}

}  // namespace

OptionTable::OptionTable(std::string_view command, std::vector<Option> options, HelpLayout layout, ShownText shown,
                         OptionPlaces places)
    : command_(command), options_(std::move(options)), layout_(layout), shown_(shown), places_(places) {
  for (std::size_t i = 0; i < options_.size(); ++i) {
    const Option& option = options_[i];
    if (!fits(option)) throw std::logic_error("option --" + std::string(option.name) + ": its target does not fit");
    for (std::size_t j = 0; j < i; ++j) {
      if (options_[j].name == option.name || (option.letter != 0 && options_[j].letter == option.letter)) {
        throw std::logic_error("option --" + std::string(option.name) + " given twice");
      }
    }
  }
}

ParsedLine OptionTable::parse(int argc, const char* const* argv) const {
  ParsedLine line;
  bool optionsEnded = false;
  for (int at = 1; at < argc; ++at) {
    const std::string_view word = argv[at];
    // "-" alone is an operand (standard input), as is anything after "--".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      line.operands.emplace_back(word);
      if (places_ == OptionPlaces::BeforeOperands) optionsEnded = true;
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<Refusal> refused =
        word[1] == '-' ? longOption(word, at, argc, argv, line) : letters(word, at, argc, argv, line);
    if (refused) line.refused = std::move(refused);
    if (!line.runs()) {
      line.operands.clear();
      return line;
    }
  }
  return line;
}

// A long option, as typed or abbreviated: an exact name wins, else the one name it begins.
std::optional<Refusal> OptionTable::longOption(std::string_view word, int& at, int argc, const char* const* argv,
                                               ParsedLine& line) const {
  const std::size_t equals = word.find('=');
  const std::string_view typed = word.substr(0, equals);
  const std::string_view name = typed.substr(2);
  std::vector<const Option*> matches;
  for (const Option& option : options_) {
    if (option.name == name) {
      matches.assign(1, &option);
      break;
    }
    if (option.name.starts_with(name)) matches.push_back(&option);
  }
  if (matches.empty()) return refusal("unrecognized option " + shown_.quoted(typed));
  if (matches.size() > 1) {
    std::string all;
    for (const Option* match : matches) all += (all.empty() ? "--" : ", --") + std::string(match->name);
    return refusal("option " + shown_.quoted(typed) + " is ambiguous: " + all);
  }
  const Option& option = *matches.front();
  if (option.kind != OptionKind::Value) {
    if (equals != std::string_view::npos) return refusal("option " + shown_.quoted(typed) + " takes no argument");
    return take(option, typed, {}, line);
  }
  if (equals != std::string_view::npos) return take(option, typed, word.substr(equals + 1), line);
  if (at + 1 >= argc) return refusal("option " + shown_.quoted(typed) + " needs an argument");
  return take(option, typed, argv[++at], line);
}

// One or more letters after one "-": flags bundled, the last of them perhaps taking a value,
// the rest of the word or the next one.
std::optional<Refusal> OptionTable::letters(std::string_view word, int& at, int argc, const char* const* argv,
                                            ParsedLine& line) const {
  for (std::size_t i = 1; i < word.size(); ++i) {
    const std::string letter = std::string("-") + word[i];
    const Option* found = nullptr;
    for (const Option& option : options_) {
      if (option.letter == word[i]) found = &option;
    }
    if (found == nullptr) {
      if (word.size() == 2) return refusal("unrecognized option " + shown_.quoted(letter));
      // A file whose name starts with "-" is the likelier meaning of a word like "-dash.csv".
      return refusal("unrecognized option " + shown_.quoted(letter) + " in " + shown_.quoted(word) + " (write ./" +
                     shown_.escaped(word) + " for a file of that name)");
    }
    if (found->kind == OptionKind::Value) {
      if (i + 1 < word.size()) return take(*found, letter, word.substr(i + 1), line);
      if (at + 1 >= argc) return refusal("option " + shown_.quoted(letter) + " needs an argument");
      return take(*found, letter, argv[++at], line);
    }
    if (std::optional<Refusal> refused = take(*found, letter, {}, line)) return refused;
    if (!line.runs()) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Refusal> OptionTable::take(const Option& option, std::string_view typed, std::string_view value,
                                        ParsedLine& line) const {
  struct Visit {
    std::string_view value;
    const OptionTable& table;
    ParsedLine& line;
    std::optional<std::string> operator()(bool* flag) const {
      *flag = true;
      return std::nullopt;
    }
    std::optional<std::string> operator()(std::string* kept) const {
      *kept = value;
      return std::nullopt;
    }
    std::optional<std::string> operator()(std::optional<std::string>* kept) const {
      *kept = std::string(value);
      return std::nullopt;
    }
    std::optional<std::string> operator()(const Take& check) const { return check.take(value); }
    std::optional<std::string> operator()(const Answer& answer) const {
      line.answered = answer.answer(table);
      return std::nullopt;
    }
  };
  const std::string name = "--" + std::string(option.name);
  std::erase_if(line.typed, [&name](const auto& taken) { return taken.first == name; });
  line.typed.emplace_back(name, typed);
  std::optional<std::string> problem = std::visit(Visit{value, *this, line}, option.target);
  if (!problem) return std::nullopt;
  return Refusal{name, std::string(typed), std::move(*problem)};
}

std::string ParsedLine::typedAs(std::string_view longName) const {
  for (const auto& [name, as] : typed) {
    if (name == longName) return as;
  }
  return std::string(longName);
}

std::string OptionTable::helpLines() const {
  std::string lines;
  for (const Option& option : options_) {
    if (option.help.empty()) continue;
    std::string row = option.letter != 0 ? std::string("  -") + option.letter + ", " : std::string(6, ' ');
    row += "--" + std::string(option.name);
    if (!option.valueName.empty()) row += layout_.valueJoin + std::string(option.valueName);
    // A row too long for the column has its help two spaces after it.
    row.resize(std::max(row.size() + 2, layout_.column), ' ');
    std::string_view help = option.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      lines += row + std::string(help.substr(0, end)) + "\n";
      row.assign(layout_.column, ' ');
    }
    lines += row + std::string(help) + "\n";
  }
  return lines;
}

std::string refusalText(std::string_view command, std::string_view problem) {
  const std::string name(command);
  return name + ": " + std::string(problem) + "\nTry '" + name + " --help' for more information.\n";
}

int refuse(std::string_view command, std::string_view problem) {
  std::fputs(refusalText(command, problem).c_str(), stderr);
  return kRefusedStatus;
}

int writeAnswer(std::string_view command, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: write error: %s\n", std::string(command).c_str(), std::strerror(error));
  return kAnswerNotWrittenStatus;
}

}  // namespace host
