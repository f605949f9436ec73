#include "bulk/csv/header_words.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "bulk/address/text_folding.h"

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

// The layouts the words above know, for --formats: each line names the exports whose header
// words are in the tables, so that a layout added to them is added here beside them.
constexpr const char* kLayouts[] = {
    "Google Contacts, in both its forms (Name, Given Name ...; Address 1 - Street ...)",
    "Outlook (Home Street, Business City ...) and Outlook.com",
    "Thunderbird (Home Address, Work City ...)",
    "spreadsheets with columns in English, German, French, Spanish, Italian, Dutch, Portuguese, the Nordic "
    "languages and Polish (Name, Strasse, PLZ, Ort; Nom, Ville ...)",
    "the label's own columns, as 'tagwell export' writes them",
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
    for (std::size_t i = 0; i < label::kLabelFields.size(); ++i) {
      built.plain[foldedWord(label::kLabelFields[i].name)] = labelFieldRole(i);
      if (*label::kLabelFields[i].aliases) {
        eachName(label::kLabelFields[i].aliases,
                 [&](const std::string& name) { built.plain[name] = labelFieldRole(i); });
      }
    }
    built.plain[foldedWord(label::kFileColumn)] = ColumnRole{Part::File};
    eachName(label::kFileColumnAliases, [&](const std::string& name) { built.plain[name] = ColumnRole{Part::File}; });
  });
  return built;
}

}  // namespace

std::span<const char* const> csvLayouts() { return kLayouts; }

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
    while (at < word.size() && word[at] >= '0' && word[at] <= '9' && group < 1000) {
      group = group * 10 + (word[at++] - '0');
    }
    if (at == digits) continue;
    const auto found = known.numbered.find(std::string(prefix) + "#" + std::string(word.substr(at)));
    if (found == known.numbered.end()) continue;
    ColumnRole role = found->second;
    role.group = group;
    return role;
  }
  return std::nullopt;
}

}  // namespace bulk
