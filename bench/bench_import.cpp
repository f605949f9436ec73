// An import of a large address book beside the least that writing its labels takes: 100,000
// rows of Outlook's export (its whole header, 92 columns, every field quoted, CR LF) imported
// by the program as users run it, against a bare C loop (peer_create) creating the same
// number of 128-byte files in the same kind of fresh folder, the two taking turns in one run.
// Also the program's peak memory, at 20,000 rows and at 100,000, which should not grow with
// the rows.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/import_runs.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100'000;
constexpr int kSmallRows = 20'000;

const char* const kHeader[] = {
    "Title", "First Name", "Middle Name", "Last Name", "Suffix", "Company", "Department", "Job Title",
    "Business Street", "Business Street 2", "Business Street 3", "Business City", "Business State",
    "Business Postal Code", "Business Country/Region", "Home Street", "Home Street 2", "Home Street 3", "Home City",
    "Home State", "Home Postal Code", "Home Country/Region", "Other Street", "Other Street 2", "Other Street 3",
    "Other City", "Other State", "Other Postal Code", "Other Country/Region", "Assistant's Phone", "Business Fax",
    "Business Phone", "Business Phone 2", "Callback", "Car Phone", "Company Main Phone", "Home Fax", "Home Phone",
    "Home Phone 2", "ISDN", "Mobile Phone", "Other Fax", "Other Phone", "Pager", "Primary Phone", "Radio Phone",
    "TTY/TDD Phone", "Telex", "Account", "Anniversary", "Assistant's Name", "Billing Information", "Birthday",
    "Business Address PO Box", "Categories", "Children", "Directory Server", "E-mail Address", "E-mail Type",
    "E-mail Display Name", "E-mail 2 Address", "E-mail 2 Type", "E-mail 2 Display Name", "E-mail 3 Address",
    "E-mail 3 Type", "E-mail 3 Display Name", "Gender", "Government ID Number", "Hobby", "Home Address PO Box",
    "Initials", "Internet Free Busy", "Keywords", "Language", "Location", "Manager's Name", "Mileage", "Notes",
    "Office Location", "Organizational ID Number", "Other Address PO Box", "Priority", "Private", "Profession",
    "Referred By", "Sensitivity", "Spouse", "User 1", "User 2", "User 3", "User 4", "Web Page",
};
constexpr std::size_t kColumns = sizeof kHeader / sizeof kHeader[0];

std::size_t column(const std::string& name) {
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (name == kHeader[i]) return i;
  }
  std::abort();
}

std::string outlookExport(int rows) {
  std::string csv;
  for (std::size_t i = 0; i < kColumns; ++i) csv += std::string(i ? ",\"" : "\"") + kHeader[i] + "\"";
  csv += "\r\n";
  std::vector<std::string> fields(kColumns);
  for (int r = 0; r < rows; ++r) {
    for (std::string& field : fields) field.clear();
    fields[column("First Name")] = bench::syllables(r, 2);
    fields[column("Last Name")] = bench::syllables(r / 400, 3);
    fields[column("Company")] = r % 3 == 0 ? "Acme Trading Ltd" : "";
    fields[column("Home Street")] = std::to_string(r % 997 + 1) + " Main Street";
    fields[column("Home Street 2")] = r % 5 == 0 ? "Apt " + std::to_string(r % 40 + 1) : "";
    fields[column("Home City")] = "Springfield";
    fields[column("Home State")] = "IL";
    fields[column("Home Postal Code")] = std::to_string(60000 + r % 3000);
    fields[column("Home Country/Region")] = r % 10 == 0 ? "Canada" : "United States";
    fields[column("Business Street")] = "1 Commerce Plaza, Suite " + std::to_string(r % 900);
    fields[column("Business City")] = "Chicago";
    fields[column("Business State")] = "IL";
    fields[column("Business Postal Code")] = "60601";
    fields[column("Business Country/Region")] = "United States";
    fields[column("Business Phone")] = "(312) 555-" + std::to_string(1000 + r % 9000);
    fields[column("Mobile Phone")] = r % 2 ? "(217) 555-" + std::to_string(1000 + r % 9000) : "";
    fields[column("Home Phone")] = "(217) 555-" + std::to_string(2000 + r % 8000);
    fields[column("E-mail Address")] = "person" + std::to_string(r) + "@example.com";
    fields[column("E-mail Type")] = "SMTP";
    fields[column("Notes")] = "Met at the \"Spring fair\", call back in May";
    fields[column("Sensitivity")] = "Normal";
    fields[column("Priority")] = "Normal";
    fields[column("Private")] = "False";
    fields[column("Gender")] = "Unspecified";
    for (std::size_t i = 0; i < kColumns; ++i) {
      std::string quoted;
      for (const char c : fields[i]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      csv += std::string(i ? ",\"" : "\"") + quoted + "\"";
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace

int main() {
  const testing_support::TemporaryFolder work("tagwell-bench-import");
  const fs::path large = work.path() / "outlook.csv";
  const fs::path small = work.path() / "outlook-small.csv";
  std::ofstream(large, std::ios::binary) << outlookExport(kRows);
  std::ofstream(small, std::ios::binary) << outlookExport(kSmallRows);

  return bench::importBesidePeer(TAGWELL_BINARY, PEER_CREATE, work.path(), large, kRows, small, kSmallRows,
                                 "import of " + std::to_string(kRows) + " rows of " + std::to_string(kColumns) +
                                     " columns");
}
