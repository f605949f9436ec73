#pragma once
// A contact as address books hold one, before it becomes a label: the parts of the name, the
// organisation, the postal addresses and the telephone numbers, all in UTF-8. Every reader of
// an address list (CSV by its header, vCard) fills one of these and hands it on as a
// `ContactSource`, and one builder turns it into the four label lines and the phone; a reader
// of another kind of list is one more source of the same, in a room of its own beside csv/ and
// vcard/.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "label/label_fields.h"

namespace bulk {

// One postal address, in the parts a vCard ADR has.
struct PostalAddress {
  std::string poBox;
  std::string extended;  // the second street line: flat, suite, building
  std::string street;
  std::string locality;  // city, town, suburb
  std::string region;    // state, province, county
  std::string postcode;
  std::string country;  // as the file writes it: a name in any language, or an ISO code
  // The whole address in one text, lines and all, where the file gives it beside the parts
  // (Google's "Home Address"): the label takes it only where the parts give no street, post
  // office box, city or postcode.
  std::string formatted;

  bool empty() const {
    return poBox.empty() && extended.empty() && street.empty() && locality.empty() && region.empty() &&
           postcode.empty() && country.empty() && formatted.empty();
  }
};

enum class PhoneKind : std::uint8_t { Mobile, Home, Work, Other };

struct Phone {
  PhoneKind kind = PhoneKind::Other;
  bool preferred = false;  // the file marks it as the primary number
  std::string number;
};

// Whom an order's shipping or billing address is for, where the file names someone there
// (Shopify's "Shipping Name", WooCommerce's "Shipping First Name", eBay's "Ship To Name"): the
// label of that address goes to them rather than to the buyer.
struct Recipient {
  std::string name;  // the whole name, as the file gives it
  std::string given, family;
  std::string organization;
  std::string phone;  // the number given with the address, which a carrier calls

  bool empty() const { return name.empty() && given.empty() && family.empty() && organization.empty(); }
};

struct Contact {
  std::string formattedName;  // the display or formatted name, as the address book gives it
  std::string prefix, given, middle, family, suffix;
  std::string organization;
  std::string department;  // the organisation's unit: a vCard ORG's second part, a Department column

  PostalAddress home;
  PostalAddress work;
  PostalAddress other;  // an address typed neither home nor work

  // An order's addresses, as shops export them: where the goods go and where the bill goes,
  // each with whom it is for.
  PostalAddress shipping;
  PostalAddress billing;
  Recipient shippingTo;
  Recipient billingTo;

  std::vector<Phone> phones;  // in the order the file gives them

  // The label file's name, where the file names one; made from the addressee otherwise.
  std::optional<std::string> fileName;

  // The label's own fields as the file gives them ready made (its columns line1 to line4 and
  // phone), in the order of the label's field table; each one given stands as it is instead of
  // the one built.
  std::array<std::optional<std::string>, label::kLabelFields.size()> labelFields;

  // The record's values by the names the file gives them (a CSV row's header names), for the
  // templates of the label lines.
  std::vector<std::pair<std::string, std::string>> named;

  // Why the reader could make no label of this record (a row with more fields than the header
  // names, or one cut short by the end of the file); empty when it could. `cut` tells the second.
  std::string problem;
  bool cut = false;

  // A row with fewer fields than the header names, taken with the missing fields empty: how
  // many it has, and how many the header names; 0 and 0 for a whole row.
  std::size_t fieldsGiven = 0;
  std::size_t fieldsNamed = 0;
};

// Empties a contact for the next record, keeping the room its texts took, so that a reader
// filling one contact again and again does not allocate for each.
void clearContact(Contact& contact);

// A record of the input that cannot be read (an LDIF record whose value is not base64, a
// workbook's sheet that is broken or inflates past its limit): its message names the input,
// the record or sheet and the cause. A source raises it from `next`; the
// import stops there, the labels before it written whole, and ends as one whose input could
// not be read.
struct UnreadableRecord : std::runtime_error {
  UnreadableRecord(const std::string& message, std::size_t record) : std::runtime_error(message), record(record) {}
  std::size_t record;  // its number as the summary counts them, 0 outside a record
};

// Where contacts come from, one at a time, so that a list of any length is read in bounded
// memory.
class ContactSource {
 public:
  virtual ~ContactSource() = default;
  // The next contact and its row or card number for messages; false at the end.
  virtual bool next(Contact& contact, std::size_t& number) = 0;

  // The names a template may use (`{Name}`), known before the first contact; nothing when the
  // source has no fixed list (each contact's `named` is looked at then).
  virtual std::optional<std::vector<std::string>> fieldNames() const { return std::nullopt; }
  // Asked before the first contact: whether `named` is wanted (templates are given); a source
  // may leave it empty otherwise.
  virtual void keepNamed(bool) {}
  // Asked before the first contact, with the names the templates take values of: these count
  // as used.
  virtual void usedByTemplates(const std::vector<std::string>&) {}
  // Which of the file's fields feed which part of the label, one line each, for --dry-run.
  virtual std::vector<std::string> describeFields() const { return {}; }
  // A note for the summary, such as the encoding the file turned out to be in; empty for none.
  virtual std::string summaryNote() const { return {}; }
};

}  // namespace bulk
