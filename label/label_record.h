#pragma once
// The label: four address lines and a phone. Its fields, their names and their check are in
// label_fields.h; the label file that holds it in label_file.h.

#include "console/text.h"

namespace label {

struct LabelRecord {
  console::Text line1;  // the four address lines are printed
  console::Text line2;
  console::Text line3;
  console::Text line4;
  console::Text phone;  // shown and stored, never printed

  friend bool operator==(const LabelRecord&, const LabelRecord&) = default;
};

}  // namespace label
