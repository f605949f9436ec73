// A shop's orders imported beside the least that writing their labels takes: 100,000 rows of
// Shopify's orders export (its whole header, 79 columns; one to five line items an order, three
// on average, the further ones repeating the order's number with their addresses empty; ZIP
// codes with Shopify's leading ') imported by the program as users run it, against a bare C
// loop (peer_create) creating as many 128-byte files as there are orders, the two taking turns
// in one run, each in a fresh folder. Also the program's peak memory at 20,000 rows and at
// 100,000, which should not grow with the rows.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/import_runs.h"
#include "tests/support/shop_exports.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100'000;
constexpr int kFewRows = 20'000;

constexpr const char* kHeader = testing_support::kShopifyOrdersHeader;

// The header's names, in order.
std::vector<std::string> headerNames() {
  std::vector<std::string> names;
  std::string_view rest = kHeader;
  for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1)) {
    names.emplace_back(rest.substr(0, comma));
  }
  names.emplace_back(rest);
  return names;
}

// A row being filled: its fields by column name, written as Shopify writes them (quoted where
// they hold a comma).
class Row {
 public:
  explicit Row(const std::vector<std::string>& names) : names_(names), fields_(names.size()) {}
  void clear() {
    for (std::string& field : fields_) field.clear();
  }
  std::string& operator[](std::string_view name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return fields_[i];
    }
    std::abort();
  }
  void writeTo(std::ostream& out) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i > 0) out << ',';
      out << (fields_[i].find(',') == std::string::npos ? fields_[i] : '"' + fields_[i] + '"');
    }
    out << '\n';
  }

 private:
  const std::vector<std::string>& names_;
  std::vector<std::string> fields_;
};

using bench::syllables;

// The order's fields, its billing and shipping blocks, on its first row.
void fillOrder(Row& row, int order) {
  const std::string name = syllables(order, 2) + " " + syllables(order / 400, 3);
  const std::string street = std::to_string(order % 997 + 1) + " Main Street";
  const std::string flat = order % 5 == 0 ? "Apt " + std::to_string(order % 40 + 1) : "";
  for (const char* block : {"Billing ", "Shipping "}) {
    const std::string prefix = block;
    row[prefix + "Name"] = name;
    row[prefix + "Street"] = flat.empty() ? street : street + ", " + flat;
    row[prefix + "Address1"] = street;
    row[prefix + "Address2"] = flat;
    row[prefix + "City"] = "Montclair";
    row[prefix + "Zip"] = "'0" + std::to_string(7000 + order % 2000);
    row[prefix + "Province"] = "NJ";
    row[prefix + "Country"] = "US";
    row[prefix + "Phone"] = "+1 973-555-" + std::to_string(1000 + order % 9000);
    row[prefix + "Province Name"] = "New Jersey";
  }
  for (const auto& [column, value] :
       {std::pair{"Financial Status", "paid"}, {"Paid at", "2026-11-05 09:12:00 -0500"},
        {"Fulfillment Status", "fulfilled"}, {"Accepts Marketing", "yes"}, {"Currency", "USD"},
        {"Subtotal", "42.00"}, {"Shipping", "5.00"}, {"Taxes", "2.94"}, {"Total", "49.94"}, {"Shipping Method", "Standard Shipping"},
        {"Notes", "Leave at the door, please"}, {"Payment Method", "Visa"}, {"Vendor", "Acme Goods"},
        {"Source", "web"}, {"Risk Level", "Low"}, {"Tax 1 Name", "NJ State Tax"}, {"Tax 1 Value", "2.94"}}) {
    row[column] = value;
  }
}

// The rows of the export, and how many orders they hold: the first row of each order with
// its addresses, the further ones with the order's number, e-mail, date and line item alone.
int writeOrders(const fs::path& file, int rows) {
  std::ofstream out(file, std::ios::binary);
  out << kHeader << '\n';
  const std::vector<std::string> names = headerNames();
  Row row(names);
  int order = 0;
  for (int written = 0; written < rows; ++order) {
    const int items = 1 + order % 5;
    for (int i = 0; i < items && written < rows; ++i, ++written) {
      row.clear();
      if (i == 0) fillOrder(row, order);
      row["Name"] = "#" + std::to_string(1001 + order);
      row["Email"] = "customer" + std::to_string(order) + "@example.com";
      row["Created at"] = "2026-11-05 09:11:00 -0500";
      row["Id"] = std::to_string(5000000 + order);
      row["Lineitem quantity"] = std::to_string(1 + i % 2);
      row["Lineitem name"] = "Mug, blue " + std::to_string(i);
      row["Lineitem price"] = "12.00";
      row["Lineitem sku"] = "MUG-" + std::to_string(i);
      row["Lineitem requires shipping"] = "true";
      row["Lineitem fulfillment status"] = "fulfilled";
      row.writeTo(out);
    }
  }
  return order;
}

}  // namespace

int main() {
  const fs::path base = fs::temp_directory_path() / ("tagwell-bench-orders-" + std::to_string(::getpid()));
  fs::create_directories(base);
  const fs::path orders = base / "orders_export.csv";
  const fs::path fewOrders = base / "orders_few.csv";
  const int orderCount = writeOrders(orders, kRows);
  const int fewOrderCount = writeOrders(fewOrders, kFewRows);
  const int status = bench::importBesidePeer(
      TAGWELL_BINARY, PEER_CREATE, base, orders, orderCount, fewOrders, fewOrderCount,
      "Shopify orders: " + std::to_string(kRows) + " rows of 79 columns, " + std::to_string(orderCount) +
          " orders (" + std::to_string(fewOrderCount) + " in the small file of " + std::to_string(kFewRows) + " rows)");
  fs::remove_all(base);
  return status;
}
