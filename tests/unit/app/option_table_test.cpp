// The option table: the GNU forms of a command line, the refusals in their one form, and the
// help's option lines, all from one small table of a made-up command.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/quoted.h"
#include "system/option_table.h"
#include "tests/unit/app/argv.h"

namespace {

using host::OptionKind;

// What the made-up command's options fill.
struct Chosen {
  bool all = false;
  bool quiet = false;
  std::string columns;
  std::optional<std::string> line;
  std::optional<std::string> lineEnd;
  std::vector<std::string> codes;  // each --code, in order
  int copies = 1;

  bool operator==(const Chosen&) const = default;
};

// A command's options, as the commands write theirs: letters and long names, a flag, values
// kept as given and values checked, one value described with another, and an answer.
class OptionTableTest : public testing::Test {
 protected:
  host::OptionTable table(host::OptionPlaces places = host::OptionPlaces::Anywhere) {
    return host::OptionTable(
        "tool run",
        {
            {"all", 'a', OptionKind::Flag, "", "every file", &chosen.all},
            {"columns", 0, OptionKind::Value, "LIST", "the columns in order,\nseparated by commas", &chosen.columns},
            {"copies", 'n', OptionKind::Value, "N", "copies of each",
             host::Take{[this](std::string_view value) -> std::optional<std::string> {
               if (value.size() != 1 || value[0] < '1' || value[0] > '9') {
                 return "takes 1 to 9, not " + console::quoted(value);
               }
               chosen.copies = value[0] - '0';
               return std::nullopt;
             }}},
            {"code", 'c', OptionKind::Value, "C", "a code to send first",
             host::Take{[this](std::string_view value) -> std::optional<std::string> {
               chosen.codes.emplace_back(value);
               return std::nullopt;
             }}},
            {"line", 0, OptionKind::Value, "TEMPLATE", "line 1 from a template;\n--line-end alike", &chosen.line},
            {"line-end", 0, OptionKind::Value, "TEMPLATE", "", &chosen.lineEnd},
            {"quiet", 'q', OptionKind::Flag, "", "say nothing", &chosen.quiet},
            {"a-very-long-option", 0, OptionKind::Flag, "", "a row longer than the column",
             host::Take{[](std::string_view) { return std::optional<std::string>(); }}},
            {"help", 'h', OptionKind::Answer, "", "show this help and exit",
             host::Answer{[this](const host::OptionTable&) { return ++answers; }}},
        },
        {.column = 20, .valueJoin = ' '}, {console::quoted, console::escapedControls}, places);
  }

  Chosen chosen;
  int answers = 0;  // the status the answer gives: how many times it was called
};

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the command's name
  Chosen chosen;
  std::vector<std::string> operands;
};

TEST_F(OptionTableTest, TakesTheGnuForms) {
  const auto with = [](auto change) {
    Chosen c;
    change(c);
    return c;
  };
  const LineCase cases[] = {
      {"long value after =", {"--columns=a,b"}, with([](Chosen& c) { c.columns = "a,b"; }), {}},
      {"long value as the next word", {"--columns", "a,b"}, with([](Chosen& c) { c.columns = "a,b"; }), {}},
      {"empty value after =", {"--line="}, with([](Chosen& c) { c.line = ""; }), {}},
      {"the next word whatever it is", {"--columns", "--all"}, with([](Chosen& c) { c.columns = "--all"; }), {}},
      {"letter with its value joined", {"-n3"}, with([](Chosen& c) { c.copies = 3; }), {}},
      {"letter with its value next", {"-n", "3"}, with([](Chosen& c) { c.copies = 3; }), {}},
      {"bundled flags", {"-qa"}, with([](Chosen& c) { c.quiet = c.all = true; }), {}},
      {"bundled flags ending in a value", {"-aqn4"}, with([](Chosen& c) { c.all = c.quiet = true, c.copies = 4; }), {}},
      {"a value letter takes the rest", {"-cqa"}, with([](Chosen& c) { c.codes = {"qa"}; }), {}},
      {"abbreviated", {"--col=x", "--qu"}, with([](Chosen& c) { c.columns = "x", c.quiet = true; }), {}},
      {"an exact name before a longer one", {"--line", "L"}, with([](Chosen& c) { c.line = "L"; }), {}},
      {"the longer one abbreviated", {"--line-e=E"}, with([](Chosen& c) { c.lineEnd = "E"; }), {}},
      {"options among operands", {"x", "--all", "y"}, with([](Chosen& c) { c.all = true; }), {"x", "y"}},
      {"- is an operand", {"-", "-q"}, with([](Chosen& c) { c.quiet = true; }), {"-"}},
      {"-- ends the options", {"-q", "--", "-a", "--all"}, with([](Chosen& c) { c.quiet = true; }), {"-a", "--all"}},
      {"in their order, the last value kept", {"-n2", "--copies=5", "-c1", "--code", "2"},
       with([](Chosen& c) { c.copies = 5, c.codes = {"1", "2"}; }), {}},
      {"the empty word is an operand", {""}, Chosen{}, {""}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    chosen = Chosen{};
    const Argv line(c.arguments);
    const host::ParsedLine parsed = table().parse(line.argc(), line.argv());
    EXPECT_TRUE(parsed.runs());
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(parsed.operands, c.operands);
  }
}

TEST_F(OptionTableTest, OptionsBeforeTheFirstOperandOnlyWhereTheCommandSaysSo) {
  const Argv line({"--quiet", "file", "--all", "-n3"});
  const host::ParsedLine parsed = table(host::OptionPlaces::BeforeOperands).parse(line.argc(), line.argv());
  EXPECT_TRUE(parsed.runs());
  EXPECT_TRUE(chosen.quiet);
  EXPECT_FALSE(chosen.all);
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"file", "--all", "-n3"}));
}

struct RefusalCase {
  std::vector<std::string> arguments;
  std::string problem;
  std::string option = "";  // the option a check refused
  std::string typed = "";   // that option as it was typed
};

TEST_F(OptionTableTest, RefusesWhatItCannotTakeInOneLine) {
  const RefusalCase cases[] = {
      {{"--bogus"}, "unrecognized option \"--bogus\""},
      {{"file", "--colums=a,b"}, "unrecognized option \"--colums\""},
      {{"-x"}, "unrecognized option \"-x\""},
      {{"-qx"}, "unrecognized option \"-x\" in \"-qx\" (write ./-qx for a file of that name)"},
      {{"-dash.csv"}, "unrecognized option \"-d\" in \"-dash.csv\" (write ./-dash.csv for a file of that name)"},
      {{"--quiet=yes"}, "option \"--quiet\" takes no argument"},
      {{"--qu=yes"}, "option \"--qu\" takes no argument"},
      {{"--help=yes"}, "option \"--help\" takes no argument"},
      {{"--columns"}, "option \"--columns\" needs an argument"},
      {{"--col"}, "option \"--col\" needs an argument"},
      {{"-n"}, "option \"-n\" needs an argument"},
      {{"-qn"}, "option \"-n\" needs an argument"},
      {{"--co", "x"}, "option \"--co\" is ambiguous: --columns, --copies, --code"},
      {{"--li=x"}, "option \"--li\" is ambiguous: --line, --line-end"},
      // A check's refusal names the option as it was typed.
      {{"--copies=0"}, "takes 1 to 9, not \"0\"", "--copies", "--copies"},
      {{"--cop", "0"}, "takes 1 to 9, not \"0\"", "--copies", "--cop"},
      {{"-an", "12"}, "takes 1 to 9, not \"12\"", "--copies", "-n"},
      {{"-n0"}, "takes 1 to 9, not \"0\"", "--copies", "-n"},
      // The first refusal is the one told.
      {{"--bogus", "-x"}, "unrecognized option \"--bogus\""},
      // Nothing typed reaches the terminal as a command.
      {{"--\x1b]2;X\a"}, "unrecognized option \"--\\x1b]2;X\\x07\""},
      {{"-a\x1b[2J"}, "unrecognized option \"-\\x1b\" in \"-a\\x1b[2J\" (write ./-a\\x1b[2J for a file of that name)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Argv line(c.arguments);
    const host::ParsedLine parsed = table().parse(line.argc(), line.argv());
    ASSERT_TRUE(parsed.refused);
    EXPECT_EQ(parsed.refused->problem, c.problem);
    EXPECT_EQ(parsed.refused->option, c.option);
    EXPECT_EQ(parsed.refused->typed, c.typed);
    EXPECT_EQ(parsed.refused->told(), c.typed.empty() ? c.problem : c.typed + " " + c.problem);
    EXPECT_FALSE(parsed.answered);
    EXPECT_EQ(parsed.operands, std::vector<std::string>{}) << "a refused line runs nothing";
  }
}

// A value refused after the parse (a stock that is not there) names its option as the user
// last typed it.
TEST_F(OptionTableTest, KeepsEachOptionAsItWasTyped) {
  const Argv line({"-n3", "--col=a", "--copies", "4", "-q", "file"});
  const host::ParsedLine parsed = table().parse(line.argc(), line.argv());
  ASSERT_TRUE(parsed.runs());
  EXPECT_EQ(parsed.typedAs("--copies"), "--copies") << "the last of -n and --copies";
  EXPECT_EQ(parsed.typedAs("--columns"), "--col");
  EXPECT_EQ(parsed.typedAs("--quiet"), "-q");
  EXPECT_EQ(parsed.typedAs("--all"), "--all") << "not given: its long name";
}

// The first option that answers ends the line: what stands after it is not looked at, what
// stands before it is.
TEST_F(OptionTableTest, AnAnswerEndsTheLine) {
  const struct {
    std::vector<std::string> arguments;
    bool answered;
    bool refused;
  } cases[] = {
      {{"--help", "--bogus"}, true, false}, {{"-qh", "-x"}, true, false},        {{"-hx"}, true, false},
      {{"--he"}, true, false},              {{"file", "-h"}, true, false},        {{"--bogus", "--help"}, false, true},
      {{"-xh"}, false, true},               {{"--", "--help"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    answers = 0;
    const Argv line(c.arguments);
    const host::ParsedLine parsed = table().parse(line.argc(), line.argv());
    EXPECT_EQ(parsed.answered, c.answered ? std::optional<int>(1) : std::nullopt);
    EXPECT_EQ(answers, c.answered ? 1 : 0);
    EXPECT_EQ(parsed.refused.has_value(), c.refused);
    EXPECT_EQ(parsed.runs(), !c.answered && !c.refused);
  }
}

TEST_F(OptionTableTest, TheHelpLinesComeFromTheTable) {
  EXPECT_EQ(table().helpLines(),
            "  -a, --all         every file\n"
            "      --columns LIST  the columns in order,\n"
            "                    separated by commas\n"
            "  -n, --copies N    copies of each\n"
            "  -c, --code C      a code to send first\n"
            "      --line TEMPLATE  line 1 from a template;\n"
            "                    --line-end alike\n"
            "  -q, --quiet       say nothing\n"
            "      --a-very-long-option  a row longer than the column\n"
            "  -h, --help        show this help and exit\n");
}

TEST(OptionTable, TheHelpJoinsAValueAsTheCommandWrites) {
  std::string stock;
  const host::OptionTable table("tool", {{"stock", 's', OptionKind::Value, "NAME", "the stock", &stock}},
                                {.column = 22, .valueJoin = '='}, {console::quoted, console::escapedControls});
  EXPECT_EQ(table.helpLines(), "  -s, --stock=NAME    the stock\n");
}

TEST(OptionTable, EveryRefusalHasTheOneForm) {
  EXPECT_EQ(host::refusalText("tagwell print", "name at least one label file"),
            "tagwell print: name at least one label file\nTry 'tagwell print --help' for more information.\n");
  EXPECT_EQ(host::kRefusedStatus, 2);
}

// A table that could not parse as it reads is a mistake of the program, found at once.
TEST(OptionTable, ATableThatCannotWorkIsRefusedWhenMade) {
  bool flag = false;
  std::string text;
  const host::ShownText shown{console::quoted, console::escapedControls};
  const std::vector<std::vector<host::Option>> tables = {
      {{"count", 'n', OptionKind::Value, "N", "a count", &flag}},
      {{"all", 'a', OptionKind::Flag, "", "all", &text}},
      {{"help", 'h', OptionKind::Answer, "", "help", &flag}},
      {{"all", 'a', OptionKind::Flag, "", "all", &flag}, {"all", 0, OptionKind::Flag, "", "again", &flag}},
      {{"all", 'a', OptionKind::Flag, "", "all", &flag}, {"any", 'a', OptionKind::Flag, "", "any", &flag}},
  };
  for (const std::vector<host::Option>& options : tables) {
    EXPECT_THROW(host::OptionTable("tool", options, {}, shown), std::logic_error) << options.back().name;
  }
  EXPECT_NO_THROW(host::OptionTable("tool", {{"all", 'a', OptionKind::Flag, "", "all", &flag}}, {}, shown));
}

}  // namespace
