#pragma once
// How GoogleTest shows the program's own types in a failure: as what they mean (a key by its
// name or character, an error by its number), not as a dump of their bytes. Found by
// argument-dependent lookup, so they live in the types' namespaces; every test program is
// compiled with this header included first, so that all see the same printers.

#include <ostream>

#include "console/clock.h"
#include "console/disk_name.h"
#include "console/key.h"
#include "console/printer_port.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "label/label_record.h"

namespace console {

void PrintTo(NamedKey key, std::ostream* out);
void PrintTo(const Key& key, std::ostream* out);
void PrintTo(const Cell& cell, std::ostream* out);
void PrintTo(const RunError& error, std::ostream* out);
void PrintTo(const PortResult& result, std::ostream* out);
void PrintTo(const Date& date, std::ostream* out);
void PrintTo(Device device, std::ostream* out);
void PrintTo(const DiskName& name, std::ostream* out);

}  // namespace console

namespace label {

void PrintTo(const LabelRecord& label, std::ostream* out);

}  // namespace label
