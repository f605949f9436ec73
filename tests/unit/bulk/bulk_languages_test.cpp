// Address book exports in other languages, and the layouts whose columns name one part twice:
// Thunderbird's CSV in every language it writes, desktop Outlook's in German and French,
// Yahoo's, and Google's Outlook CSV with the whole address beside its parts. Each export has
// its real header row; each contact is checked against the label file the import writes.

#include "tests/unit/bulk/bulk_fixture.h"

#include <utility>

#include "console/code_page.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;
using Fields = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> cells(const std::string& header) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t comma = header.find(',', start);
    names.push_back(header.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// A row of an export with the header `header`: each field given goes to the first column of
// its name not filled yet (so that a name the header repeats is filled in its order), every
// other field empty; a field with a comma, quote or line break quoted.
std::string row(const std::string& header, const Fields& fields) {
  std::vector<std::string> names = cells(header);
  std::vector<std::string> values(names.size());
  std::vector<bool> filled(names.size());
  for (const auto& [name, value] : fields) {
    std::size_t i = 0;
    while (i < names.size() && (filled[i] || names[i] != name)) ++i;
    EXPECT_LT(i, names.size()) << name << " is no free column of the header";
    if (i == names.size()) continue;
    filled[i] = true;
    values[i] = value.find_first_of(",\"\n") == std::string::npos ? value : "\"" + value + "\"";
  }
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + values[i];
  return line + "\r\n";
}

// The headers as the programs write them.
const std::string kThunderbirdGerman =
    "Vorname,Nachname,Anzeigename,Spitzname,Primäre E-Mail-Adresse,Sekundäre E-Mail-Adresse,Messenger-Name,"
    "Tel. dienstlich,Tel. privat,Fax-Nummer,Pager-Nummer,Mobil-Tel.-Nr.,Privat: Adresse,Privat: Adresse 2,"
    "Privat: Ort,Privat: Bundesland,Privat: PLZ,Privat: Land,Dienstlich: Adresse,Dienstlich: Adresse 2,"
    "Dienstlich: Ort,Dienstlich: Bundesland,Dienstlich: PLZ,Dienstlich: Land,Arbeitstitel,Abteilung,Organisation,"
    "Webseite 1,Webseite 2,Geburtsjahr,Geburtsmonat,Geburtstag,Benutzerdef. 1,Benutzerdef. 2,Benutzerdef. 3,"
    "Benutzerdef. 4,Notizen";
const std::string kThunderbirdFrench =
    "Prénom,Nom de famille,Nom à afficher,Surnom,Adresse e-mail principale,Adresse e-mail secondaire,"
    "Nom de l’écran,Tél. professionnel ,Tél. personnel,Fax,Pager,Portable,Adresse privée,Adresse privée 2,Ville,"
    "Pays/État,Code postal,Pays/Région (domicile),Adresse professionnelle,Adresse professionnelle 2,Ville,"
    "Pays/État,Code postal,Pays/Région (bureau),Profession,Service,Société,Site web 1,Site web 2,"
    "Année de naissance,Mois,Jour,Divers 1,Divers 2,Divers 3,Divers 4,Notes";
const std::string kThunderbirdSpanish =
    "Nombre,Apellidos,Nombre mostrado,Apodo,Dirección de correo electrónico principal,"
    "Dirección de correo electrónico secundaria,Nombre en pantalla,Teléfono (Trabajo),Teléfono particular,Fax,"
    "Buscapersonas,Teléfono móvil,Dirección personal,Dirección personal 2,Ciudad donde vive,Provincia,"
    "Código postal,País de residencia,Dirección de trabajo,Dirección de trabajo 2,Ciudad (Trabajo),"
    "Provincia (Trabajo),Código postal (Trabajo),País (Trabajo),Puesto,Departamento,Organización,Página web 1,"
    "Página web 2,Año de nacimiento,Mes de nacimiento,Día de nacimiento,Personalizado 1,Personalizado 2,"
    "Personalizado 3,Personalizado 4,Notas";
const std::string kThunderbirdItalian =
    "Nome,Cognome,Nome visualizzato,Soprannome,Email primaria,Email secondaria,Nome Instant Messenger,"
    "Telefono lavoro,Telefono casa,Numero fax,Numero cercapersone,Numero cellulare,Indirizzo di casa,"
    "Indirizzo di casa 2,Città di residenza,Provincia di residenza,CAP di residenza,Nazione di residenza,"
    "Indirizzo di lavoro,Indirizzo di lavoro 2,Città di lavoro,Provincia di lavoro,CAP di lavoro,"
    "Nazione di lavoro,Qualifica,Reparto,Organizzazione,Pagina web 1,Pagina web 2,Anno di nascita,"
    "Mese di nascita,Giorno di nascita,Personalizzato 1,Personalizzato 2,Personalizzato 3,Personalizzato 4,Note";
const std::string kThunderbirdDutch =
    "Voornaam,Achternaam,Weergavenaam,Bijnaam,Primair e-mailadres,Secundair e-mailadres,Schermnaam,"
    "Telefoon werk,Telefoon thuis,Faxnummer,Piepernummer,Mobiel nummer,Adres,Adres 2,Woonplaats,Provincie,"
    "Postcode,Land,Werkadres,Werkadres 2,Werklocatie,Werkprovincie,Werkpostcode,Werkland,Werkfunctie,Afdeling,"
    "Organisatie,Webpagina 1,Webpagina 2,Geboortejaar,Geboortemaand,Geboortedag,Overig 1,Overig 2,Overig 3,"
    "Overig 4,Aantekeningen";
const std::string kThunderbirdPolish =
    "Imię,Nazwisko,Wyświetlana nazwa,Pseudonim,Podstawowy e-mail,Dodatkowy e-mail,Komunikator AIM,"
    "Telefonu służbowy,Telefon domowy,Numer faksu,Pager,Numer telefonu komórkowego,Adres domowy,Adres domowy 2,"
    "Miasto (dom),Województwo (dom),Kod pocztowy (dom),Państwo (dom),Adres służbowy,Adres służbowy 2,"
    "Miasto (praca),Województwo (praca),Kod pocztowy (praca),Państwo (praca),Stanowisko,Dział,Firma/Organizacja,"
    "Strona WWW 1,Strona WWW 2,Urodziny – Rok,Urodziny – Miesiąc,Urodziny – Dzień,Informacja 1,Informacja 2,"
    "Informacja 3,Informacja 4,Notatki";
const std::string kThunderbirdBrazilian =
    "Primeiro nome,Sobrenome,Nome de exibição,Apelido,Email principal,Email secundário,Nome de tela,"
    "Telefone comercial,Telefone residencial,Número do fax,Número do pager,Número do celular,Endereço,"
    "Endereço 2,Cidade,Estado,CEP,País,Endereço comercial,Endereço comercial 2,Cidade de trabalho,"
    "Estado de trabalho,CEP comercial,País de trabalho,Cargo,Setor,Organização,Página web 1,Página web 2,"
    "Ano de nascimento,Mês de nascimento,Data de nascimento,Personalizado 1,Personalizado 2,Personalizado 3,"
    "Personalizado 4,Notas";
const std::string kThunderbirdPortuguese =
    "Nome,Apelido,Nome exibido,Nickname,Email primário,E-mail secundário,Nome a mostrar,Telefone profissional,"
    "Telefone de casa,Número de fax,Número de pager,Número de telemóvel,Endereço pessoal,Endereço pessoal 2,"
    "Naturalidade,Distrito,Código postal,Nacionalidade,Endereço profissional,Endereço profissional 2,"
    "Local de trabalho,Distrito do local de trabalho,Código postal do local de trabalho,"
    "País do local de trabalho,Profissão,Departamento,Organização,Página web 1,Página web 2,Ano de nascimento,"
    "Mês de nascimento,Dia de nascimento,Personalizado 1,Personalizado 2,Personalizado 3,Personalizado 4,Notas";
const std::string kThunderbirdSwedish =
    "Förnamn,Efternamn,Visa,Smeknamn,E-post,Ytterligare e-post,Skärmnamn,Telefon arbete,Telefon privat,"
    "Faxnummer,Personsökare,Mobiltelefon,Adress privat (rad 1),Adress privat (rad 2),Stad privat,"
    "Landsdel (Stat) privat,Postnummer privat,Land privat,Adress arbete (rad 1),Adress arbete (rad 2),"
    "Stad arbete,Landsdel (Stat) arbete,Postnummer arbete,Land arbete,Titel,Avdelning,Organisation,"
    "Webbplats privat,Webbplats arbete,Född år,Född månad,Född dag,Annan uppgift 1,Annan uppgift 1,"
    "Annan uppgift 1,Annan uppgift 1,Anteckningar";
const std::string kOutlookGerman =
    "Anrede,Vorname,Weitere Vornamen,Nachname,Suffix,Firma,Abteilung,Position,Straße geschäftlich,"
    "Straße geschäftlich 2,Straße geschäftlich 3,Ort geschäftlich,Region geschäftlich,Postleitzahl geschäftlich,"
    "Land/Region geschäftlich,Straße privat,Straße privat 2,Straße privat 3,Ort privat,Bundesland/Kanton privat,"
    "Postleitzahl privat,Land/Region privat,Weitere Straße,Weitere Straße 2,Weitere Straße 3,Weiterer Ort,"
    "Weiteres/r Bundesland/Kanton,Weitere Postleitzahl,Weiteres/e Land/Region,Telefon Assistent,"
    "Fax geschäftlich,Telefon geschäftlich,Telefon geschäftlich 2,Rückmeldung,Autotelefon,Telefon Firma,"
    "Fax privat,Telefon privat,Telefon privat 2,ISDN,Mobiltelefon,Weiteres Fax,Weiteres Telefon,Pager,"
    "Haupttelefon,Mobiltelefon 2,Telefon für Hörbehinderte,Telex,Abrechnungsinformation,Benutzer 1,Benutzer 2,"
    "Benutzer 3,Benutzer 4,Beruf,Büro,E-Mail-Adresse,E-Mail-Typ,E-Mail: Angezeigter Name,E-Mail 2: Adresse,"
    "E-Mail 2: Typ,E-Mail 2: Angezeigter Name,E-Mail 3: Adresse,E-Mail 3: Typ,E-Mail 3: Angezeigter Name,"
    "Empfohlen von,Geburtstag,Geschlecht,Hobby,Initialen,Internet-Frei/Gebucht,Jahrestag,Kategorien,Kinder,"
    "Konto,Name Assistent,Name des/der Vorgesetzten,Notizen,Organisationsnr.,Ort,Partner,Postfach geschäftlich,"
    "Postfach privat,Priorität,Privat,Regierungsnr.,Reisekilometer,Sprache,Stichwörter,Vertraulichkeit,"
    "Verzeichnisserver,Webseite,Weiteres Postfach";
const std::string kOutlookFrench =
    "Titre,Prénom,Deuxième prénom,Nom,Suffixe,Société,Service,Titre,Rue (bureau),Rue (bureau) 2,Rue (bureau) 3,"
    "Ville (bureau),Dép/Région (bureau),Code postal (bureau),Pays/Région (bureau),Rue (domicile),"
    "Rue (domicile) 2,Rue (domicile) 3,Ville (domicile),Dép/Région (domicile),Code postal (domicile),"
    "Pays/Région (domicile),Rue (autre),Rue (autre) 2,Rue (autre) 3,Ville (autre),Dép/Région (autre),"
    "Code postal (autre),Pays/Région (autre),Téléphone de l'assistant(e),Télécopie (bureau),Téléphone (bureau),"
    "Téléphone 2 (bureau),Rappel,Téléphone (voiture),Téléphone société,Télécopie (domicile),"
    "Téléphone (domicile),Téléphone 2 (domicile),RNIS,Tél. mobile,Télécopie (autre),Téléphone (autre),"
    "Récepteur de radiomessagerie,Téléphone principal,Radio téléphone,Téléphone TDD/TTY,Télex,"
    "Adresse de messagerie,Type de messagerie,Nom complet de l'adresse de messagerie,Adresse de messagerie 2,"
    "Type de messagerie 2,Nom complet de l'adresse de messagerie 2,Adresse de messagerie 3,Type de messagerie 3,"
    "Nom complet de l'adresse de messagerie 3,Anniversaire,Anniversaire de mariage ou fête,Autre boîte postale,"
    "B.P. professionnelle,Boîte postale du domicile,Bureau,Catégories,Code gouvernement,Compte,Conjoint(e),"
    "Critère de diffusion,Disponibilité Internet,Emplacement,Enfants,Informations facturation,Initiales,"
    "Kilométrage,Langue,Mots clés,Nom de l'assistant(e),Notes,Numéro d'identification de l'organisation,"
    "Page Web,Passe-temps,Priorité,Privé,Profession,Recommandé par,Responsable,Serveur d'annuaire,Sexe,"
    "Utilisateur 1,Utilisateur 2,Utilisateur 3,Utilisateur 4";
const std::string kYahoo =
    "First,Middle,Last,Nickname,Email,Category,Distribution Lists,Messenger ID,Home,Work,Pager,Fax,Mobile,Other,"
    "Yahoo! Phone,Primary,Alternate Email 1,Alternate Email 2,Personal Website,Business Website,Title,Company,"
    "Work Address,Work City,Work State,Work ZIP,Work Country,Home Address,Home City,Home State,Home ZIP,"
    "Home Country,Birthday,Anniversary,Custom 1,Custom 2,Custom 3,Custom 4,Comments";
const std::string kGoogleOutlook =
    "First Name,Middle Name,Last Name,Title,Suffix,Initials,Web Page,Gender,Birthday,Anniversary,Location,"
    "Language,Internet Free Busy,Notes,E-mail Address,E-mail 2 Address,E-mail 3 Address,Primary Phone,Home Phone,"
    "Home Phone 2,Mobile Phone,Pager,Home Fax,Home Address,Home Street,Home Street 2,Home Street 3,"
    "Home Address PO Box,Home City,Home State,Home Postal Code,Home Country,Spouse,Children,Manager's Name,"
    "Assistant's Name,Referred By,Company Main Phone,Business Phone,Business Phone 2,Business Fax,"
    "Assistant's Phone,Company,Job Title,Department,Office Location,Organizational ID Number,Profession,Account,"
    "Business Address,Business Street,Business Street 2,Business Street 3,Business Address PO Box,Business City,"
    "Business State,Business Postal Code,Business Country,Other Phone,Other Fax,Other Address,Other Street,"
    "Other Street 2,Other Street 3,Other Address PO Box,Other City,Other State,Other Postal Code,Other Country,"
    "Callback,Car Phone,ISDN,Radio Phone,TTY/TDD Phone,Telex,User 1,User 2,User 3,User 4,Keywords,Mileage,Hobby,"
    "Billing Information,Directory Server,Sensitivity,Priority,Private,Categories";

// An export: its header and rows.
std::string file(const std::string& header, const std::vector<Fields>& rows) {
  std::string text = header + "\r\n";
  for (const Fields& fields : rows) text += row(header, fields);
  return text;
}

struct LanguageCase {
  const char* name;
  std::string file;
  std::string homeCountry;
  bulk::AddressChoice choice;
  Files labels;
};

const LanguageCase kCases[] = {
    {"ThunderbirdGerman",
     file(kThunderbirdGerman,
          {{{"Vorname", "Jürgen"}, {"Nachname", "Weiß"}, {"Anzeigename", "Jürgen Weiß"}, {"Tel. privat", "089 1234"},
            {"Privat: Adresse", "Hauptstraße 5"}, {"Privat: Adresse 2", "Hinterhaus"}, {"Privat: Ort", "München"},
            {"Privat: PLZ", "80331"}, {"Privat: Land", "Deutschland"}, {"Dienstlich: Adresse", "Ring 1"},
            {"Dienstlich: Ort", "Wien"}, {"Dienstlich: PLZ", "1010"}, {"Dienstlich: Land", "Österreich"}},
           {{"Vorname", "Anna"}, {"Nachname", "Graf"}, {"Mobil-Tel.-Nr.", "0170 555"},
            {"Dienstlich: Adresse", "Seestrasse 3"}, {"Dienstlich: Ort", "Zürich"}, {"Dienstlich: PLZ", "8001"},
            {"Dienstlich: Land", "Schweiz"}}}),
     "DE",
     bulk::AddressChoice::Home,
     {{"JURGENWE.TGW", label({"Jürgen Weiß", "Hauptstraße 5", "Hinterhaus", "80331 München", "089 1234"})},
      {"ANNAGRAF.TGW", label({"Anna Graf", "Seestrasse 3", "8001 Zürich", "SCHWEIZ", "0170 555"})}}},
    // The French export names the city, state and postcode of both addresses alike: each is of
    // the address whose columns it follows.
    {"ThunderbirdFrenchAtWork",
     file(kThunderbirdFrench,
          {{{"Prénom", "Élise"}, {"Nom de famille", "Martin"}, {"Tél. professionnel ", "01 40 00 00 00"},
            {"Tél. personnel", "04 78 00 00 00"}, {"Adresse privée", "3 rue Mercière"}, {"Ville", "Lyon"},
            {"Code postal", "69002"}, {"Pays/Région (domicile)", "France"},
            {"Adresse professionnelle", "55 rue du Faubourg Saint-Honoré"}, {"Ville", "Paris"},
            {"Code postal", "75008"}, {"Pays/Région (bureau)", "France"}}}),
     "FR",
     bulk::AddressChoice::Work,
     {{"ELISEMAR.TGW",
       label({"Élise Martin", "55 rue du Faubourg Saint-Honoré", "75008 Paris", "", "04 78 00 00 00"})}}},
    {"ThunderbirdFrenchAtHome",
     file(kThunderbirdFrench,
          {{{"Prénom", "Élise"}, {"Nom de famille", "Martin"}, {"Adresse privée", "3 rue Mercière"}, {"Ville", "Lyon"},
            {"Code postal", "69002"}, {"Pays/Région (domicile)", "France"},
            {"Adresse professionnelle", "55 rue du Faubourg Saint-Honoré"}, {"Ville", "Paris"},
            {"Code postal", "75008"}, {"Pays/Région (bureau)", "France"}}}),
     "FR",
     bulk::AddressChoice::Home,
     {{"ELISEMAR.TGW", label({"Élise Martin", "3 rue Mercière", "69002 Lyon", "", ""})}}},
    {"ThunderbirdSpanish",
     file(kThunderbirdSpanish,
          {{{"Nombre", "José"}, {"Apellidos", "García López"}, {"Teléfono móvil", "600 123 456"},
            {"Dirección personal", "Calle Mayor 1"}, {"Dirección personal 2", "3º B"},
            {"Ciudad donde vive", "Madrid"}, {"Código postal", "28013"}, {"País de residencia", "España"}}}),
     "ES",
     bulk::AddressChoice::Home,
     {{"JOSEGARC.TGW", label({"José García López", "Calle Mayor 1", "3º B", "28013 Madrid", "600 123 456"})}}},
    {"ThunderbirdItalian",
     file(kThunderbirdItalian,
          {{{"Nome", "Giulia"}, {"Cognome", "Bianchi"}, {"Telefono casa", "02 1234"},
            {"Indirizzo di casa", "Via Garibaldi 3"}, {"Città di residenza", "Milano"},
            {"Provincia di residenza", "MI"}, {"CAP di residenza", "20121"}, {"Nazione di residenza", "Italia"}}}),
     "IT",
     bulk::AddressChoice::Home,
     {{"GIULIABI.TGW", label({"Giulia Bianchi", "Via Garibaldi 3", "20121 Milano MI", "", "02 1234"})}}},
    // The Dutch export names the home address by its parts alone ("Adres", "Woonplaats").
    {"ThunderbirdDutch",
     file(kThunderbirdDutch,
          {{{"Voornaam", "Pieter"}, {"Achternaam", "de Vries"}, {"Telefoon thuis", "020 555"}, {"Adres", "Damrak 1"},
            {"Woonplaats", "Amsterdam"}, {"Postcode", "1012 LG"}, {"Land", "Nederland"},
            {"Werkadres", "Coolsingel 40"}, {"Werklocatie", "Rotterdam"}, {"Werkpostcode", "3011 AD"}}}),
     "NL",
     bulk::AddressChoice::Home,
     {{"PIETERDE.TGW", label({"Pieter de Vries", "Damrak 1", "1012 LG Amsterdam", "", "020 555"})}}},
    {"ThunderbirdPolish",
     file(kThunderbirdPolish,
          {{{"Imię", "Jan"}, {"Nazwisko", "Nowak"}, {"Telefon domowy", "12 345 67 89"},
            {"Adres domowy", "ul. Grodzka 3"}, {"Miasto (dom)", "Kraków"}, {"Kod pocztowy (dom)", "31-006"},
            {"Państwo (dom)", "Polska"}}}),
     "DE",
     bulk::AddressChoice::Home,
     {{"JANNOWAK.TGW", label({"Jan Nowak", "ul. Grodzka 3", "31-006 Kraków", "POLSKA", "12 345 67 89"})}}},
    // In Brazil's export "Apelido" is the nickname; in Portugal's the family name.
    {"ThunderbirdBrazilian",
     file(kThunderbirdBrazilian,
          {{{"Primeiro nome", "Ana"}, {"Sobrenome", "Souza"}, {"Apelido", "Aninha"},
            {"Telefone residencial", "21 1234"},
            {"Endereço", "Rua Augusta 10"}, {"Cidade", "Lisboa"}, {"CEP", "1100-053"}, {"País", "Portugal"}}}),
     "BR",
     bulk::AddressChoice::Home,
     {{"ANASOUZA.TGW", label({"Ana Souza", "Rua Augusta 10", "1100-053 Lisboa", "PORTUGAL", "21 1234"})}}},
    {"ThunderbirdPortuguese",
     file(kThunderbirdPortuguese,
          {{{"Nome", "Rui"}, {"Apelido", "Costa"}, {"Número de telemóvel", "912 345 678"},
            {"Endereço pessoal", "Rua Augusta 10"}, {"Naturalidade", "Lisboa"}, {"Código postal", "1100-053"},
            {"Nacionalidade", "Portugal"}}}),
     "BR",
     bulk::AddressChoice::Home,
     {{"RUICOSTA.TGW", label({"Rui Costa", "Rua Augusta 10", "1100-053 Lisboa", "PORTUGAL", "912 345 678"})}}},
    {"ThunderbirdSwedish",
     file(kThunderbirdSwedish,
          {{{"Förnamn", "Sven"}, {"Efternamn", "Svensson"}, {"Telefon arbete", "08 123"},
            {"Adress privat (rad 1)", "Storgatan 1"}, {"Stad privat", "Stockholm"}, {"Postnummer privat", "111 22"},
            {"Land privat", "Sverige"}, {"Titel", "Ingenjör"}}}),
     "DE",
     bulk::AddressChoice::Home,
     {{"SVENSVEN.TGW", label({"Sven Svensson", "Storgatan 1", "111 22 Stockholm", "SVERIGE", "08 123"})}}},
    // Outlook's "Ort" alone is the contact's location, no part of an address.
    {"OutlookGerman",
     file(kOutlookGerman,
          {{{"Anrede", "Herr"}, {"Vorname", "Lukas"}, {"Nachname", "Meier"}, {"Ort", "Raum 5"},
            {"Straße geschäftlich", "Bahnhofstrasse 1"}, {"Ort geschäftlich", "Zürich"},
            {"Postleitzahl geschäftlich", "8001"}, {"Land/Region geschäftlich", "Schweiz"},
            {"Telefon geschäftlich", "044 123"}}}),
     "DE",
     bulk::AddressChoice::Home,
     {{"HERRLUKA.TGW", label({"Herr Lukas Meier", "Bahnhofstrasse 1", "8001 Zürich", "SCHWEIZ", "044 123"})}}},
    // Outlook in French has "Titre" twice: the courtesy title, then the job title.
    {"OutlookFrench",
     file(kOutlookFrench,
          {{{"Titre", "M."}, {"Prénom", "Pierre"}, {"Nom", "Dupont"}, {"Titre", "Directeur"},
            {"Rue (domicile)", "12 rue de la Paix"}, {"Ville (domicile)", "Paris"}, {"Code postal (domicile)", "75002"},
            {"Pays/Région (domicile)", "France"}, {"Tél. mobile", "06 12 34 56 78"}}}),
     "FR",
     bulk::AddressChoice::Home,
     {{"MPIERRED.TGW", label({"M. Pierre Dupont", "12 rue de la Paix", "75002 Paris", "", "06 12 34 56 78"})}}},
    // Yahoo's "Title" is the job title: the addressee is the person.
    {"Yahoo",
     file(kYahoo, {{{"First", "Ann"}, {"Middle", "B."}, {"Last", "Smith"}, {"Title", "Engineer"}, {"Company", "Acme"},
                    {"Mobile", "555-0100"}, {"Home Address", "1 Elm St"}, {"Home City", "Springfield"},
                    {"Home State", "IL"}, {"Home ZIP", "62704"}, {"Home Country", "United States"}},
                   {{"First", "Bo"}, {"Last", "Ek"}, {"Title", "CEO"}, {"Work", "08 123"}, {"Home", "08 456"},
                    {"Work Address", "Storgatan 1"}, {"Work City", "Stockholm"}, {"Work ZIP", "111 22"},
                    {"Work Country", "Sweden"}}}),
     "CA",
     bulk::AddressChoice::Home,
     {{"ANNBSMIT.TGW", label({"Ann B. Smith", "1 Elm St", "Springfield, IL 62704", "UNITED STATES", "555-0100"})},
      {"BOEK.TGW", label({"Bo Ek", "Storgatan 1", "111 22 Stockholm", "SWEDEN", "08 456"})}}},
    // Google's Outlook CSV gives the whole address beside its parts: the parts win, the whole
    // address stands where they are empty.
    {"GoogleOutlookCsv",
     file(kGoogleOutlook,
          {{{"First Name", "John"}, {"Last Name", "Public"}, {"Home Address", "742 Evergreen Terrace\nSpringfield"},
            {"Home Street", "742 Evergreen Terrace"}, {"Home City", "Springfield"}, {"Home State", "IL"},
            {"Home Postal Code", "62704"}},
           {{"First Name", "Jane"}, {"Last Name", "Roe"}, {"Home Address", "PO Box 12\nPortland OR 97201\nUSA"}}}),
     "US",
     bulk::AddressChoice::Home,
     {{"JOHNPUBL.TGW", label({"John Public", "742 Evergreen Terrace", "Springfield, IL 62704", "", ""})},
      {"JANEROE.TGW", label({"Jane Roe", "PO Box 12", "Portland OR 97201", "USA", ""})}}},
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LanguageExports : public BulkTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageExports, EachContactBecomesAMailableLabel) {
  const LanguageCase& c = GetParam();
  bulk::ImportOptions options;
  options.address.choice = c.choice;
  options.address.homeCountry = c.homeCountry;
  const Outcome run = import(c.file, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files(), c.labels) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Exports, LanguageExports, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The dry run says which rows take the whole address, and which column of the two for one
// part is used and why.
TEST_F(BulkTest, TheDryRunSaysWhereTheWholeAddressStandsAndWhichTwinIsUsed) {
  bulk::ImportOptions options;
  options.dryRun = true;
  options.address.homeCountry = "US";
  const std::string header = "First Name,Home Address,Home Street,Home City,Home Postal Code,City";
  const Outcome run = import(file(header, {{{"First Name", "Jo"}, {"Home Address", "Elm St 1\nTown"},
                                            {"Home Street", "Elm St 1"}, {"Home City", "Town"}},
                                           {{"First Name", "Al"}, {"Home Address", "PO Box 1\nVille"}}}),
                             options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "the label's lines come from:\n"
            "  addressee: \"First Name\"\n"
            "  street: \"Home Street\"\n"
            "  whole address, used only where its address has no street, post office box, city or postcode: "
            "\"Home Address\"\n"
            "  locality: \"Home City\", \"Home Postal Code\"\n"
            "  \"City\" is not used: \"Home City\" gives the home city already (of two columns for one part, the "
            "first is used)\n"
            "  not used: \"City\"\n"
            "row 2: JO.TGW\n  Jo\n  Elm St 1\n  Town\n  \n  phone: \n"
            "row 3: AL.TGW (its whole address, as the parts of the address are empty)\n"
            "  Al\n  PO Box 1\n  Ville\n  \n  phone: \n"
            "2 labels would be written, 0 rows refused\n");
  EXPECT_EQ(files(), Files{});
}

}  // namespace
}  // namespace bulk_testing
