#include "bulk/csv/address_layouts.h"

#include <array>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "bulk/text/text_decoding.h"
#include "bulk/address/text_folding.h"
#include "console/quoted.h"
#include "label/label_fields.h"

namespace bulk {

namespace {

// The header names a part is known by. Several names stand in one entry, separated by "|";
// each is compared folded (case, blanks, punctuation and accents do not count).
struct Words {
  const char* names;
  Part part;
  PhoneKind phone = PhoneKind::Other;
  bool preferred = false;
};

// The names of the parts of a person and the columns of spreadsheets, in English, German,
// French, Spanish, Italian, Dutch, Portuguese, the Nordic languages and Polish; and the
// columns of Google Contacts, Outlook and Thunderbird that are not of a home or work address.
constexpr Words kPlainWords[] = {
    {"Display Name|Full Name|Formatted Name|Addressee|Recipient|Contact Name|Nom complet|Nombre completo|"
     "Nome completo|Vollstandiger Name|Volledige naam|Fullstandigt namn|Koko nimi|Imie i nazwisko",
     Part::FullName},
    {"Name|Nom|Naam|Namn|Navn|Nimi", Part::NameOrFamily},
    {"Nombre|Nome", Part::NameOrGiven},
    {"Title|Name Prefix|Prefix|Anrede|Civilite|Tratamiento", Part::Prefix},
    {"First Name|Given Name|Forename|Vorname|Prenom|Nombre de pila|Voornaam|Fornamn|Fornavn|Etunimi|Imie|"
     "Primeiro nome",
     Part::Given},
    {"Middle Name|Additional Name|Second Name|Zweiter Vorname|Tussenvoegsel", Part::Middle},
    {"Last Name|Family Name|Surname|Nachname|Familienname|Nom de famille|Apellido|Apellidos|Cognome|Achternaam|"
     "Efternamn|Efternavn|Etternavn|Sukunimi|Nazwisko|Apelido|Apelidos|Sobrenome|Ultimo nome",
     Part::Family},
    {"Suffix|Name Suffix", Part::Suffix},
    {"Company|Company Name|Organization|Organisation|Organization Name|Organization 1 - Name|Firma|Unternehmen|"
     "Societe|Entreprise|Empresa|Azienda|Societa|Bedrijf|Foretag|Yritys",
     Part::Organization},
    {"Address|Street|Street Address|Address Line 1|Address 1|Adresse|Strasse|Anschrift|Rue|Direccion|Calle|"
     "Domicilio|Indirizzo|Via|Adres|Straat|Adress|Gatuadress|Gata|Gade|Gate|Osoite|Katuosoite|Ulica|Morada|"
     "Endereco|Rua",
     Part::Street},
    {"Address Line 2|Address 2|Street 2|Address Line 3|Street 3|Adresszusatz|Complement d'adresse|Complemento",
     Part::Extended},
    {"PO Box|Post Office Box|Postfach|Boite postale|Apartado|Casella postale|Postbus|Box", Part::PoBox},
    {"City|Town|Locality|Suburb|Ort|Stadt|Wohnort|Ville|Commune|Ciudad|Localidad|Poblacion|Citta|Comune|Localita|"
     "Plaats|Woonplaats|Stad|Postort|By|Poststed|Kaupunki|Postitoimipaikka|Miasto|Miejscowosc|Cidade|Localidade",
     Part::Locality},
    {"State|Province|Region|County|State/Province|Bundesland|Kanton|Departement|Provincia|Comunidad|Regione|"
     "Provincie|Lan|Fylke|Wojewodztwo|Distrito|Estado",
     Part::Region},
    {"Zip|ZIP Code|Zipcode|Postcode|Post Code|Postal Code|PLZ|Postleitzahl|Code postal|CP|Codigo postal|CAP|"
     "Postnummer|Postnr|Postinumero|Kod pocztowy|Kod|CEP",
     Part::Postcode},
    {"Country|Country/Region|Nation|Land|Staat|Pays|Pais|Paese|Nazione|Maa|Kraj", Part::Country},
    {"Phone|Telephone|Tel|Phone Number|Telephone Number|Telefon|Telefonnummer|Telephone fixe|Telefono|Telefoon|"
     "Puhelin|Telefone|Tlf",
     Part::Phone},
    {"Mobile|Mobile Phone|Mobile Number|Cell|Cell Phone|Cellphone|Handy|Mobil|Mobiltelefon|Portable|Movil|"
     "Cellulare|Mobiel|Matkapuhelin|Telemovel|Celular|Komorka",
     Part::Phone, PhoneKind::Mobile},
    {"Home Phone|Home Phone 2", Part::Phone, PhoneKind::Home},
    {"Business Phone|Business Phone 2|Work Phone|Company Main Phone|Office Phone", Part::Phone, PhoneKind::Work},
    {"Other Phone|Car Phone|Radio Phone|Callback|Assistant's Phone|ISDN|TTY/TDD Phone", Part::Phone},
    {"Primary Phone", Part::Phone, PhoneKind::Other, true},
};

// The columns of a home, work or other address, Outlook's and Thunderbird's: a prefix and a
// part ("Home" "Street 2", "Business" "Country/Region", "Work" "ZipCode").
struct Prefix {
  const char* names;
  Where where;
};
constexpr Prefix kAddressPrefixes[] = {
    {"Home|Private", Where::Home},
    {"Business|Work|Office", Where::Work},
    {"Other", Where::Other},
};
constexpr Words kAddressParts[] = {
    {"Street|Address|Street Address|Address 1|Street 1", Part::Street},
    {"Street 2|Street 3|Address 2|Address 3|Extended Address", Part::Extended},
    {"PO Box|P.O. Box|Address PO Box", Part::PoBox},
    {"City|Town", Part::Locality},
    {"State|Region|Province|County", Part::Region},
    {"Postal Code|ZipCode|Zip|Postcode|Post Code", Part::Postcode},
    {"Country|Country/Region", Part::Country},
};

// Google's numbered columns: "Address 1 - Street", "Phone 2 - Value".
struct Numbered {
  const char* prefix;  // folded
  Words part;
};
constexpr Numbered kNumbered[] = {
    {"address", {"Label|Type", Part::AddressKind}},
    {"address", {"Street", Part::Street}},
    {"address", {"Extended Address", Part::Extended}},
    {"address", {"PO Box", Part::PoBox}},
    {"address", {"City", Part::Locality}},
    {"address", {"Region", Part::Region}},
    {"address", {"Postal Code", Part::Postcode}},
    {"address", {"Country", Part::Country}},
    {"phone", {"Label|Type", Part::PhoneKind}},
    {"phone", {"Value", Part::Phone}},
};

template <typename F>
void eachName(const char* names, F f) {
  std::string_view rest = names;
  for (;;) {
    const std::size_t bar = rest.find('|');
    f(foldedWord(rest.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
}

struct Tables {
  std::unordered_map<std::string, ColumnRole> plain;
  std::unordered_map<std::string, ColumnRole> numbered;  // by prefix and part, folded
};

const Tables& tables() {
  static Tables built;
  static std::once_flag once;
  std::call_once(once, [] {
    for (const Words& words : kPlainWords) {
      eachName(words.names, [&](const std::string& name) {
        built.plain.emplace(name, ColumnRole{words.part, Where::Other, words.phone, words.preferred, 0});
      });
    }
    for (const Prefix& prefix : kAddressPrefixes) {
      eachName(prefix.names, [&](const std::string& first) {
        for (const Words& words : kAddressParts) {
          eachName(words.names, [&](const std::string& second) {
            built.plain.emplace(first + second, ColumnRole{words.part, prefix.where, PhoneKind::Other, false, 0});
          });
        }
      });
    }
    for (const Numbered& numbered : kNumbered) {
      eachName(numbered.part.names, [&](const std::string& name) {
        built.numbered.emplace(std::string(numbered.prefix) + "#" + name,
                               ColumnRole{numbered.part.part, Where::Numbered, PhoneKind::Other, false, 0});
      });
    }
    // The label's own columns, from the one table of its fields.
    constexpr Part kLineParts[] = {Part::Line1, Part::Line2, Part::Line3, Part::Line4, Part::LabelPhone};
    for (std::size_t i = 0; i < label::kLabelFields.size(); ++i) {
      built.plain[foldedWord(label::kLabelFields[i].name)] = ColumnRole{kLineParts[i]};
      if (*label::kLabelFields[i].aliases) {
        eachName(label::kLabelFields[i].aliases, [&](const std::string& name) { built.plain[name] = ColumnRole{kLineParts[i]}; });
      }
    }
    built.plain[foldedWord(label::kFileColumn)] = ColumnRole{Part::File};
    eachName(label::kFileColumnAliases, [&](const std::string& name) { built.plain[name] = ColumnRole{Part::File}; });
  });
  return built;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool isLabelLine(Part part) {
  return part == Part::Line1 || part == Part::Line2 || part == Part::Line3 || part == Part::Line4;
}

}  // namespace

std::optional<ColumnRole> roleOfHeader(const std::string& header) {
  const std::string folded = foldedWord(header);
  if (folded.empty()) return std::nullopt;
  const Tables& known = tables();
  if (const auto found = known.plain.find(folded); found != known.plain.end()) return found->second;
  // A numbered column: a prefix, its number, the part.
  for (const char* prefix : {"address", "phone"}) {
    const std::string_view word = folded;
    if (!word.starts_with(prefix)) continue;
    std::size_t at = std::string_view(prefix).size();
    unsigned group = 0;
    const std::size_t digits = at;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9' && group < 1000) group = group * 10 + (word[at++] - '0');
    if (at == digits) continue;
    const auto found = known.numbered.find(std::string(prefix) + "#" + std::string(word.substr(at)));
    if (found == known.numbered.end()) continue;
    ColumnRole role = found->second;
    role.group = group;
    return role;
  }
  return std::nullopt;
}

MappingResult mappingOfHeader(const std::vector<std::string>& header, const char* where) {
  ColumnMapping mapping;
  bool given = false, family = false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = trimmed(header[i]);
    std::optional<ColumnRole> role = roleOfHeader(name);
    if (role && isLabelLine(role->part)) mapping.labelColumns = true;
    given = given || (role && role->part == Part::Given);
    family = family || (role && role->part == Part::Family);
    mapping.names.push_back(name);
    mapping.roles.push_back(role);
  }
  const std::string nameWord = foldedWord("name");
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) {
      const std::string& name = mapping.names[i];
      mapping.unused.push_back(name.empty() ? "(column " + std::to_string(i + 1) + ")" : console::quoted(name));
      continue;
    }
    if (mapping.labelColumns) {
      // Beside the label's own lines, as `tagwell export` used to write them, "name" is the
      // label file's name, and a phone is the label's phone.
      if (foldedWord(mapping.names[i]) == nameWord) role->part = Part::File;
      if (role->part == Part::Phone && role->where != Where::Numbered) role->part = Part::LabelPhone;
    }
    if (role->part == Part::NameOrFamily) role->part = given && !family ? Part::Family : Part::FullName;
    if (role->part == Part::NameOrGiven) role->part = family && !given ? Part::Given : Part::FullName;
  }
  // Each part fed by one column only, except those several columns add to (street lines,
  // phones).
  std::vector<std::pair<std::size_t, std::size_t>> seen;  // (key, position)
  bool feedsLabel = false;
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) continue;
    feedsLabel = feedsLabel || role->part != Part::File;
    if (role->part == Part::Extended || role->part == Part::Phone) continue;
    const std::size_t key = static_cast<std::size_t>(role->part) * 4096 + static_cast<std::size_t>(role->where) * 1024 + role->group;
    for (const auto& [other, at] : seen) {
      if (other == key) {
        return {std::nullopt, std::string(where) + " gives the same column twice (" + console::quoted(mapping.names[at]) +
                                  " and " + console::quoted(mapping.names[i]) + ")"};
      }
    }
    seen.emplace_back(key, i);
  }
  if (!feedsLabel) {
    return {std::nullopt, std::string(where) +
                              " names no column of an address (a name, street, city, postcode, country or phone, "
                              "as address books and spreadsheets name them, or line1 to line4); give them with "
                              "--columns"};
  }
  return {std::move(mapping), {}};
}

MappingResult mappingOfList(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    std::string entry = trimmed(std::string_view(list).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (entry == "-") entry.clear();
    if (!entry.empty() && !roleOfHeader(entry)) {
      return {std::nullopt, "--columns: " + console::quoted(entry) +
                                " is not a column (line1 to line4, phone, file, a part of an address as address books "
                                "name it, or - for a column not used)"};
    }
    names.push_back(std::move(entry));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  MappingResult result = mappingOfHeader(names, "--columns");
  if (result.mapping) result.mapping->unused.clear();
  return result;
}

namespace {

void addTo(std::string& part, const std::string& value) {
  if (value.empty()) return;
  if (!part.empty()) part += '\n';
  part += value;
}

PostalAddress& addressOf(Contact& contact, Where where) {
  switch (where) {
    case Where::Home:
      return contact.home;
    case Where::Work:
      return contact.work;
    default:
      return contact.other;
  }
}

void setAddressPart(PostalAddress& address, Part part, const std::string& value) {
  switch (part) {
    case Part::PoBox:
      address.poBox = value;
      break;
    case Part::Extended:
      addTo(address.extended, value);
      break;
    case Part::Street:
      address.street = value;
      break;
    case Part::Locality:
      address.locality = value;
      break;
    case Part::Region:
      address.region = value;
      break;
    case Part::Postcode:
      address.postcode = value;
      break;
    case Part::Country:
      address.country = value;
      break;
    default:
      break;
  }
}

// Google's label of a numbered address or phone: "Home", "Work", "Mobile", "* Home" (the star
// marks the primary one).
struct KindLabel {
  std::string folded;
  bool preferred = false;
};
KindLabel kindLabel(std::string_view label) {
  KindLabel kind;
  const std::size_t star = label.find_first_not_of(" ");
  kind.preferred = star != std::string_view::npos && label[star] == '*';
  kind.folded = foldedWord(label);
  return kind;
}

// Google writes a number's field with several numbers as "a ::: b".
std::string firstNumber(const std::string& value) {
  const std::size_t separator = value.find(":::");
  return separator == std::string::npos ? value : trimmed(std::string_view(value).substr(0, separator));
}

}  // namespace

// Empties a contact for the next row, keeping the room its texts took: every member this
// reader fills.
void clearContact(Contact& contact) {
  for (std::string* text : {&contact.formattedName, &contact.prefix, &contact.given, &contact.middle, &contact.family,
                            &contact.suffix, &contact.organization, &contact.problem}) {
    text->clear();
  }
  for (PostalAddress* address : {&contact.home, &contact.work, &contact.other}) {
    for (std::string* text : {&address->poBox, &address->extended, &address->street, &address->locality,
                              &address->region, &address->postcode, &address->country}) {
      text->clear();
    }
  }
  contact.phones.clear();
  contact.fileName.reset();
  contact.lines = {};
  contact.phone.reset();
  contact.named.clear();
}

void contactOfRow(const ColumnMapping& mapping, const CsvRow& row, bool keepNamed, Contact& contact) {
  clearContact(contact);
  const std::size_t count = mapping.roles.size();
  for (std::size_t i = count; i < row.fields.size(); ++i) {
    if (!row.fields[i].empty()) {
      contact.problem = "it has " + std::to_string(row.fields.size()) + " fields, the columns are " + std::to_string(count);
      return;
    }
  }
  // The numbered addresses and phones, placed by their labels once the row is read.
  struct NumberedAddress {
    unsigned group;
    PostalAddress address;
    KindLabel kind;
  };
  struct NumberedPhone {
    unsigned group;
    Phone phone;
    KindLabel kind;
  };
  std::vector<NumberedAddress> addresses;
  std::vector<NumberedPhone> phones;
  auto numberedAddress = [&](unsigned group) -> NumberedAddress& {
    for (NumberedAddress& address : addresses) {
      if (address.group == group) return address;
    }
    return addresses.emplace_back(NumberedAddress{group, {}, {}});
  };
  auto numberedPhone = [&](unsigned group) -> NumberedPhone& {
    for (NumberedPhone& phone : phones) {
      if (phone.group == group) return phone;
    }
    return phones.emplace_back(NumberedPhone{group, {}, {}});
  };

  for (std::size_t i = 0; i < count && i < row.fields.size(); ++i) {
    const std::string& value = row.fields[i];
    if (keepNamed && !mapping.names[i].empty()) contact.named.emplace_back(mapping.names[i], value);
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) continue;
    switch (role->part) {
      // The label's own columns as `tagwell export` writes them, a formula's guard taken away.
      case Part::File:
        if (!value.empty()) contact.fileName = std::string(unguardedField(value));
        break;
      case Part::Line1:
      case Part::Line2:
      case Part::Line3:
      case Part::Line4:
        contact.lines[static_cast<std::size_t>(role->part) - static_cast<std::size_t>(Part::Line1)] = unguardedField(value);
        break;
      case Part::LabelPhone:
        contact.phone = unguardedField(value);
        break;
      case Part::FullName:
        contact.formattedName = value;
        break;
      case Part::Prefix:
        contact.prefix = value;
        break;
      case Part::Given:
        contact.given = value;
        break;
      case Part::Middle:
        contact.middle = value;
        break;
      case Part::Family:
        contact.family = value;
        break;
      case Part::Suffix:
        contact.suffix = value;
        break;
      case Part::Organization:
        contact.organization = value;
        break;
      case Part::AddressKind:
        numberedAddress(role->group).kind = kindLabel(value);
        break;
      case Part::PhoneKind:
        numberedPhone(role->group).kind = kindLabel(value);
        break;
      case Part::Phone:
        if (role->where == Where::Numbered) {
          numberedPhone(role->group).phone.number = firstNumber(value);
        } else if (!value.empty()) {
          contact.phones.push_back(Phone{role->phone, role->preferred, value});
        }
        break;
      default:
        if (role->where == Where::Numbered) {
          setAddressPart(numberedAddress(role->group).address, role->part, value);
        } else {
          setAddressPart(addressOf(contact, role->where), role->part, value);
        }
        break;
    }
  }
  for (NumberedAddress& numbered : addresses) {
    if (numbered.address.empty()) continue;
    const std::string& kind = numbered.kind.folded;
    PostalAddress* slot = kind == "home" ? &contact.home : (kind == "work" || kind == "business") ? &contact.work : &contact.other;
    // A second address of a kind already given is kept as the other one, if that is free.
    if (!slot->empty()) slot = &contact.other;
    if (slot->empty()) *slot = std::move(numbered.address);
  }
  for (NumberedPhone& numbered : phones) {
    if (numbered.phone.number.empty()) continue;
    const std::string& kind = numbered.kind.folded;
    numbered.phone.kind = kind == "mobile" || kind == "cell" ? PhoneKind::Mobile
                          : kind == "home"                  ? PhoneKind::Home
                          : kind == "work"                  ? PhoneKind::Work
                                                            : PhoneKind::Other;
    numbered.phone.preferred = numbered.kind.preferred;
    contact.phones.push_back(std::move(numbered.phone));
  }
}

std::vector<std::string> describeMapping(const ColumnMapping& mapping) {
  struct Group {
    const char* what;
    std::vector<Part> parts;
  };
  const Group groups[] = {
      {"file name", {Part::File}},
      {"line 1", {Part::Line1}},
      {"line 2", {Part::Line2}},
      {"line 3", {Part::Line3}},
      {"line 4", {Part::Line4}},
      {"addressee",
       {Part::FullName, Part::Prefix, Part::Given, Part::Middle, Part::Family, Part::Suffix, Part::Organization}},
      {"street", {Part::Street, Part::Extended, Part::PoBox}},
      {"locality", {Part::Locality, Part::Region, Part::Postcode}},
      {"country", {Part::Country}},
      {"phone", {Part::LabelPhone, Part::Phone}},
  };
  std::vector<std::string> lines;
  for (const Group& group : groups) {
    std::string columns;
    for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
      const std::optional<ColumnRole>& role = mapping.roles[i];
      if (!role) continue;
      bool in = false;
      for (const Part part : group.parts) in = in || role->part == part;
      if (!in) continue;
      columns += (columns.empty() ? "" : ", ") + console::quoted(mapping.names[i].empty() ? "(column " + std::to_string(i + 1) + ")" : mapping.names[i]);
    }
    if (!columns.empty()) lines.push_back(std::string(group.what) + ": " + columns);
  }
  if (!mapping.unused.empty()) {
    std::string line = "not used:";
    for (std::size_t i = 0; i < mapping.unused.size(); ++i) line += (i ? ", " : " ") + mapping.unused[i];
    lines.push_back(line);
  }
  return lines;
}

CsvContactSource::CsvContactSource(TextDecoder& text, std::optional<char> delimiter,
                                   const std::optional<std::string>& columns, bool header)
    : text_(text), reader_(text, delimiter) {
  MappingResult result;
  if (columns) {
    result = mappingOfList(*columns);
    if (header) reader_.next(row_);
  } else {
    bool found = false;
    while ((found = reader_.next(row_)) && row_.fields.empty()) {
    }
    if (!found) throw CsvError(0, "there is no header row; name the columns in it, or give them with --columns");
    result = mappingOfHeader(row_.fields, "the header row");
  }
  if (!result.mapping) throw CsvError(0, result.error);
  mapping_ = std::move(*result.mapping);
}

bool CsvContactSource::next(Contact& contact, std::size_t& number) {
  if (!reader_.next(row_)) return false;
  number = row_.number;
  contactOfRow(mapping_, row_, keepNamed_, contact);
  return true;
}

std::vector<std::string> CsvContactSource::describeFields() const { return describeMapping(mapping_); }

std::string CsvContactSource::summaryNote() const {
  if (text_.found() == EncodingFound::Windows1252Fallback) return "read as Windows-1252, as it is not UTF-8";
  return {};
}

}  // namespace bulk
