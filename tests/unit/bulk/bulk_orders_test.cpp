// The order exports of online shops as they write them: each with its real header row, its
// quoting, delimiter and line ends, the rows of further line items and a report's blank first
// line and footer, against every label file the import writes (all five fields) and the
// summary. One label per order, to its shipping address, else its billing address.

#include "tests/unit/bulk/bulk_fixture.h"

#include "bulk/csv/column_mapping.h"
#include "bulk/csv/row_contact.h"
#include "console/code_page.h"
#include "tests/support/shop_exports.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;
using Fields = std::map<std::string, std::string>;

std::vector<std::string> split(std::string_view text, char delimiter) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(delimiter, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// An export: its header, then a row of every fields given by column name (the others empty),
// quoted where a field holds the delimiter or a quote (unless it quotes nothing, as Amazon's
// tab-separated reports), each ended by `end`.
struct Export {
  std::string header;  // the names separated by commas, or by tabs for a tab-separated one
  char delimiter = ',';
  std::string end = "\n";
  bool quotes = true;

  std::string headerRow() const { return header + end; }
  std::string row(const Fields& fields) const {
    const std::vector<std::string> names = split(header, delimiter);
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto found = fields.find(names[i]);
      std::string field = found == fields.end() ? std::string() : found->second;
      if (quotes && field.find_first_of(std::string(1, delimiter) + "\"") != std::string::npos) {
        std::string quoted = "\"";
        for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        field = quoted + "\"";
      }
      out += (i ? std::string(1, delimiter) : std::string()) + field;
    }
    return out + end;
  }
};

const Export kShopify{testing_support::kShopifyOrdersHeader};

// Shopify's three orders: one shipped elsewhere than billed with two further line items, one
// without a shipping address (a gift card) with a further line item, one shipped to where it
// is billed.
const std::string kShopifyOrders =
    kShopify.headerRow() +
    kShopify.row({{"Name", "#1001"}, {"Email", "ann@example.com"}, {"Lineitem quantity", "1"},
                  {"Lineitem name", "Mug, blue"}, {"Billing Name", "Ann Lee"}, {"Billing Street", "1 Elm St"},
                  {"Billing Address1", "1 Elm St"}, {"Billing City", "Mountain View"}, {"Billing Zip", "94043"},
                  {"Billing Province", "CA"}, {"Billing Country", "US"}, {"Shipping Name", "Bob Lee"},
                  {"Shipping Street", "5 Oak Ave, Apt 2"}, {"Shipping Address1", "5 Oak Ave"},
                  {"Shipping Address2", "Apt 2"}, {"Shipping City", "Montclair"}, {"Shipping Zip", "'07042"},
                  {"Shipping Province", "NJ"}, {"Shipping Country", "US"}, {"Shipping Phone", "+1 973-555-0100"},
                  {"Phone", "+1 650-555-0111"}, {"Shipping Province Name", "New Jersey"}}) +
    kShopify.row({{"Name", "#1001"}, {"Email", "ann@example.com"}, {"Lineitem name", "Cup"}}) +
    kShopify.row({{"Name", "#1001"}, {"Email", "ann@example.com"}, {"Lineitem name", "Plate"}}) +
    kShopify.row({{"Name", "#1002"}, {"Lineitem name", "Gift card"}, {"Billing Name", "Carla Diaz"},
                  {"Billing Street", "9 Pine St"}, {"Billing Address1", "9 Pine St"},
                  {"Billing City", "Mountain View"}, {"Billing Zip", "'94043"}, {"Billing Province", "CA"},
                  {"Billing Country", "US"}, {"Billing Phone", "650-555-0199"}}) +
    kShopify.row({{"Name", "#1002"}, {"Lineitem name", "Card sleeve"}}) +
    kShopify.row({{"Name", "#1003"}, {"Lineitem name", "Teapot"}, {"Billing Name", "Dan Wu"},
                  {"Billing Address1", "7 Bay Rd"}, {"Billing City", "Boston"}, {"Billing Zip", "'02134"},
                  {"Billing Province", "MA"}, {"Billing Country", "US"}, {"Shipping Name", "Dan Wu"},
                  {"Shipping Street", "7 Bay Rd"}, {"Shipping Address1", "7 Bay Rd"}, {"Shipping City", "Boston"},
                  {"Shipping Zip", "'02134"}, {"Shipping Province", "MA"}, {"Shipping Country", "US"}});

const Export kEtsyOrders{
    "Sale Date,Order ID,Buyer User ID,Full Name,First Name,Last Name,Number of Items,Payment Method,Date Shipped,"
    "Street 1,Street 2,Ship City,Ship State,Ship Zipcode,Ship Country,Currency,Order Value,Coupon Code,"
    "Coupon Details,Discount Amount,Shipping Discount,Shipping,Sales Tax,Order Total,Status,Card Processing Fees,"
    "Order Net,Adjusted Order Total,Adjusted Card Processing Fees,Adjusted Net Order Amount,Buyer,Order Type,"
    "Payment Type,InPerson Discount,InPerson Location,SKU"};

const Export kEtsyItems{
    "Sale Date,Item Name,Buyer,Quantity,Price,Coupon Code,Coupon Details,Discount Amount,Shipping Discount,"
    "Order Shipping,Order Sales Tax,Item Total,Currency,Transaction ID,Listing ID,Date Paid,Date Shipped,Ship Name,"
    "Ship Address1,Ship Address2,Ship City,Ship State,Ship Zipcode,Ship Country,Order ID,Variations,Order Type,"
    "Listings Type,Payment Type,InPerson Discount,InPerson Location,VAT Paid by Buyer,SKU"};

const Export kAmazonUnshipped{
    "order-id\torder-item-id\tpurchase-date\tpayments-date\treporting-date\tpromise-date\tdays-past-promise\t"
    "buyer-email\tbuyer-name\tbuyer-phone-number\tsku\tproduct-name\tquantity-purchased\tquantity-shipped\t"
    "quantity-to-ship\tship-service-level\trecipient-name\tship-address-1\tship-address-2\tship-address-3\t"
    "ship-city\tship-state\tship-postal-code\tship-country\tis-business-order\tpurchase-order-number\t"
    "price-designation",
    '\t', "\n", false};

const Export kWooCommerce{
    "Order Number,Order Status,Order Date,Billing First Name,Billing Last Name,Billing Company,Billing Address 1,"
    "Billing Address 2,Billing City,Billing State,Billing Postcode,Billing Country,Billing Email,Billing Phone,"
    "Shipping First Name,Shipping Last Name,Shipping Company,Shipping Address 1,Shipping Address 2,Shipping City,"
    "Shipping State,Shipping Postcode,Shipping Country,Order Total"};

const Export kWooCommerceMetaKeys{
    "order_id,billing_first_name,billing_last_name,billing_address_1,billing_city,billing_state,billing_postcode,"
    "billing_country,shipping_first_name,shipping_last_name,shipping_company,shipping_address_1,shipping_address_2,"
    "shipping_city,shipping_state,shipping_postcode,shipping_country"};

const Export kEbay{
    "Sales Record Number,Order Number,Buyer Username,Buyer Name,Buyer Email,Buyer Note,Buyer Address 1,"
    "Buyer Address 2,Buyer City,Buyer State,Buyer Zip,Buyer Country,Buyer Tax Identifier Name,"
    "Buyer Tax Identifier Value,Ship To Name,Ship To Phone,Ship To Address 1,Ship To Address 2,Ship To City,"
    "Ship To State,Ship To Zip,Ship To Country,Item Number,Item Title,Custom Label,Sold Via Promoted Listings,"
    "Quantity,Sold For,Shipping And Handling,Item Location,Item Zip Code,Item Country,"
    "eBay Collect And Remit Tax Rate,eBay Collect And Remit Tax Type,eBay Reference Name,eBay Reference Value,"
    "Tax Status,Seller Collected Tax,eBay Collected Tax,Electronic Waste Recycling Fee,Mattress Recycling Fee,"
    "Battery Recycling Fee,White Goods Disposal Tax,Tire Recycling Fee,Additional Fee,Lumber Fee,"
    "Prepaid Wireless Fee,Road Improvement And Food Delivery Fee,eBay Collected Charges,Total Price,"
    "eBay Collected Tax and Fees Included in Total,Payment Method,Sale Date,Paid On Date,Ship By Date,"
    "Minimum Estimated Delivery Date,Maximum Estimated Delivery Date,Shipped On Date,Feedback Left,"
    "Feedback Received,My Item Note,PayPal Transaction ID,Shipping Service,Tracking Number,Transaction ID,"
    "Variation Details,Global Shipping Program,Global Shipping Reference ID,Click And Collect,"
    "Click And Collect Reference Number,eBay Plus,Authenticity Verification Program,"
    "Authenticity Verification Status,Authenticity Verification Outcome Reason,PSA Vault Program,"
    "Vault Fulfillment Type,eBay Fulfillment Program,Tax City,Tax State,Tax Zip,Tax Country,"
    "eBay International Shipping",
    ',', "\r\n"};

const Export kSquarespace{
    "Order ID,Email,Financial Status,Paid at,Fulfillment Status,Fulfilled at,Currency,Subtotal,Shipping,Taxes,"
    "Amount Refunded,Total,Discount Code,Discount Amount,Shipping Method,Created at,Lineitem quantity,Lineitem name,"
    "Lineitem price,Lineitem sku,Lineitem variant,Lineitem requires shipping,Lineitem taxable,"
    "Lineitem fulfillment status,Billing Name,Billing Address1,Billing Address2,Billing City,Billing Zip,"
    "Billing Province,Billing Country,Billing Phone,Shipping Name,Shipping Address1,Shipping Address2,Shipping City,"
    "Shipping Zip,Shipping Province,Shipping Country,Shipping Phone,Cancelled at,Private Notes,Payment Method,"
    "Payment Reference"};

const Export kBigCommerce{
    "Order ID,Customer ID,Customer Name,Customer Email,Customer Phone,Order Date,Order Status,Subtotal (inc tax),"
    "Subtotal (ex tax),Tax Total,Shipping Cost (inc tax),Shipping Cost (ex tax),Ship Method,Handling Cost (inc tax),"
    "Handling Cost (ex tax),Order Total (inc tax),Order Total (ex tax),Payment Method,Total Quantity,Total Shipped,"
    "Date Shipped,Order Currency Code,Exchange Rate,Order Notes,Customer Message,Billing First Name,"
    "Billing Last Name,Billing Company,Billing Street 1,Billing Street 2,Billing Suburb,Billing State,Billing Zip,"
    "Billing Country,Billing Phone,Billing Email,Billing Purchase Order #,Shipping First Name,Shipping Last Name,"
    "Shipping Company,Shipping Street 1,Shipping Street 2,Shipping Suburb,Shipping State,Shipping Zip,"
    "Shipping Country,Shipping Phone,Shipping Email,Shipping Purchase Order #,Product Details,"
    "Store Credit Redeemed,Gift Certificate Amount Redeemed,Gift Certificate Code,Gift Certificate Expiration Date,"
    "Coupon Details,Refund Amount"};

const Export kPayPal{
    "Date,Time,TimeZone,Name,Type,Status,Currency,Gross,Fee,Net,From Email Address,To Email Address,Transaction ID,"
    "Shipping Address,Address Status,Item Title,Item ID,Shipping and Handling Amount,Insurance Amount,Sales Tax,"
    "Option 1 Name,Option 1 Value,Option 2 Name,Option 2 Value,Reference Txn ID,Invoice Number,Custom Number,"
    "Quantity,Receipt ID,Balance,Address Line 1,Address Line 2/District/Neighborhood,Town/City,"
    "State/Province/Region/County/Territory/Prefecture/Republic,Zip/Postal Code,Country,Contact Phone Number,"
    "Subject,Note,Country Code,Balance Impact"};

// eBay's report as it comes: a first line of commas alone, the header with most names quoted
// and some bare, every field of a row quoted, and its footer.
std::string ebayReport(const std::vector<Fields>& rows) {
  const std::vector<std::string> names = split(kEbay.header, ',');
  const std::set<std::string> bare = {"Buyer Address 1", "Buyer Address 2", "Buyer City",  "Ship To Name",
                                      "Ship To Address 1", "Ship To Address 2", "Ship To City", "Custom Label",
                                      "Item Location", "eBay Reference Value", "Tax Status", "Variation Details",
                                      "Tax City"};
  std::string out = std::string(names.size() - 1, ',') + "\r\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += (i ? "," : "") + (bare.count(names[i]) ? names[i] : "\"" + names[i] + "\"");
  }
  out += "\r\n";
  for (const Fields& fields : rows) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto found = fields.find(names[i]);
      out += std::string(i ? "," : "") + "\"" + (found == fields.end() ? "" : found->second) + "\"";
    }
    out += "\r\n";
  }
  return out + "\"" + std::to_string(rows.size()) + "\",\"record(s) downloaded\"\r\n\"Seller ID : shop123\"\r\n";
}

struct OrderCase {
  const char* name;
  std::string file;
  bulk::AddressChoice choice;
  Files labels;
  std::string summary;
};

const OrderCase kOrders[] = {
    {"Shopify",
     kShopifyOrders,
     bulk::AddressChoice::Home,
     {{"BOBLEE.TGW", label({"Bob Lee", "5 Oak Ave", "Apt 2", "Montclair, NJ 07042", "+1 973-555-0100"})},
      {"CARLADIA.TGW", label({"Carla Diaz", "9 Pine St", "Mountain View, CA 94043", "", "650-555-0199"})},
      {"DANWU.TGW", label({"Dan Wu", "7 Bay Rd", "Boston, MA 02134", "", ""})}},
     "3 labels written, 0 rows refused; 1 order had no shipping address: its billing address was used; 3 further "
     "line items of orders passed over (one label an order)\n"},
    {"ShopifyBilled",
     kShopifyOrders,
     bulk::AddressChoice::Billing,
     {{"ANNLEE.TGW", label({"Ann Lee", "1 Elm St", "Mountain View, CA 94043", "", "+1 650-555-0111"})},
      {"CARLADIA.TGW", label({"Carla Diaz", "9 Pine St", "Mountain View, CA 94043", "", "650-555-0199"})},
      {"DANWU.TGW", label({"Dan Wu", "7 Bay Rd", "Boston, MA 02134", "", ""})}},
     "3 labels written, 0 rows refused; 3 further line items of orders passed over (one label an order)\n"},
    {"EtsySoldOrders",
     kEtsyOrders.headerRow() +
         kEtsyOrders.row({{"Sale Date", "11/05/26"}, {"Order ID", "2894012345"}, {"Buyer User ID", "anasilva"},
                          {"Full Name", "Ana Silva"}, {"First Name", "Ana"}, {"Last Name", "Silva"},
                          {"Number of Items", "2"}, {"Street 1", "12 Harbor St"}, {"Street 2", "Unit 5"},
                          {"Ship City", "Portland"}, {"Ship State", "ME"}, {"Ship Zipcode", "04101"},
                          {"Ship Country", "United States"}, {"Order Value", "$26.00"}}) +
         kEtsyOrders.row({{"Order ID", "2894012346"}, {"Full Name", "Siobhan O&#39;Brien"}, {"Street 1", "4 Bay Rd"},
                          {"Ship City", "Seattle"}, {"Ship State", "WA"}, {"Ship Zipcode", "98101"},
                          {"Ship Country", "United States"}}),
     bulk::AddressChoice::Home,
     {{"ANASILVA.TGW", label({"Ana Silva", "12 Harbor St", "Unit 5", "Portland, ME 04101", ""})},
      {"SIOBHANO.TGW", label({"Siobhan O'Brien", "4 Bay Rd", "Seattle, WA 98101", "", ""})}},
     "2 labels written, 0 rows refused\n"},
    {"EtsySoldOrderItems",
     kEtsyItems.headerRow() +
         kEtsyItems.row({{"Item Name", "Scarf"}, {"Buyer", "tomhart"}, {"Order Shipping", "4.00"},
                         {"Ship Name", "Tom Hart"}, {"Ship Address1", "4 Bay Rd"}, {"Ship City", "Seattle"},
                         {"Ship State", "WA"}, {"Ship Zipcode", "98101"}, {"Ship Country", "United States"},
                         {"Order ID", "3001"}, {"Variations", "Size:Large,Personalization:Sam, #7"}}) +
         kEtsyItems.row({{"Item Name", "Hat"}, {"Buyer", "tomhart"}, {"Order Shipping", "4.00"},
                         {"Ship Name", "Tom Hart"}, {"Ship Address1", "4 Bay Rd"}, {"Ship City", "Seattle"},
                         {"Ship State", "WA"}, {"Ship Zipcode", "98101"}, {"Ship Country", "United States"},
                         {"Order ID", "3001"}}) +
         kEtsyItems.row({{"Item Name", "Hat"}, {"Ship Name", "Lena Berg"}, {"Ship Address1", "Storgatan 1"},
                         {"Ship City", "Stockholm"}, {"Ship Zipcode", "111 51"}, {"Ship Country", "Sweden"},
                         {"Order ID", "3002"}}),
     bulk::AddressChoice::Home,
     {{"TOMHART.TGW", label({"Tom Hart", "4 Bay Rd", "Seattle, WA 98101", "", ""})},
      {"LENABERG.TGW", label({"Lena Berg", "Storgatan 1", "111 51 Stockholm", "SWEDEN", ""})}},
     "2 labels written, 0 rows refused; 1 further line item of an order passed over (one label an order)\n"},
    {"AmazonUnshippedOrders",
     kAmazonUnshipped.headerRow() +
         kAmazonUnshipped.row({{"order-id", "112-1234567-1234567"}, {"order-item-id", "1"},
                               {"buyer-name", "Rita Ray"}, {"buyer-phone-number", "303-555-0142"},
                               {"product-name", "Ruler, 12\" steel"}, {"recipient-name", "Sam Ray"},
                               {"ship-address-1", "9 Elm St"}, {"ship-address-2", "Floor 2"},
                               {"ship-city", "Denver"}, {"ship-state", "CO"}, {"ship-postal-code", "80202"},
                               {"ship-country", "US"}}) +
         kAmazonUnshipped.row({{"order-id", "112-1234567-1234567"}, {"order-item-id", "2"},
                               {"buyer-name", "Rita Ray"}, {"buyer-phone-number", "303-555-0142"},
                               {"product-name", "\"Best\" pencils"}, {"recipient-name", "Sam Ray"},
                               {"ship-address-1", "9 Elm St"}, {"ship-address-2", "Floor 2"},
                               {"ship-city", "Denver"}, {"ship-state", "CO"}, {"ship-postal-code", "80202"},
                               {"ship-country", "US"}}) +
         kAmazonUnshipped.row({{"order-id", "112-7654321-7654321"}, {"recipient-name", "Kim Lee"},
                               {"ship-address-1", "1 Lake Dr"}, {"ship-address-2", "Suite 100"},
                               {"ship-address-3", "Building C"}, {"ship-city", "Austin"}, {"ship-state", "TX"},
                               {"ship-postal-code", "78701"}, {"ship-country", "US"}}),
     bulk::AddressChoice::Home,
     {{"SAMRAY.TGW", label({"Sam Ray", "9 Elm St", "Floor 2", "Denver, CO 80202", "303-555-0142"})},
      {"KIMLEE.TGW", label({"Kim Lee", "1 Lake Dr, Suite 100", "Building C", "Austin, TX 78701", ""})}},
     "2 labels written, 0 rows refused; 1 further line item of an order passed over (one label an order)\n"},
    {"WooCommerce",
     kWooCommerce.headerRow() +
         kWooCommerce.row({{"Order Number", "501"}, {"Billing First Name", "Li"}, {"Billing Last Name", "Wu"},
                           {"Billing Address 1", "1 High St"}, {"Billing City", "Newark"}, {"Billing State", "NJ"},
                           {"Billing Postcode", "07102"}, {"Billing Country", "US"},
                           {"Shipping First Name", "Mei"}, {"Shipping Last Name", "Wu"},
                           {"Shipping Address 1", "20 River Rd"}, {"Shipping Address 2", "Apt 3"},
                           {"Shipping City", "Hoboken"}, {"Shipping State", "NJ"}, {"Shipping Postcode", "07030"},
                           {"Shipping Country", "US"}}) +
         kWooCommerce.row({{"Order Number", "502"}, {"Billing First Name", "Jo"}, {"Billing Last Name", "Kay"},
                           {"Billing Address 1", "3 Main St"}, {"Billing City", "Salem"}, {"Billing State", "OR"},
                           {"Billing Postcode", "97301"}, {"Billing Country", "US"},
                           {"Billing Phone", "503-555-0100"}}),
     bulk::AddressChoice::Home,
     {{"MEIWU.TGW", label({"Mei Wu", "20 River Rd", "Apt 3", "Hoboken, NJ 07030", ""})},
      {"JOKAY.TGW", label({"Jo Kay", "3 Main St", "Salem, OR 97301", "", "503-555-0100"})}},
     "2 labels written, 0 rows refused; 1 order had no shipping address: its billing address was used\n"},
    {"WooCommerceMetaKeys",
     kWooCommerceMetaKeys.headerRow() +
         kWooCommerceMetaKeys.row({{"order_id", "77"}, {"billing_first_name", "Al"}, {"billing_last_name", "Po"},
                                   {"shipping_first_name", "Al"}, {"shipping_last_name", "Po"},
                                   {"shipping_address_1", "8 Oak Ln"}, {"shipping_city", "Reno"},
                                   {"shipping_state", "NV"}, {"shipping_postcode", "89501"},
                                   {"shipping_country", "US"}}),
     bulk::AddressChoice::Home,
     {{"ALPO.TGW", label({"Al Po", "8 Oak Ln", "Reno, NV 89501", "", ""})}},
     "1 label written, 0 rows refused\n"},
    {"EbayAllOrders",
     ebayReport({{{"Sales Record Number", "101"}, {"Order Number", "12-34567-89012"}, {"Buyer Username", "jdoe"},
                  {"Buyer Name", "John Doe"}, {"Buyer Address 1", "1 Old Rd"}, {"Buyer City", "Dallas"},
                  {"Buyer State", "TX"}, {"Buyer Zip", "75201"}, {"Buyer Country", "United States"},
                  {"Ship To Name", "Jane Doe"}, {"Ship To Phone", "512-555-0101"}, {"Ship To Address 1", "10 Pine Rd"},
                  {"Ship To City", "Austin"}, {"Ship To State", "TX"}, {"Ship To Zip", "78701"},
                  {"Ship To Country", "United States"}, {"Total Price", "$20.00"}},
                 {{"Sales Record Number", "101"}, {"Order Number", "12-34567-89012"}, {"Item Number", "1111"},
                  {"Item Title", "Lamp, brass"}},
                 {{"Sales Record Number", "101"}, {"Order Number", "12-34567-89012"}, {"Item Number", "2222"},
                  {"Item Title", "Bulb"}},
                 {{"Sales Record Number", "102"}, {"Order Number", "23-45678-90123"}, {"Buyer Name", "Mary Roe"},
                  {"Ship To Name", "Mary Roe"}, {"Ship To Address 1", "3 Main St"}, {"Ship To Address 2", "Unit 4"},
                  {"Ship To City", "Boston"}, {"Ship To State", "MA"}, {"Ship To Zip", "02134"},
                  {"Ship To Country", "United States"}, {"Item Number", "3333"}, {"Item Title", "Desk \"\"oak\"\""}}}),
     bulk::AddressChoice::Home,
     {{"JANEDOE.TGW", label({"Jane Doe", "10 Pine Rd", "Austin, TX 78701", "", "512-555-0101"})},
      {"MARYROE.TGW", label({"Mary Roe", "3 Main St", "Unit 4", "Boston, MA 02134", ""})}},
     "2 labels written, 0 rows refused; 2 further line items of orders passed over (one label an order); 2 lines "
     "without an order's number or an address passed over (a report's footer)\n"},
    {"Squarespace",
     kSquarespace.headerRow() +
         kSquarespace.row({{"Order ID", "00017"}, {"Lineitem name", "Print"}, {"Billing Name", "Eve Moss"},
                           {"Billing Address1", "2 Hill St"}, {"Billing City", "Tulsa"}, {"Billing Zip", "74103"},
                           {"Billing Province", "OK"}, {"Billing Country", "United States"},
                           {"Shipping Name", "Eve Moss"}, {"Shipping Address1", "2 Hill St"},
                           {"Shipping City", "Tulsa"}, {"Shipping Zip", "74103"}, {"Shipping Province", "OK"},
                           {"Shipping Country", "United States"}, {"Shipping Phone", "918-555-0100"}}) +
         kSquarespace.row({{"Order ID", "00017"}, {"Lineitem name", "Frame"}}),
     bulk::AddressChoice::Home,
     {{"EVEMOSS.TGW", label({"Eve Moss", "2 Hill St", "Tulsa, OK 74103", "", "918-555-0100"})}},
     "1 label written, 0 rows refused; 1 further line item of an order passed over (one label an order)\n"},
    {"BigCommerce",
     kBigCommerce.headerRow() +
         kBigCommerce.row({{"Order ID", "100"}, {"Customer Name", "Ivy Chen"}, {"Billing First Name", "Ivy"},
                           {"Billing Last Name", "Chen"}, {"Billing Street 1", "5 Gate Rd"},
                           {"Billing Suburb", "Fresno"}, {"Billing State", "CA"}, {"Billing Zip", "93721"},
                           {"Billing Country", "United States"}, {"Shipping First Name", "Ivy"},
                           {"Shipping Last Name", "Chen"}, {"Shipping Street 1", "5 Gate Rd"},
                           {"Shipping Street 2", "Unit 9"}, {"Shipping Suburb", "Fresno"}, {"Shipping State", "CA"},
                           {"Shipping Zip", "93721"}, {"Shipping Country", "United States"},
                           {"Product Details", "Product ID: 1, Product Qty: 2"}}),
     bulk::AddressChoice::Home,
     {{"IVYCHEN.TGW", label({"Ivy Chen", "5 Gate Rd", "Unit 9", "Fresno, CA 93721", ""})}},
     "1 label written, 0 rows refused\n"},
    {"PayPalActivity",
     kPayPal.headerRow() +
         kPayPal.row({{"Date", "11/05/2026"}, {"Name", "Jo Kay"}, {"Type", "Website Payment"},
                      {"Shipping Address", "Jo Kay, 1 Main St, Salem, OR, 97301, United States"},
                      {"Address Line 1", "1 Main St"}, {"Town/City", "Salem"},
                      {"State/Province/Region/County/Territory/Prefecture/Republic", "OR"},
                      {"Zip/Postal Code", "97301"}, {"Country", "United States"},
                      {"Contact Phone Number", "503-555-0123"}, {"Country Code", "US"}}),
     bulk::AddressChoice::Shipping,
     {{"JOKAY.TGW", label({"Jo Kay", "1 Main St", "Salem, OR 97301", "", "503-555-0123"})}},
     "1 label written, 0 rows refused\n"},
    {"DeliveryColumnsOfAnyHeader",
     "Ref;Recipient Name;Delivery Address;Delivery Address 2;Delivery City;Delivery State;Delivery Zip\r\n"
     "A-1;Pat Ng;44 Elm St;;Provo;UT;84601\r\n",
     bulk::AddressChoice::Home,
     {{"PATNG.TGW", label({"Pat Ng", "44 Elm St", "Provo, UT 84601", "", ""})}},
     "1 label written, 0 rows refused\n"},
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ShopOrders : public BulkTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ShopOrders, EachOrderBecomesOneLabelToWhereItGoes) {
  const OrderCase& c = GetParam();
  bulk::ImportOptions options;
  options.address.homeCountry = "US";
  options.address.choice = c.choice;
  const Outcome run = import(c.file, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, c.summary) << run.err;
  EXPECT_EQ(files(), c.labels);
}

INSTANTIATE_TEST_SUITE_P(Exports, ShopOrders, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// The dry run names the order's column and each address's, the shipping one first.
TEST_F(BulkTest, DryRunNamesTheOrderAndEachAddressColumns) {
  bulk::ImportOptions options;
  options.dryRun = true;
  options.address.homeCountry = "US";
  const Outcome run = import(kAmazonUnshipped.headerRow() +
                                 kAmazonUnshipped.row({{"order-id", "1"}, {"recipient-name", "Kim Lee"},
                                                       {"ship-address-1", "1 Lake Dr"}, {"ship-city", "Austin"},
                                                       {"ship-state", "TX"}, {"ship-postal-code", "78701"}}),
                             options);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string plan = run.out.substr(0, run.out.find("  not used:"));
  EXPECT_EQ(plan,
            "the label's lines come from:\n"
            "  order (one label each): \"order-id\"\n"
            "  shipping address: \"recipient-name\", \"ship-address-1\", \"ship-address-2\", \"ship-address-3\", "
            "\"ship-city\", \"ship-state\", \"ship-postal-code\", \"ship-country\"\n"
            "  billing address: \"buyer-name\", \"buyer-phone-number\"\n");
}

// What makes no label of its own and what does: a row repeating the order before it does
// not, even with an address; the same number again after another order does; a line of text
// without a number is a footer, but one with an address is an order; a short last row cut by
// the end of the file is refused, not passed over as a further item.
TEST_F(BulkTest, OnlyTheRowAfterTheSameOrderIsAFurtherItem) {
  const std::string header = "Order ID,Ship Name,Ship Address1,Ship City,Ship State,Ship Zipcode\n";
  bulk::ImportOptions options;
  options.address.homeCountry = "US";
  const Outcome run = import(header +
                                 "7,Al Po,1 A St,Reno,NV,89501\n"
                                 "7,Al Po,2 B St,Reno,NV,89501\n"
                                 "8,Bo Ek,3 C St,Reno,NV,89501\n"
                                 "7,Cy Ma,4 D St,Reno,NV,89501\n"
                                 "Totals,,,,,\n"
                                 ",Di Oz,5 E St,Reno,NV,89501\n"
                                 "8,Ed",
                             options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tagwell import: row 8 refused: it is cut short: the file ends in it, without a line end, after "
                     "2 of 6 fields\n");
  EXPECT_EQ(run.out, "4 labels written, 1 row refused (1 cut short at the end of the file); 1 further line item of an "
                     "order passed over (one label an order); 1 line without an order's number or an address passed "
                     "over (a report's footer)\n");
  EXPECT_EQ(files(), (Files{{"ALPO.TGW", label({"Al Po", "1 A St", "Reno, NV 89501", "", ""})},
                            {"BOEK.TGW", label({"Bo Ek", "3 C St", "Reno, NV 89501", "", ""})},
                            {"CYMA.TGW", label({"Cy Ma", "4 D St", "Reno, NV 89501", "", ""})},
                            {"DIOZ.TGW", label({"Di Oz", "5 E St", "Reno, NV 89501", "", ""})}}));
}

// Headers of orders that cannot make a label say why, and nothing is written.
TEST_F(BulkTest, OrdersWithoutAStreetAreRefusedWhole) {
  const Outcome run = import(
      "amazon-order-id\tmerchant-order-id\tpurchase-date\tlast-updated-date\torder-status\tfulfillment-channel\t"
      "sales-channel\torder-channel\tship-service-level\tproduct-name\tsku\tasin\titem-status\tquantity\tcurrency\t"
      "item-price\titem-tax\tshipping-price\tshipping-tax\tgift-wrap-price\tgift-wrap-tax\titem-promotion-discount\t"
      "ship-promotion-discount\tship-city\tship-state\tship-postal-code\tship-country\tpromotion-ids\tcpf\t"
      "is-business-order\tpurchase-order-number\tprice-designation\tsignature-confirmation-recommended\n"
      "112-1\t\t2026-11-05T14:18:23-07:00\t\tShipped\tMerchant\tAmazon.com\t\tStandard\tMug\tM1\tB01\tShipped\t1\t"
      "USD\t12.00\t0\t0\t0\t0\t0\t0\t0\tDenver\tCO\t80202\tUS\t\t\tfalse\t\t\tfalse\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tagwell import: labels.csv: the header row gives the orders' towns but no street, so no label "
                     "could carry their address (Amazon's All Orders report is so: its Unshipped Orders report has "
                     "the streets); nothing was imported\n");
  EXPECT_EQ(files(), Files{});
}

// A row of an order's export as the contact it gives: whom each address is for and its phone,
// Shopify's street lines in one used only where the split ones are empty, its region's name
// only where the code is no postal one, a postcode's leading ' taken away.
TEST(OrderRowTest, FillsEachAddressWithWhomItIsFor) {
  const std::vector<std::string> header = split(
      "Name,Billing Name,Billing Street,Billing City,Billing Zip,Billing Province,Billing Province Name,"
      "Shipping Name,Shipping Street,Shipping Address1,Shipping Address2,Shipping City,Shipping Zip,"
      "Shipping Province,Shipping Province Name,Shipping Company,Shipping Phone,Phone",
      ',');
  const bulk::MappingResult result = bulk::mappingOfHeader(header, "the header row");
  ASSERT_TRUE(result.mapping) << result.error;
  bulk::Contact contact;
  bulk::contactOfRow(*result.mapping,
                     {2, split("#1001,Aiko Sato,1-2-3 Gion,Kyoto,'605-0001,JP-26,Kyoto,Bob Lee,5 Oak Ave Apt 2,"
                               "5 Oak Ave,Apt 2,Montclair,'07042,NJ,New Jersey,Lee & Co,973-555-0100,650-555-0111",
                               ',')},
                     false, contact);
  EXPECT_EQ(contact.formattedName, "");
  EXPECT_EQ(contact.billingTo.name, "Aiko Sato");
  EXPECT_EQ(contact.billing.street, "1-2-3 Gion");
  EXPECT_EQ(contact.billing.region, "Kyoto");
  EXPECT_EQ(contact.billing.postcode, "605-0001");
  EXPECT_EQ(contact.shippingTo.name, "Bob Lee");
  EXPECT_EQ(contact.shippingTo.organization, "Lee & Co");
  EXPECT_EQ(contact.shippingTo.phone, "973-555-0100");
  EXPECT_EQ(contact.shipping.street, "5 Oak Ave");
  EXPECT_EQ(contact.shipping.extended, "Apt 2");
  EXPECT_EQ(contact.shipping.region, "NJ");
  EXPECT_EQ(contact.shipping.postcode, "07042");
  ASSERT_EQ(contact.phones.size(), 1u);
  EXPECT_EQ(contact.phones[0].number, "650-555-0111");
  EXPECT_TRUE(contact.home.empty() && contact.work.empty() && contact.other.empty());
}

// A shop's text with HTML's character references, as Etsy writes some: each read as the
// character it stands for, an ampersand that starts none left as it is.
TEST(OrderRowTest, ReadsCharacterReferencesAsTheirCharacters) {
  const bulk::MappingResult result = bulk::mappingOfHeader({"Order ID", "Ship Name", "Ship Address1"}, "the header row");
  ASSERT_TRUE(result.mapping) << result.error;
  const std::pair<std::string, std::string> cases[] = {
      {"O&#39;Brien", "O'Brien"},
      {"Smith &amp; Co &quot;Ltd&quot;", "Smith & Co \"Ltd\""},
      {"A & B; C &T;", "A & B; C &T;"},
      {"&#x4E2D;&#X6587; &#228;", "中文 ä"},
      {"&#0; &#xD800; &#1114112; &#12a; &#;", "&#0; &#xD800; &#1114112; &#12a; &#;"},
      {"trailing &amp", "trailing &amp"},
  };
  bulk::Contact contact;
  for (const auto& [written, read] : cases) {
    bulk::contactOfRow(*result.mapping, {2, {"1", written, written}}, false, contact);
    EXPECT_EQ(contact.shippingTo.name, read) << written;
    EXPECT_EQ(contact.shipping.street, read) << written;
  }
}

}  // namespace
}  // namespace bulk_testing
