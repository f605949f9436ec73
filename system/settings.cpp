#include "system/settings.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdlib>
#include <string_view>

namespace host {

namespace {

// The C library's own rule for the variable that names a category's locale.
const char* firstNamed(const char* lcAll, const char* category, const char* lang) {
  for (const char* value : {lcAll, category, lang}) {
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

// A locale of that name for one category's mask; nothing when the system does not have it.
struct LoadedLocale {
  LoadedLocale(int mask, const std::string& name) : locale(::newlocale(mask, name.c_str(), locale_t{})) {}
  ~LoadedLocale() {
    if (locale != locale_t{}) ::freelocale(locale);
  }
  LoadedLocale(const LoadedLocale&) = delete;
  LoadedLocale& operator=(const LoadedLocale&) = delete;
  locale_t locale;
};

// Whether a locale's name says it uses UTF-8.
bool namesUtf8(const std::string& localeName) {
  std::string_view codeset = localeName;
  const std::size_t dot = codeset.find('.');
  if (dot == std::string_view::npos) return false;
  codeset = codeset.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  const auto named = [&](std::string_view want) {
    return codeset.size() == want.size() && strncasecmp(codeset.data(), want.data(), want.size()) == 0;
  };
  return named("UTF-8") || named("utf8");
}

}  // namespace

Environment processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> localeName(const Environment& environment, const char* category) {
  if (!environment) return std::nullopt;
  const std::optional<std::string> lcAll = environment("LC_ALL");
  const std::optional<std::string> own = environment(category);
  const std::optional<std::string> lang = environment("LANG");
  const char* name = firstNamed(text(lcAll), text(own), text(lang));
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

bool localeUsesUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* name = firstNamed(lcAll, lcCtype, lang);
  return name != nullptr && namesUtf8(name);
}

bool environmentUsesUtf8(const Environment& environment) {
  const std::optional<std::string> name = localeName(environment, "LC_CTYPE");
  return name && namesUtf8(*name);
}

std::string localeCodeset(const std::string& localeName) {
  // An empty name would be the process's own environment's locale.
  const LoadedLocale loaded(LC_CTYPE_MASK, localeName.empty() ? "C" : localeName);
  if (loaded.locale == locale_t{}) return {};
  const char* name = ::nl_langinfo_l(CODESET, loaded.locale);
  return name != nullptr ? name : "";
}

std::string ctypeCodeset(const Environment& environment) {
  const std::optional<std::string> name = localeName(environment, "LC_CTYPE");
  if (name && namesUtf8(*name)) return "UTF-8";
  return localeCodeset(name.value_or("C"));
}

std::string addressCountry(const Environment& environment) {
  const LoadedLocale loaded(LC_ADDRESS_MASK, localeName(environment, "LC_ADDRESS").value_or("C"));
  if (loaded.locale == locale_t{}) return {};
  const char* code = ::nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, loaded.locale);
  const std::string country = code != nullptr ? code : "";
  return country.size() == 2 ? country : "";
}

}  // namespace host
