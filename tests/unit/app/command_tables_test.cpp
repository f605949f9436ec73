// The commands' own tables: what each command line asks of import, export and print once
// parsed and checked, the refusals the commands add to the table's, and the help each table
// writes, which the bash completion reads.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/bulk_command_lines.h"
#include "app/command_line.h"
#include "tests/unit/app/argv.h"
#include "tests/unit/bulk/without_icu.h"

namespace {

template <typename Request>
Request requested(std::variant<Request, int> parsed) {
  EXPECT_TRUE(std::holds_alternative<Request>(parsed)) << "ended with " << std::get<int>(parsed);
  return std::holds_alternative<Request>(parsed) ? std::get<Request>(std::move(parsed)) : Request{};
}

TEST(CommandTables, ImportOptionsReachTheImport) {
  Argv line({"--columns=name,-,city", "--header", "-qv", "--line3", "{City}", "--phone={Tel}", "--delim", "tab",
             "--address", "work", "--home-country", "US", "contacts.csv"},
            "import");
  const app::ImportRequest request = requested(app::importRequest(line.argc(), line.argv()));
  const bulk::ImportOptions& o = request.options;
  EXPECT_EQ(request.source, "contacts.csv");
  EXPECT_EQ(o.columns, "name,-,city");
  EXPECT_TRUE(o.header);
  EXPECT_EQ(o.verbosity, bulk::Verbosity::Verbose) << "the last of -q and -v";
  EXPECT_EQ(o.lineTemplates[0], std::nullopt);
  EXPECT_EQ(o.lineTemplates[2], "{City}");
  EXPECT_EQ(o.phoneTemplate, "{Tel}");
  EXPECT_EQ(o.delimiter, '\t');
  EXPECT_EQ(o.address.choice, bulk::AddressChoice::Work);
  EXPECT_EQ(o.address.homeCountry, "US");
  EXPECT_FALSE(o.dryRun || o.replace || o.encoding || o.keepEmpty || o.unique);
  EXPECT_TRUE(o.transliterate) << "closest forms by default";

  Argv other({"-", "--dry-run", "--transliterate", "--strict", "--replace", "--encoding", "WINDOWS-1252",
              "--home-country=none", "--delimiter=;", "--keep-empty", "--unique"},
             "import");
  const app::ImportRequest second = requested(app::importRequest(other.argc(), other.argv()));
  EXPECT_EQ(second.source, "-");
  EXPECT_TRUE(second.options.dryRun && second.options.replace && second.options.keepEmpty && second.options.unique);
  EXPECT_FALSE(second.options.transliterate) << "the later of --transliterate and --strict";
  EXPECT_EQ(second.options.encoding, "WINDOWS-1252");
  EXPECT_EQ(second.options.address.homeCountry, "") << "none: no home country, not the locale's";
  EXPECT_EQ(second.options.delimiter, ';');
  EXPECT_EQ(second.options.verbosity, bulk::Verbosity::Normal);
}

TEST(CommandTables, PrintAndExportOptionsReachTheirRuns) {
  Argv print({"-n3", "-c", "elite", "--code=1", "-qp", "LPT2", "A.TGW", "-"}, "print");
  const app::PrintRequest request = requested(app::printRequest(print.argc(), print.argv()));
  EXPECT_EQ(request.run.copies, 3u);
  EXPECT_EQ(request.run.codes, (std::vector<std::size_t>{2, 0})) << "elite, then the first code";
  EXPECT_EQ(request.port, 1u);
  EXPECT_EQ(request.run.port, "LPT2");
  EXPECT_TRUE(request.quiet);
  EXPECT_FALSE(request.all);
  EXPECT_EQ(request.names, (std::vector<std::string>{"A.TGW", "-"}));

  Argv all({"--all"}, "print");
  const app::PrintRequest every = requested(app::printRequest(all.argc(), all.argv()));
  EXPECT_TRUE(every.all);
  EXPECT_EQ(every.run.copies, 1u);
  EXPECT_EQ(every.port, 0u);

  Argv exporting({"B.TGW", "--raw", "A.TGW"}, "export");
  const app::ExportRequest exported = requested(app::exportRequest(exporting.argc(), exporting.argv()));
  EXPECT_TRUE(exported.options.raw);
  EXPECT_EQ(exported.names, (std::vector<std::string>{"B.TGW", "A.TGW"}));
}

// The status a command line ended with, or -1 when it is to run.
template <typename Request>
int endedWith(const std::variant<Request, int>& parsed) {
  return std::holds_alternative<int>(parsed) ? std::get<int>(parsed) : -1;
}

struct RefusedLine {
  std::vector<std::string> arguments;  // arguments[0] the command
  std::string problem;
};

// What the commands check beyond the table, refused in the same form as the table's own.
TEST(CommandTables, TheCommandsChecksRefuseInTheOneForm) {
  const RefusedLine cases[] = {
      {{"import"}, "name one address list (CSV, vCard, or a workbook), or - for standard input"},
      {{"import", "a.csv", "b.csv"}, "name one address list (CSV, vCard, or a workbook), or - for standard input"},
      {{"import", "--header", "a.csv"}, "--header goes with --columns"},
      {{"import", "--delimiter", "::", "a.csv"}, "--delimiter takes , or ; or tab, not \"::\""},
      {{"import", "--address=office", "a.csv"}, "--address takes home, work, shipping or billing, not \"office\""},
      {{"import", "--home-country", "Narnia", "a.csv"},
       "--home-country takes a country's ISO code (US, DE ...) or none, not \"Narnia\""},
      {{"import", "--line", "x", "a.csv"}, "option \"--line\" is ambiguous: --line1, --line2, --line3, --line4"},
      {{"print"}, "name at least one label file, - to read names, or --all"},
      {{"print", "-a", "A.TGW"}, "-a prints every label file: name none beside it"},
      {{"print", "--all", "A.TGW"}, "--all prints every label file: name none beside it"},
      {{"print", "--copies", "16777217", "A.TGW"},
       "--copies takes a whole number from 1 to 16777216, not \"16777217\""},
      // A value refused names its option as it was typed.
      {{"print", "-n", "0", "A.TGW"}, "-n takes a whole number from 1 to 16777216, not \"0\""},
      {{"print", "-c9", "A.TGW"}, "-c takes 1 to 5 or the word of a code, not \"9\""},
      {{"import", "--addr", "office", "a.csv"}, "--addr takes home, work, shipping or billing, not \"office\""},
      {{"print", "--port=lpt1", "A.TGW"}, "--port takes LPT1, LPT2 or LPT3, not \"lpt1\""},
      {{"export", "--raw=yes"}, "option \"--raw\" takes no argument"},
  };
  for (const RefusedLine& c : cases) {
    const std::string command = c.arguments.front();
    SCOPED_TRACE(command + " " + c.problem);
    Argv line(std::vector<std::string>(c.arguments.begin() + 1, c.arguments.end()), command);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = command == "import"  ? endedWith(app::importRequest(line.argc(), line.argv()))
                       : command == "print" ? endedWith(app::printRequest(line.argc(), line.argv()))
                                            : endedWith(app::exportRequest(line.argc(), line.argv()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), host::refusalText("tagwell " + command, c.problem));
    EXPECT_EQ(status, 2);
  }
}

// Without ICU the home country is still taken as a code of two or three letters or an English
// name; a name the program does not know may be one only ICU knows, and the refusal says so.
TEST(CommandTables, TheHomeCountryIsCheckedWithoutIcu) {
  const bulk_testing::WithoutIcu missing;
  for (const auto& [given, code] : {std::pair{"US", "US"}, {"de", "DE"}, {"AUT", "AT"}, {"Germany", "DE"},
                                    {"united kingdom", "GB"}, {"none", ""}}) {
    Argv line({"--home-country", given, "a.csv"}, "import");
    EXPECT_EQ(requested(app::importRequest(line.argc(), line.argv())).options.address.homeCountry, code) << given;
  }
  for (const auto& [given, problem] :
       {std::pair{"Allemagne", "--home-country takes a country's ISO code (US, DE ...) or none, not \"Allemagne\" "
                               "(country names in other languages are not recognised: libicu is missing)"},
        {"XX", "--home-country takes a country's ISO code (US, DE ...) or none, not \"XX\""}}) {
    Argv line({"--home-country", given, "a.csv"}, "import");
    testing::internal::CaptureStderr();
    EXPECT_EQ(endedWith(app::importRequest(line.argc(), line.argv())), 2) << given;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), host::refusalText("tagwell import", problem)) << given;
  }
}

// Each table's help: rows within 79 columns, and every option named there, in a row of its
// own or in another's text ("--line2, --line3, --line4 and --phone alike"), as the bash
// completion finds them.
TEST(CommandTables, EveryOptionIsNamedInItsCommandsHelp) {
  bulk::ImportOptions import;
  std::optional<std::string> homeCountry;
  bulk::ExportOptions exporting;
  app::PrintRequest print;
  const host::OptionTable tables[] = {app::commandLineOptions(), app::importOptions(import, homeCountry),
                                      app::exportOptions(exporting), app::printOptions(print)};
  for (const host::OptionTable& table : tables) {
    SCOPED_TRACE(table.command());
    const std::string help = table.helpLines();
    for (std::size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
      EXPECT_LE(end - at, 79u) << help.substr(at, end - at);
    }
    for (const host::Option& option : table.options()) {
      const std::string name = "--" + std::string(option.name);
      std::size_t named = 0;
      for (std::size_t at = help.find(name); at != std::string::npos; at = help.find(name, at + 1)) {
        const char after = at + name.size() < help.size() ? help[at + name.size()] : '\n';
        named += std::string_view(" ,\n=").find(after) != std::string_view::npos;
      }
      EXPECT_GE(named, 1u) << name;
      if (option.help.empty()) continue;
      const std::string row = (option.letter != 0 ? std::string("  -") + option.letter + ", " : "      ") + name;
      EXPECT_NE(("\n" + help).find("\n" + row), std::string::npos) << name << " has no row of its own";
    }
  }
}

}  // namespace
