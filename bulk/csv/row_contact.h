#pragma once
// A CSV row as a contact, each field put where its column's role says.

#include "bulk/address/contact.h"
#include "bulk/csv/column_mapping.h"
#include "bulk/csv/csv_rows.h"

namespace bulk {

// A row's fields as a contact by the mapping. `keepNamed` keeps every named field in the
// contact's `named` for the templates. A row with more fields than the header names gives a
// contact with only its `problem` set; so does a row with fewer that the input ends in without
// a line end (the file was cut). Another row with fewer is taken with the missing fields
// empty, and says how many it has.
void contactOfRow(const ColumnMapping& mapping, const CsvRow& row, bool keepNamed, Contact& contact);

}  // namespace bulk
