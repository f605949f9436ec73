#include "bulk/address/contact.h"

namespace bulk {

void clearContact(Contact& contact) {
  for (std::string* text : {&contact.formattedName, &contact.prefix, &contact.given, &contact.middle, &contact.family,
                            &contact.suffix, &contact.organization, &contact.department, &contact.problem}) {
    text->clear();
  }
  for (PostalAddress* address : {&contact.home, &contact.work, &contact.other, &contact.shipping, &contact.billing}) {
    for (std::string* text : {&address->poBox, &address->extended, &address->street, &address->locality,
                              &address->region, &address->postcode, &address->country, &address->formatted}) {
      text->clear();
    }
  }
  for (Recipient* recipient : {&contact.shippingTo, &contact.billingTo}) {
    for (std::string* text : {&recipient->name, &recipient->given, &recipient->family, &recipient->organization,
                              &recipient->phone}) {
      text->clear();
    }
  }
  contact.phones.clear();
  contact.fileName.reset();
  contact.labelFields = {};
  contact.named.clear();
  contact.cut = false;
  contact.fieldsGiven = 0;
  contact.fieldsNamed = 0;
}

}  // namespace bulk
