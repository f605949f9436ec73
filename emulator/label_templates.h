#pragma once
// The label template files of gLabels (Debian's glabels-data): XML that gives each label's
// brand, part number, sheet and layout. Read with expat; only rectangular labels are stock for
// addresses.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/stock.h"

namespace emulator {

// The template files could not be read: a missing folder, an unreadable or malformed file.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where glabels-data puts the files; TAGWELL_TEMPLATES names another folder.
std::string templateFolder();

class TemplateLibrary {
 public:
  // Reads paper-sizes.xml and every *-templates.xml of the folder; throws TemplateError.
  static TemplateLibrary load(const std::string& folder);

  // The rectangular template of that brand and part ("avery-l7160"), following equiv
  // references; nothing when there is none. A template of that name in another shape is a
  // StockError that says so.
  std::optional<Stock> find(std::string_view name) const;
  // Every rectangular template, by name.
  std::vector<Stock> all() const;

  // One <Template> as read, before its equiv reference is followed.
  struct Entry {
    std::string brand, part, description, paper, equiv, file;
    double width = 0, height = 0;  // of a sheet of size "Other"
    std::string shape;             // "rectangle", "round", ...; empty for an equiv entry
    double labelWidth = 0, labelHeight = 0, corner = 0, margin = 0;
    struct Layout {
      int across = 0, down = 0;
      double x0 = 0, y0 = 0, dx = 0, dy = 0;
    };
    std::vector<Layout> layouts;
  };

 private:
  std::optional<Stock> build(const std::string& key, const Entry& entry) const;

  std::map<std::string, Entry> entries_;  // by stockKey(brand, part)
  std::map<std::string, std::pair<double, double>> paperSizes_;  // by id, inches
};

}  // namespace emulator

namespace emulator {

// The stock of that name: built in, or else a template of the folder. An unknown name is a
// StockError; template files that cannot be read are a TemplateError.
Stock lookUpStock(std::string_view name, const std::string& folder);

}  // namespace emulator
