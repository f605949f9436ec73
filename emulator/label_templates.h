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

// The template files could not be read: a missing folder, an unreadable or malformed paper
// sizes file. (A template file that cannot be read is left out with a warning.)
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the files: the setting (TAGWELL_TEMPLATES, read by the program's entry) when
// given and not empty, otherwise where glabels-data puts them.
std::string templateFolder(const std::optional<std::string>& setting);

// A template beyond these is no label stock but a mistake or a hostile file: it is left out
// of the stock with a warning, and the rest stays usable.
inline constexpr double kLongestTemplateLength = 10 / 0.0254;  // 10 m, in inches
inline constexpr long long kMostLabelsOnASheet = 10'000;
inline constexpr std::size_t kMostLayouts = 100;

class TemplateLibrary {
 public:
  // Reads paper-sizes.xml and every *-templates.xml of the folder; throws TemplateError for the
  // folder or the paper sizes. A template file that cannot be read, is malformed or declares an
  // entity is left out as a whole with a warning, and the other files stay usable.
  static TemplateLibrary load(const std::string& folder);
  // The same from the files' contents: the paper sizes, and each template file with its name.
  static TemplateLibrary parse(const std::string& paperSizes,
                               const std::vector<std::pair<std::string, std::string>>& templateFiles);

  // The rectangular template of that brand and part ("avery-l7160"), following equiv
  // references; nothing when there is none. A template of that name in another shape is a
  // StockError that says so.
  std::optional<Stock> find(std::string_view name) const;
  // Every rectangular template, by name.
  std::vector<Stock> all() const;
  // One line for each template file left out, and for each template left out for its absurd
  // sizes, counts or layouts.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The warnings of the files left out.
  const std::vector<std::string>& leftOutFiles() const { return leftOutFiles_; }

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
    bool tooManyLayouts = false;  // more than kMostLayouts: the rest were not kept
  };

 private:
  std::optional<Stock> build(const std::string& key, const Entry& entry) const;
  // Why a template's geometry is absurd; empty when it is not.
  static std::string absurdity(const Entry& geometry, double pageWidth, double pageHeight);
  void parsePaper(const std::string& path, const std::string& content);
  void addFile(const std::string& path, const std::string& content);  // throws TemplateError
  void leaveOut(const TemplateError& error);
  // Finds the absurd templates (once every file is read, as equiv entries follow others).
  void checkAll();

  std::map<std::string, Entry> entries_;  // by stockKey(brand, part)
  std::map<std::string, std::pair<double, double>> paperSizes_;  // by id, inches
  std::vector<std::string> warnings_;
  std::vector<std::string> leftOutFiles_;
  std::map<std::string, std::string> absurd_;  // by key: why it was left out
};

}  // namespace emulator

namespace emulator {

// The stock of that name: built in, or else a template of the folder. An unknown name is a
// StockError; template files that cannot be read are a TemplateError.
Stock lookUpStock(std::string_view name, const std::string& folder);

// Two page sizes this close are the same medium (a driver's sizes are rounded to the point).
inline constexpr double kSameMediumSize = 0.5 / 25.4;  // inches

// The stock of one label a page whose page is of that size (inches, as fed), the nearest
// within kSameMediumSize, the first by name among equals: built in, or else a template of the
// folder; nothing when there is none. Template files that cannot be read are a TemplateError.
std::optional<Stock> stockOfPageSize(double width, double height, const std::string& folder);

}  // namespace emulator
