// The settings from outside: the environment given, never the process's, and what the locale
// it names says (the character set typed characters arrive in, the home country).

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <optional>
#include <string>

#include "system/settings.h"
#include "tests/support/process_variables.h"

namespace {

// UTF-8 or the ASCII stand-ins, by the codeset the locale's name gives, taken from the first
// of LC_ALL, LC_CTYPE and LANG that is set and not empty.
struct LocaleCase {
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  bool utf8;
};

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, CodesetOfTheLocaleInForce) {
  const LocaleCase& c = GetParam();
  EXPECT_EQ(host::localeUsesUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
      << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
}

INSTANTIATE_TEST_SUITE_P(
    Names, LocaleTest,
    ::testing::Values(LocaleCase{nullptr, nullptr, nullptr, false}, LocaleCase{nullptr, nullptr, "C.UTF-8", true},
                      LocaleCase{nullptr, nullptr, "en_GB.utf8", true}, LocaleCase{nullptr, nullptr, "de_DE.UTF-8@euro", true},
                      LocaleCase{nullptr, nullptr, "C", false}, LocaleCase{nullptr, nullptr, "POSIX", false},
                      LocaleCase{nullptr, nullptr, "en_US", false}, LocaleCase{nullptr, nullptr, "en_US.ISO-8859-1", false},
                      LocaleCase{nullptr, nullptr, "en_US.UTF-16", false}, LocaleCase{nullptr, nullptr, "xx.UTF-8x", false},
                      LocaleCase{"C", nullptr, "C.UTF-8", false}, LocaleCase{"", "C.UTF-8", "C", true},
                      LocaleCase{nullptr, "POSIX", "en_US.UTF-8", false}, LocaleCase{"", "", "C.UTF-8", true}));

}  // namespace

namespace {

// The character set of a locale named in the environment given, read without touching the
// program's own locale.
TEST(LocaleCodesetTest, ACodesetIsReadByTheLocalesName) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(host::localeCodeset("C.UTF-8"), "UTF-8");
  EXPECT_EQ(host::localeCodeset("C"), "ANSI_X3.4-1968");
  EXPECT_EQ(host::localeCodeset("tagwell_NOWHERE.NOSET"), "");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace

namespace {

using Variables = std::map<std::string, std::string>;

host::Environment environmentOf(Variables variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The process's own locale names another locale than every case below expects, so a reading
// of it shows.
class ProcessLocale : public ::testing::Test {
 private:
  testing_support::ProcessVariables process_{{{"LC_ALL", "C.UTF-8"}}};
};

struct CodesetCase {
  const char* name;
  Variables given;
  const char* codeset;
};

void PrintTo(const CodesetCase& c, std::ostream* out) { *out << c.name; }

class CtypeCodesetTest : public ProcessLocale, public ::testing::WithParamInterface<CodesetCase> {};

TEST_P(CtypeCodesetTest, IsTheCodesetOfTheLocaleTheEnvironmentNames) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(host::ctypeCodeset(environmentOf(GetParam().given)), GetParam().codeset);
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << "the program's own locale is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Environments, CtypeCodesetTest,
    ::testing::Values(CodesetCase{"noneNamed", {}, "ANSI_X3.4-1968"},
                      CodesetCase{"langUtf8", {{"LANG", "C.UTF-8"}}, "UTF-8"},
                      CodesetCase{"ctypeNamedUtf8", {{"LC_CTYPE", "C.utf8"}, {"LANG", "C"}}, "UTF-8"},
                      CodesetCase{"allOverCtype", {{"LC_ALL", "POSIX"}, {"LC_CTYPE", "C.UTF-8"}}, "ANSI_X3.4-1968"},
                      CodesetCase{"emptyAllPassesOn", {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, "UTF-8"},
                      CodesetCase{"anotherCategoryIsNotRead", {{"LC_ADDRESS", "C.UTF-8"}}, "ANSI_X3.4-1968"},
                      CodesetCase{"aLocaleTheSystemLacks", {{"LANG", "tagwell_NOWHERE.ISO-8859-1"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessLocale, TheLocaleNameIsTheFirstSetOfAllCategoryAndLang) {
  EXPECT_EQ(host::localeName(host::Environment{}, "LC_ADDRESS"), std::nullopt);
  EXPECT_EQ(host::localeName(environmentOf({}), "LC_ADDRESS"), std::nullopt);
  EXPECT_EQ(host::localeName(environmentOf({{"LANG", "de_DE"}, {"LC_ADDRESS", "fr_FR"}}), "LC_ADDRESS"), "fr_FR");
  EXPECT_EQ(host::localeName(environmentOf({{"LANG", "de_DE"}, {"LC_ADDRESS", "fr_FR"}}), "LC_CTYPE"), "de_DE");
  EXPECT_EQ(host::localeName(environmentOf({{"LC_ALL", "it_IT"}, {"LC_ADDRESS", "fr_FR"}}), "LC_ADDRESS"), "it_IT");
  EXPECT_EQ(host::localeName(environmentOf({{"LC_ALL", ""}, {"LC_ADDRESS", ""}, {"LANG", "nl_NL"}}), "LC_ADDRESS"),
            "nl_NL");
}

// A locale without a country (the C locales), one the system lacks, and none: no country.
TEST_F(ProcessLocale, NoCountryComesFromALocaleWithoutOne) {
  for (const Variables& given : {Variables{}, Variables{{"LC_ADDRESS", "C.UTF-8"}}, Variables{{"LANG", "POSIX"}},
                                 Variables{{"LC_ADDRESS", "tagwell_NOWHERE"}}}) {
    EXPECT_EQ(host::addressCountry(environmentOf(given)), "");
  }
}

}  // namespace
