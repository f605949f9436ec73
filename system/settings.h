#pragma once
// The program's settings from outside: its environment variables, and what the locale they
// name says. Each entry reads them once (processEnvironment, and the locale facts it needs)
// and passes them to the components that use a setting, so that each can be given another
// environment (a test's) and none reads the process's own behind the entry's back.

#include <functional>
#include <optional>
#include <string>

namespace host {

// Looks up one variable of the environment; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The program's own environment.
Environment processEnvironment();

// The name of the locale in force for a category (LC_CTYPE, LC_ADDRESS...), as the C library
// picks it: the first of LC_ALL, the category's variable and LANG that is set and not empty;
// nothing when none is (the C locale). An empty environment has none set.
std::optional<std::string> localeName(const Environment& environment, const char* category);

// Whether the locale that LC_ALL, LC_CTYPE and LANG as given (nullptr: not set) name uses
// UTF-8, by its name: only its codeset tells (language[_territory][.codeset][@modifier]).
bool localeUsesUtf8(const char* lcAll, const char* lcCtype, const char* lang);
// Whether the environment's LC_CTYPE locale uses UTF-8, by its name alone: loading the
// locale would cost every start a few files and a third of a megabyte of tables.
bool environmentUsesUtf8(const Environment& environment);

// The character set of the locale of that name (its LC_CTYPE), as nl_langinfo gives it;
// empty for a locale the system does not have. The program's own locale is left as it was.
std::string localeCodeset(const std::string& localeName);

// The character set of the environment's LC_CTYPE locale: "UTF-8" when its name says so
// (nothing is loaded), otherwise the loaded locale's (the C locale's when none is named).
std::string ctypeCodeset(const Environment& environment);

// The country of the environment's LC_ADDRESS locale (its two-letter code), or empty.
std::string addressCountry(const Environment& environment);

}  // namespace host
