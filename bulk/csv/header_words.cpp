#include "bulk/csv/header_words.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "bulk/address/icu_library.h"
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
    {"Title", Part::PrefixOrJobTitle},
    {"Name Prefix|Prefix|Anrede|Civilite|Tratamiento", Part::Prefix},
    {"First|First Name|Given Name|Forename|Vorname|Prenom|Nombre de pila|Voornaam|Fornamn|Fornavn|Etunimi|Imie|"
     "Primeiro nome",
     Part::Given},
    {"Middle|Middle Name|Additional Name|Second Name|Zweiter Vorname|Tussenvoegsel", Part::Middle},
    {"Last|Last Name|Family Name|Surname|Nachname|Familienname|Nom de famille|Apellido|Apellidos|Cognome|Achternaam|"
     "Efternamn|Efternavn|Etternavn|Sukunimi|Nazwisko|Apelido|Apelidos|Sobrenome|Ultimo nome",
     Part::Family},
    {"Suffix|Name Suffix", Part::Suffix},
    {"Company|Company Name|Organization|Organisation|Organization Name|Organization 1 - Name|Firma|Unternehmen|"
     "Societe|Entreprise|Empresa|Azienda|Societa|Bedrijf|Foretag|Yritys",
     Part::Organization},
    {"Address", Part::AddressOrStreet},
    {"Department|Organization Department|Organization 1 - Department|Abteilung|Afdeling|Avdelning|Reparto",
     Part::Department},
    {"Street|Street Address|Address Line 1|Address 1|Adresse|Strasse|Anschrift|Rue|Direccion|Calle|"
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
    {"Address", Part::AddressOrStreet},
    {"Street|Street Address|Address 1|Street 1", Part::Street},
    {"Street 2|Street 3|Address 2|Address 3|Extended Address", Part::Extended},
    {"PO Box|P.O. Box|Address PO Box", Part::PoBox},
    {"City|Town", Part::Locality},
    {"State|Region|Province|County", Part::Region},
    {"Postal Code|ZipCode|Zip|Postcode|Post Code", Part::Postcode},
    {"Country|Country/Region", Part::Country},
};

// The columns of the orders shops export: a prefix and a part, for the address the goods go
// to ("Shipping" "Address1", Amazon's "ship-postal-code", eBay's "Ship To" "Zip", Amazon's
// "recipient-name") and the one the bill goes to ("Billing" "Zip", eBay's "Buyer" "City",
// Amazon's "bill-address-1"); and the order's number, which a further line item repeats.
constexpr Prefix kOrderPrefixes[] = {
    {"Ship|Shipping|Ship To|Deliver To|Delivery|Recipient", Where::Shipping},
    {"Bill|Billing|Bill To|Buyer|Invoice", Where::Billing},
};
constexpr Words kOrderParts[] = {
    {"Name|Full Name", Part::FullName},
    {"First Name", Part::Given},
    {"Last Name", Part::Family},
    {"Company|Company Name", Part::Organization},
    {"Address|Address 1|Address Line 1|Street 1|Street Address", Part::Street},
    {"Street", Part::JoinedStreet},
    {"Address 2|Address 3|Address Line 2|Address Line 3|Street 2|Street 3", Part::Extended},
    {"City|Town|Suburb", Part::Locality},
    {"State|Province|Region|County", Part::Region},
    {"State Name|Province Name", Part::RegionName},
    {"Zip|Zipcode|Zip Code|Postcode|Postal Code|Post Code", Part::Postcode},
    {"Country|Country Code", Part::Country},
    {"Phone|Phone Number", Part::Phone},
};
constexpr Words kOrderWords[] = {
    {"Order ID|Order Number|Order No|Order|Amazon Order ID", Part::OrderKey},
    {"Street 1", Part::Street},  // Etsy's sold orders, beside its "Ship City"
    // PayPal's activity: the parts of the address its "Shipping Address" gives in one cell.
    {"Address Line 2/District/Neighborhood", Part::Extended},
    {"Town/City", Part::Locality},
    {"State/Province/Region/County/Territory/Prefecture/Republic", Part::Region},
    {"Zip/Postal Code", Part::Postcode},
    {"Contact Phone Number", Part::Phone},
};

// Google's numbered columns: "Address 1 - Street", "Phone 2 - Value".
struct Numbered {
  const char* prefix;  // folded
  Words part;
};
constexpr Numbered kNumbered[] = {
    {"address", {"Label|Type", Part::AddressKind}},
    {"address", {"Formatted", Part::Formatted}},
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

// The columns of the address book exports in other languages, by their real header words:
// Thunderbird's (in every language its export speaks) and desktop Outlook's (German, French),
// each with the address it belongs to. A part named without its address here ("Ville",
// "Provincia", "Code postal") is a plain word above and takes the address of the columns
// beside it.
struct PlacedWords {
  const char* names;
  Part part;
  Where where = Where::Plain;
  PhoneKind phone = PhoneKind::Other;
  bool preferred = false;
};
constexpr PlacedWords kExportWords[] = {
    // German: Thunderbird ("Privat: Ort"), then Outlook ("Ort privat").
    {"Anzeigename", Part::FullName},
    {"Privat: Adresse|Straße privat", Part::Street, Where::Home},
    {"Privat: Adresse 2|Straße privat 2|Straße privat 3", Part::Extended, Where::Home},
    {"Postfach privat", Part::PoBox, Where::Home},
    {"Privat: Ort|Ort privat", Part::Locality, Where::Home},
    {"Privat: Bundesland|Bundesland/Kanton privat|Bundesland privat|Staat privat", Part::Region, Where::Home},
    {"Privat: PLZ|Postleitzahl privat|PLZ privat", Part::Postcode, Where::Home},
    {"Privat: Land|Land/Region privat|Land privat", Part::Country, Where::Home},
    {"Dienstlich: Adresse|Straße geschäftlich", Part::Street, Where::Work},
    {"Dienstlich: Adresse 2|Straße geschäftlich 2|Straße geschäftlich 3", Part::Extended, Where::Work},
    {"Postfach geschäftlich", Part::PoBox, Where::Work},
    {"Dienstlich: Ort|Ort geschäftlich", Part::Locality, Where::Work},
    {"Dienstlich: Bundesland|Region geschäftlich|Bundesland geschäftlich", Part::Region, Where::Work},
    {"Dienstlich: PLZ|Postleitzahl geschäftlich|PLZ geschäftlich", Part::Postcode, Where::Work},
    {"Dienstlich: Land|Land/Region geschäftlich|Land geschäftlich", Part::Country, Where::Work},
    {"Weitere Straße", Part::Street, Where::Other},
    {"Weitere Straße 2|Weitere Straße 3", Part::Extended, Where::Other},
    {"Weiteres Postfach", Part::PoBox, Where::Other},
    {"Weiterer Ort", Part::Locality, Where::Other},
    {"Weiteres/r Bundesland/Kanton", Part::Region, Where::Other},
    {"Weitere Postleitzahl", Part::Postcode, Where::Other},
    {"Weiteres/e Land/Region", Part::Country, Where::Other},
    {"Tel. privat|Telefon privat|Telefon privat 2|Telefon (privat)", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Tel. dienstlich|Telefon geschäftlich|Telefon geschäftlich 2|Telefon Firma", Part::Phone, Where::Plain,
     PhoneKind::Work},
    {"Mobil-Tel.-Nr.", Part::Phone, Where::Plain, PhoneKind::Mobile},
    {"Haupttelefon", Part::Phone, Where::Plain, PhoneKind::Other, true},
    {"Weitere Vornamen", Part::Middle},
    // French: Thunderbird ("Adresse privée", then "Ville", "Pays/État" (its state), "Code
    // postal" once for each address), then Outlook ("Rue (domicile)").
    {"Nom à afficher", Part::FullName},
    {"Deuxième prénom", Part::Middle},
    {"Suffixe", Part::Suffix},
    {"Titre", Part::Prefix},
    {"Pays/État", Part::Region},
    {"Adresse privée|Rue (domicile)", Part::Street, Where::Home},
    {"Adresse privée 2|Rue (domicile) 2|Rue (domicile) 3", Part::Extended, Where::Home},
    {"Boîte postale du domicile", Part::PoBox, Where::Home},
    {"Ville (domicile)", Part::Locality, Where::Home},
    {"Dép/Région (domicile)", Part::Region, Where::Home},
    {"Code postal (domicile)", Part::Postcode, Where::Home},
    {"Pays/Région (domicile)|Pays (domicile)", Part::Country, Where::Home},
    {"Adresse professionnelle|Rue (bureau)", Part::Street, Where::Work},
    {"Adresse professionnelle 2|Rue (bureau) 2|Rue (bureau) 3", Part::Extended, Where::Work},
    {"B.P. professionnelle", Part::PoBox, Where::Work},
    {"Ville (bureau)", Part::Locality, Where::Work},
    {"Dép/Région (bureau)", Part::Region, Where::Work},
    {"Code postal (bureau)", Part::Postcode, Where::Work},
    {"Pays/Région (bureau)|Pays (bureau)", Part::Country, Where::Work},
    {"Rue (autre)", Part::Street, Where::Other},
    {"Rue (autre) 2|Rue (autre) 3", Part::Extended, Where::Other},
    {"Autre boîte postale", Part::PoBox, Where::Other},
    {"Ville (autre)", Part::Locality, Where::Other},
    {"Dép/Région (autre)", Part::Region, Where::Other},
    {"Code postal (autre)", Part::Postcode, Where::Other},
    {"Pays/Région (autre)|Pays (autre)", Part::Country, Where::Other},
    {"Tél. personnel|Téléphone (domicile)|Téléphone 2 (domicile)", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Tél. professionnel|Téléphone (bureau)|Téléphone 2 (bureau)|Téléphone société", Part::Phone, Where::Plain,
     PhoneKind::Work},
    {"Tél. mobile", Part::Phone, Where::Plain, PhoneKind::Mobile},
    {"Téléphone principal", Part::Phone, Where::Plain, PhoneKind::Other, true},
    // Spanish: Spain, then the forms of Mexico and Argentina.
    {"Nombre mostrado|Mostrar nombre", Part::FullName},
    {"Primer nombre", Part::Given},
    {"Organización|Compañía", Part::Organization},
    {"Dirección personal|Dirección de casa", Part::Street, Where::Home},
    {"Dirección personal 2|Dirección de casa 2", Part::Extended, Where::Home},
    {"Ciudad donde vive|Ciudad actual", Part::Locality, Where::Home},
    {"País de residencia|País donde vives", Part::Country, Where::Home},
    {"Dirección de trabajo|Dirección del trabajo", Part::Street, Where::Work},
    {"Dirección de trabajo 2|Dirección del trabajo 2", Part::Extended, Where::Work},
    {"Ciudad (Trabajo)|Ciudad donde trabajas", Part::Locality, Where::Work},
    {"Provincia (Trabajo)|Estado donde trabajas", Part::Region, Where::Work},
    {"Código postal (Trabajo)|Código postal de tu trabajo", Part::Postcode, Where::Work},
    {"País (Trabajo)|País donde trabajas", Part::Country, Where::Work},
    {"Teléfono particular|Teléfono de casa", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Teléfono (Trabajo)", Part::Phone, Where::Plain, PhoneKind::Work},
    {"Teléfono móvil|Teléfono celular", Part::Phone, Where::Plain, PhoneKind::Mobile},
    // Italian.
    {"Nome visualizzato", Part::FullName},
    {"Organizzazione", Part::Organization},
    {"Indirizzo di casa", Part::Street, Where::Home},
    {"Indirizzo di casa 2", Part::Extended, Where::Home},
    {"Città di residenza", Part::Locality, Where::Home},
    {"Provincia di residenza", Part::Region, Where::Home},
    {"CAP di residenza", Part::Postcode, Where::Home},
    {"Nazione di residenza", Part::Country, Where::Home},
    {"Indirizzo di lavoro", Part::Street, Where::Work},
    {"Indirizzo di lavoro 2", Part::Extended, Where::Work},
    {"Città di lavoro", Part::Locality, Where::Work},
    {"Provincia di lavoro", Part::Region, Where::Work},
    {"CAP di lavoro", Part::Postcode, Where::Work},
    {"Nazione di lavoro", Part::Country, Where::Work},
    {"Telefono casa", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Telefono lavoro|Telefono ufficio", Part::Phone, Where::Plain, PhoneKind::Work},
    {"Numero cellulare", Part::Phone, Where::Plain, PhoneKind::Mobile},
    // Dutch: the home address is written without its word ("Adres", "Woonplaats").
    {"Weergavenaam", Part::FullName},
    {"Organisatie", Part::Organization},
    {"Adres 2", Part::Extended},
    {"Werkadres", Part::Street, Where::Work},
    {"Werkadres 2", Part::Extended, Where::Work},
    {"Werklocatie", Part::Locality, Where::Work},
    {"Werkprovincie", Part::Region, Where::Work},
    {"Werkpostcode", Part::Postcode, Where::Work},
    {"Werkland", Part::Country, Where::Work},
    {"Telefoon thuis", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Telefoon werk", Part::Phone, Where::Plain, PhoneKind::Work},
    {"Mobiel nummer", Part::Phone, Where::Plain, PhoneKind::Mobile},
    // Polish.
    {"Wyświetlana nazwa", Part::FullName},
    {"Firma/Organizacja", Part::Organization},
    {"Adres domowy", Part::Street, Where::Home},
    {"Adres domowy 2", Part::Extended, Where::Home},
    {"Miasto (dom)", Part::Locality, Where::Home},
    {"Województwo (dom)", Part::Region, Where::Home},
    {"Kod pocztowy (dom)", Part::Postcode, Where::Home},
    {"Państwo (dom)", Part::Country, Where::Home},
    {"Adres służbowy", Part::Street, Where::Work},
    {"Adres służbowy 2", Part::Extended, Where::Work},
    {"Miasto (praca)", Part::Locality, Where::Work},
    {"Województwo (praca)", Part::Region, Where::Work},
    {"Kod pocztowy (praca)", Part::Postcode, Where::Work},
    {"Państwo (praca)", Part::Country, Where::Work},
    {"Telefon domowy", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Telefonu służbowy|Telefon służbowy", Part::Phone, Where::Plain, PhoneKind::Work},
    {"Numer telefonu komórkowego", Part::Phone, Where::Plain, PhoneKind::Mobile},
    // Portuguese: Brazil ("Endereço", "Cidade" for the home address), then Portugal, whose home
    // city and country are "Naturalidade" and "Nacionalidade".
    {"Nome de exibição|Nome exibido|Apresentar como|Mostrar nome", Part::FullName},
    {"Organização", Part::Organization},
    {"Endereço 2", Part::Extended},
    {"Endereço pessoal|Endereço de Casa", Part::Street, Where::Home},
    {"Endereço pessoal 2|Endereço de Casa 2", Part::Extended, Where::Home},
    {"Naturalidade|Cidade Natal", Part::Locality, Where::Home},
    {"Nacionalidade", Part::Country, Where::Home},
    {"Endereço comercial|Endereço de trabalho|Endereço profissional", Part::Street, Where::Work},
    {"Endereço comercial 2|Endereço de trabalho 2|Endereço profissional 2", Part::Extended, Where::Work},
    {"Cidade de trabalho|Local de trabalho", Part::Locality, Where::Work},
    {"Estado de trabalho|Distrito do local de trabalho|Estado do Local de Trabalho", Part::Region, Where::Work},
    {"CEP comercial|CEP de trabalho|Código postal do local de trabalho|Código Postal do Trabalho", Part::Postcode,
     Where::Work},
    {"País de trabalho|País do local de trabalho|País do Trabalho", Part::Country, Where::Work},
    {"Telefone residencial|Telefone de casa|Telefone pessoal", Part::Phone, Where::Plain, PhoneKind::Home},
    {"Telefone comercial|Telefone profissional|Telefone do Trabalho", Part::Phone, Where::Plain, PhoneKind::Work},
    {"Número do celular|Número celular|Número de telemóvel|Número do Telemóvel", Part::Phone, Where::Plain,
     PhoneKind::Mobile},
    // Swedish: its display name is "Visa".
    {"Visa", Part::FullName},
    {"Adress privat (rad 1)", Part::Street, Where::Home},
    {"Adress privat (rad 2)", Part::Extended, Where::Home},
    {"Stad privat", Part::Locality, Where::Home},
    {"Landsdel (Stat) privat", Part::Region, Where::Home},
    {"Postnummer privat", Part::Postcode, Where::Home},
    {"Land privat", Part::Country, Where::Home},
    {"Adress arbete (rad 1)", Part::Street, Where::Work},
    {"Adress arbete (rad 2)", Part::Extended, Where::Work},
    {"Stad arbete", Part::Locality, Where::Work},
    {"Landsdel (Stat) arbete", Part::Region, Where::Work},
    {"Postnummer arbete", Part::Postcode, Where::Work},
    {"Land arbete", Part::Country, Where::Work},
    {"Telefon arbete", Part::Phone, Where::Plain, PhoneKind::Work},
};

// The columns only Yahoo's layout has, and the phone columns it names by their kind alone.
constexpr const char* kYahooSigns = "Yahoo! Phone|Yahoo! ID";
constexpr Words kYahooPhones[] = {
    {"Home", Part::Phone, PhoneKind::Home},
    {"Work", Part::Phone, PhoneKind::Work},
    {"Other|Yahoo! Phone", Part::Phone},
};

bool plainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The layouts the words above know, for --formats: each line names the exports whose header
// words are in the tables, so that a layout added to them is added here beside them.
constexpr const char* kLayouts[] = {
    "Google Contacts, in both its forms and its Outlook CSV (Name, Given Name ...; Address 1 - Street ...; "
    "Home Street beside Home Address)",
    "Outlook (Home Street, Business City ...) in English, German and French, and Outlook.com",
    "Thunderbird (Home Address, Work City ...) in English, German, French, Spanish, Italian, Dutch, Polish, "
    "Portuguese and Swedish",
    "Yahoo Mail (First, Middle, Last, Home Address ...)",
    "the order exports of Shopify, Etsy (sold orders and order items), Amazon's seller order reports "
    "(tab-separated), WooCommerce, eBay, Squarespace, BigCommerce and PayPal, and any header whose address "
    "columns start with Ship, Shipping, Ship To, Delivery or Recipient: one label an order",
    "spreadsheets with columns in English, German, French, Spanish, Italian, Dutch, Portuguese, the Nordic "
    "languages and Polish (Name, Strasse, PLZ, Ort; Nom, Ville ...)",
    "the label's own columns, as 'tagwell export' writes them",
};

// Each name of a list, folded. A name with letters beyond ASCII is folded only with ICU: a
// header is folded without it only as far as its ASCII goes, so such a name could match no
// header then, and the table's own words are not counted as read without ICU.
template <typename F>
void eachName(const char* names, F f, bool withIcu = true) {
  std::string_view rest = names;
  for (;;) {
    const std::size_t bar = rest.find('|');
    const std::string_view name = rest.substr(0, bar);
    if (withIcu || plainAscii(name)) f(foldedWord(name));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
}

struct Tables {
  std::unordered_map<std::string, ColumnRole> plain;
  std::unordered_map<std::string, ColumnRole> numbered;  // by prefix and part, folded
};

void build(Tables& built, bool withIcu) {
  for (const Words& words : kPlainWords) {
    eachName(words.names, [&](const std::string& name) {
      built.plain.emplace(name, ColumnRole{words.part, Where::Plain, words.phone, words.preferred, 0});
    });
  }
  for (const PlacedWords& words : kExportWords) {
    eachName(
        words.names,
        [&](const std::string& name) {
          built.plain.emplace(name, ColumnRole{words.part, words.where, words.phone, words.preferred, 0});
        },
        withIcu);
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
  for (const Words& words : kOrderWords) {
    eachName(words.names, [&](const std::string& name) { built.plain.emplace(name, ColumnRole{words.part}); });
  }
  for (const Prefix& prefix : kOrderPrefixes) {
    eachName(prefix.names, [&](const std::string& first) {
      for (const Words& words : kOrderParts) {
        eachName(words.names, [&](const std::string& second) {
          built.plain.emplace(first + second, ColumnRole{words.part, prefix.where});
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
}

// The tables, built once with ICU and once without, as the import finds it (the tests of the
// import without ICU take it away and give it back).
const Tables& tables() {
  static Tables withIcu, withoutIcu;
  static std::once_flag onceWith, onceWithout;
  std::string error;
  if (icuLibrary(error) != nullptr) {
    std::call_once(onceWith, [] { build(withIcu, true); });
    return withIcu;
  }
  std::call_once(onceWithout, [] { build(withoutIcu, false); });
  return withoutIcu;
}

}  // namespace

bool quotesNothing(std::string_view firstLine) {
  return firstLine.starts_with("order-id\t") || firstLine.starts_with("amazon-order-id\t");
}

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

std::optional<ColumnRole> roleInYahooLayout(const std::string& header) {
  const std::string folded = foldedWord(header);
  std::optional<ColumnRole> found;
  for (const Words& words : kYahooPhones) {
    eachName(words.names, [&](const std::string& name) {
      if (name == folded) found = ColumnRole{words.part, Where::Plain, words.phone, words.preferred, 0};
    });
  }
  return found;
}

bool marksYahooLayout(const std::string& header) {
  const std::string folded = foldedWord(header);
  bool found = false;
  eachName(kYahooSigns, [&](const std::string& sign) { found = found || sign == folded; });
  return found;
}

}  // namespace bulk
