#pragma once
// A command's options as one table: each row names an option (its long name, its letter),
// says whether it takes a value, how its help shows it and where its value goes. The same
// table parses the command line in the GNU forms (--name=value, --name value, -x value,
// -xvalue, bundled letters, unambiguous abbreviations of long names, "--" ending the
// options), prints the help's option lines, and refuses what it cannot take in the one form
// every command shares:
//
//   tagwell import: option "--columns" needs an argument
//   Try 'tagwell import --help' for more information.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace host {

// The exit status of a refused command line, the same for every command.
constexpr int kRefusedStatus = 2;

// A flag takes no value; a value option takes one; an answer (--help, --version) takes none,
// answers and ends the command line there.
enum class OptionKind { Flag, Value, Answer };

class OptionTable;

// Checks a value and keeps it; a problem refuses the command line. The problem is one line
// that follows the option's name as the user typed it ("takes 1 to 9, not \"0\"" after "-n"),
// which the command puts before it (see Refusal). A flag's check is given an empty value.
struct Take {
  std::function<std::optional<std::string>(std::string_view value)> take;
};

// Writes an answer (the help from the table, the version) and gives the exit status.
struct Answer {
  std::function<int(const OptionTable& table)> answer;
};

// Where an option goes: a flag sets a bool; a value is kept in a string or an optional string
// as given, or handed to a check.
using OptionTarget = std::variant<bool*, std::string*, std::optional<std::string>*, Take, Answer>;

struct Option {
  std::string_view name;       // the long name, without its "--"
  char letter = 0;             // the short name, or 0 for none
  OptionKind kind = OptionKind::Flag;
  std::string_view valueName;  // the value as the help names it (FILE, N); empty for a flag
  std::string_view help;       // its help, lines separated by '\n'; empty leaves the option out
  OptionTarget target;
};

// How the help lays its option lines out: the column the help texts start at, and what joins
// a long name to its value's name (' ' as in "--copies N", '=' as in "--stock=NAME").
struct HelpLayout {
  std::size_t column = 0;
  char valueJoin = ' ';
};

// Where options may stand: anywhere among the operands (as GNU programs permute them), or
// only before the first operand.
enum class OptionPlaces { Anywhere, BeforeOperands };

// How a refusal shows the text it was given: between quotation marks, and without them (for
// a file name suggested in a sentence), each made safe for the terminal it is read on.
struct ShownText {
  std::string (*quoted)(std::string_view text) = nullptr;
  std::string (*escaped)(std::string_view text) = nullptr;
};

// A command line the table did not take.
struct Refusal {
  std::string option;   // the long option ("--fit") whose value a check refused; empty otherwise
  std::string typed;    // that option as the user typed it ("-f", "--fi", "--fit"); empty otherwise
  std::string problem;  // what is wrong, in one line: a check's own words, or the table's whole line

  // The problem in one line naming the option as typed: "-n takes 1 to 9, not \"0\"".
  std::string told() const { return typed.empty() ? problem : typed + " " + problem; }
};

// What the table made of a command line: the operands in their order when the command is to
// run, or the exit status of an answer, or a refusal.
struct ParsedLine {
  std::vector<std::string> operands;
  std::optional<int> answered;
  std::optional<Refusal> refused;
  // Each option taken, by its long name ("--stock"), as the user last typed it ("-s"), for a
  // command that refuses its value after the parse.
  std::vector<std::pair<std::string, std::string>> typed;

  bool runs() const { return !answered && !refused; }
  // The option as the user typed it, or its long name when it was not given.
  std::string typedAs(std::string_view longName) const;
};

// The refusal of a command line of `command` ("tagwell import"): the problem, then where to
// look. Every refusal of every command has this form, whether the table or the command found
// the problem.
std::string refusalText(std::string_view command, std::string_view problem);
// Writes refusalText on standard error; returns kRefusedStatus.
int refuse(std::string_view command, std::string_view problem);

// The exit status of an answer (--help, --version) that could not be written.
constexpr int kAnswerNotWrittenStatus = 1;
// Writes an answer on standard output, all of it flushed: 0, or when it could not be written
// (a full disk, a pipe whose reader has gone) "COMMAND: write error: REASON" on standard error
// and kAnswerNotWrittenStatus.
int writeAnswer(std::string_view command, std::string_view text);

class OptionTable {
 public:
  // `command` names the refusals ("tagwell import"). Throws std::logic_error for a row whose
  // target does not fit its kind, or a long name or letter given twice.
  OptionTable(std::string_view command, std::vector<Option> options, HelpLayout layout, ShownText shown,
              OptionPlaces places = OptionPlaces::Anywhere);

  // Reads argv[1] on; the options' targets are filled (or checks called) in the order the
  // options stand, up to the first answer or refusal.
  ParsedLine parse(int argc, const char* const* argv) const;

  // The help's option lines, one row (and its continuation lines) per option with a help.
  std::string helpLines() const;

  // A refusal of this command's line (see host::refuse).
  int refuse(std::string_view problem) const { return host::refuse(command_, problem); }

  std::string_view command() const { return command_; }
  const std::vector<Option>& options() const { return options_; }

 private:
  std::optional<Refusal> take(const Option& option, std::string_view typed, std::string_view value,
                              ParsedLine& line) const;
  std::optional<Refusal> longOption(std::string_view word, int& at, int argc, const char* const* argv,
                                    ParsedLine& line) const;
  std::optional<Refusal> letters(std::string_view word, int& at, int argc, const char* const* argv,
                                 ParsedLine& line) const;
  Refusal refusal(std::string problem) const { return Refusal{std::string(), std::string(), std::move(problem)}; }

  std::string command_;
  std::vector<Option> options_;
  HelpLayout layout_;
  ShownText shown_;
  OptionPlaces places_;
};

}  // namespace host
