#include "emulator/label_templates.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace emulator {

namespace {

constexpr const char* kDefaultFolder = "/usr/share/libglabels-3.0/templates";
constexpr const char* kPaperFile = "paper-sizes.xml";
constexpr std::string_view kTemplateSuffix = "-templates.xml";
// Said with every stock that is not known, from whichever command named it.
constexpr const char* kListStockHint = "tagwell-render --list-stock lists the stock known";
// A chain of equiv references longer than this is taken as a loop.
constexpr int kLongestChain = 8;

using Attributes = std::map<std::string, std::string>;
using StartHandler = std::function<void(const std::string& element, const Attributes&)>;
using EndHandler = std::function<void(const std::string& element)>;

// Expat passes a single untyped pointer to its callbacks, so both handlers travel together behind
// it.
struct Handlers {
  StartHandler start;
  EndHandler end;
};

// A parse under way: its handlers, and whether it was stopped at an entity declaration.
struct Parse {
  XML_Parser parser;
  Handlers handlers;
  bool declaredEntity = false;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  Attributes map;
  for (int i = 0; attributes[i] != nullptr; i += 2) map[attributes[i]] = attributes[i + 1];
  static_cast<Parse*>(data)->handlers.start(name, map);
}

void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<Parse*>(data)->handlers.end(name); }

// Label templates declare no entities; a file that does is refused at the declaration, before
// anything could be expanded (a few hundred bytes of nested entities grow to gigabytes).
void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
  Parse& parse = *static_cast<Parse*>(data);
  parse.declaredEntity = true;
  XML_StopParser(parse.parser, XML_FALSE);
}

// The largest file read: Debian's largest template file holds under 100 KB.
constexpr std::size_t kLargestFile = 16 << 20;

// A file's content. Only a regular file is read (a FIFO or a device among the templates would
// hold the reading up or never end), in bounded memory; a failure names the file and its cause.
std::string readWhole(const std::string& path) {
  auto failure = [&path](const std::string& why) {
    return TemplateError("the label template file " + path + " cannot be read: " + why);
  };
  struct OpenFile {
    int fd;
    ~OpenFile() {
      if (fd >= 0) ::close(fd);
    }
  };
  const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  const int fd = file.fd;
  if (fd < 0) throw failure(std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw failure(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) throw failure("it is not a regular file");
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw failure(std::strerror(errno));
    if (got == 0) return content;
    if (content.size() + static_cast<std::size_t>(got) > kLargestFile) {
      throw failure("it is over " + std::to_string(kLargestFile >> 20) + " MB");
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

// Parses one file's content, calling the handlers for each element; a malformed file is a
// The line the parser has reached: expat 2.9 counts it in 64 bits and deprecates the older call.
std::uint64_t lineNumber(XML_Parser parser) {
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 9)
  return XML_GetCurrentLineNumber64(parser);
#else
  return XML_GetCurrentLineNumber(parser);
#endif
}

// TemplateError naming the file and the line.
void parseFile(const std::string& path, const std::string& content, Handlers handlers) {
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                           &XML_ParserFree);
  if (!parser) throw TemplateError("out of memory reading " + path);
  Parse parse{parser.get(), std::move(handlers)};
  XML_SetUserData(parser.get(), &parse);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
  if (XML_Parse(parser.get(), content.data(), static_cast<int>(content.size()), 1) == XML_STATUS_ERROR) {
    if (parse.declaredEntity) {
      throw TemplateError("the label template file " + path + " declares an entity (line " +
                          std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                          "), which label templates never do");
    }
    throw TemplateError("the label template file " + path + " is not well-formed XML (line " +
                        std::to_string(lineNumber(parser.get())) +
                        ": " + XML_ErrorString(XML_GetErrorCode(parser.get())) + ")");
  }
}

std::string attribute(const Attributes& a, const char* name) {
  const auto it = a.find(name);
  return it == a.end() ? std::string() : it->second;
}

// A length of a template file; a missing or malformed one reads as 0, which makes the
// template unusable rather than the whole library.
double length(const Attributes& a, const char* name) {
  return parseLength(attribute(a, name), true).value_or(0);
}

// A count of labels; one beyond any limit reads as that limit and one more, so that the
// template is left out with its warning.
int count(const Attributes& a, const char* name) {
  const long long n = std::atoll(attribute(a, name).c_str());
  if (n <= 0) return 0;
  return static_cast<int>(std::min<long long>(n, kMostLabelsOnASheet + 1));
}

std::vector<std::string> templateFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    throw TemplateError("cannot read the label templates in " + folder + ": " + std::strerror(errno) +
                        " (they come with Debian's glabels-data package)");
  }
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The paper size file lacks this suffix, so it is not taken for a template file.
    if (name.size() > kTemplateSuffix.size() && name.ends_with(kTemplateSuffix)) files.push_back(name);
  }
  ::closedir(dir);
  // readdir() promises no order. load() keeps the first of two entries with the same key, so
  // sorting makes the winner the same on each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::string templateFolder(const std::optional<std::string>& setting) {
  return setting && !setting->empty() ? *setting : kDefaultFolder;
}

TemplateLibrary TemplateLibrary::load(const std::string& folder) {
  const std::vector<std::string> names = templateFiles(folder);
  const std::string paperPath = folder + "/" + kPaperFile;
  const std::string paper = readWhole(paperPath);
  TemplateLibrary library;
  library.parsePaper(paperPath, paper);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    try {
      library.addFile(path, readWhole(path));
    } catch (const TemplateError& error) {
      library.leaveOut(error);
    }
  }
  library.checkAll();
  return library;
}

TemplateLibrary TemplateLibrary::parse(const std::string& paperSizes,
                                       const std::vector<std::pair<std::string, std::string>>& templateFiles) {
  TemplateLibrary library;
  library.parsePaper(kPaperFile, paperSizes);
  for (const auto& [name, content] : templateFiles) {
    try {
      library.addFile(name, content);
    } catch (const TemplateError& error) {
      library.leaveOut(error);
    }
  }
  library.checkAll();
  return library;
}

void TemplateLibrary::leaveOut(const TemplateError& error) {
  warnings_.push_back(std::string(error.what()) + "; its templates are left out");
  leftOutFiles_.push_back(warnings_.back());
}

void TemplateLibrary::parsePaper(const std::string& path, const std::string& content) {
  parseFile(path, content, {[&](const std::string& element, const Attributes& a) {
                              if (element == "Paper-size") {
                                paperSizes_[attribute(a, "id")] = {length(a, "width"), length(a, "height")};
                              }
                            },
                            [](const std::string&) {}});
}

void TemplateLibrary::addFile(const std::string& path, const std::string& content) {
  // The file's templates join the library only once the whole file is read: a file that
  // fails part way is left out as a whole.
  std::vector<std::pair<std::string, Entry>> read;
  {
    Entry entry;
    bool inTemplate = false;
    parseFile(path, content, {[&](const std::string& element, const Attributes& a) {
                       if (element == "Template") {
                         inTemplate = true;
                         entry = Entry{};
                         entry.brand = attribute(a, "brand");
                         entry.part = attribute(a, "part");
                         entry.description = attribute(a, "_description");
                         if (entry.description.empty()) entry.description = attribute(a, "description");
                         entry.paper = attribute(a, "size");
                         entry.equiv = attribute(a, "equiv");
                         entry.width = length(a, "width");
                         entry.height = length(a, "height");
                         entry.file = path;
                       } else if (!inTemplate) {
                         return;
                       } else if (element.starts_with("Label-") && entry.shape.empty()) {
                         entry.shape = element.substr(6);
                         entry.labelWidth = length(a, "width");
                         entry.labelHeight = length(a, "height");
                         entry.corner = length(a, "round");
                       } else if (element == "Markup-margin") {
                         entry.margin = length(a, a.count("size") != 0 ? "size" : "x_size");
                       } else if (element == "Layout") {
                         if (entry.layouts.size() == kMostLayouts) {
                           entry.tooManyLayouts = true;
                           return;
                         }
                         entry.layouts.push_back({count(a, "nx"), count(a, "ny"), length(a, "x0"), length(a, "y0"),
                                                  length(a, "dx"), length(a, "dy")});
                       }
                     },
                     [&](const std::string& element) {
                       if (element != "Template" || !inTemplate) return;
                       inTemplate = false;
                       if (!entry.brand.empty() && !entry.part.empty()) {
                         read.emplace_back(stockKey(entry.brand, entry.part), entry);
                       }
                     }});
  }
  for (auto& [key, entry] : read) entries_.emplace(key, std::move(entry));
}

std::string TemplateLibrary::absurdity(const Entry& g, double pageWidth, double pageHeight) {
  if (g.tooManyLayouts) return "more than " + std::to_string(kMostLayouts) + " layouts";
  for (const double length : {g.labelWidth, g.labelHeight, pageWidth, pageHeight}) {
    if (std::fabs(length) > kLongestTemplateLength) return "a label or sheet longer than 10 m";
  }
  long long labels = 0;
  for (const Entry::Layout& layout : g.layouts) {
    for (const double length : {layout.x0, layout.y0, layout.dx, layout.dy}) {
      if (std::fabs(length) > kLongestTemplateLength) return "a layout reaching beyond 10 m";
    }
    labels += static_cast<long long>(layout.across) * layout.down;
    if (labels > kMostLabelsOnASheet) return "more than " + std::to_string(kMostLabelsOnASheet) + " labels on a sheet";
  }
  return {};
}

void TemplateLibrary::checkAll() {
  for (const auto& [key, entry] : entries_) {
    const Entry* geometry = &entry;
    for (int step = 0; geometry != nullptr && !geometry->equiv.empty() && step <= kLongestChain; ++step) {
      const auto it = entries_.find(stockKey(geometry->brand, geometry->equiv));
      geometry = it == entries_.end() ? nullptr : &it->second;
    }
    if (geometry == nullptr || !geometry->equiv.empty()) continue;
    double w = geometry->width, h = geometry->height;
    if (const auto paper = paperSizes_.find(geometry->paper); paper != paperSizes_.end()) {
      w = paper->second.first;
      h = paper->second.second;
    }
    const std::string why = absurdity(*geometry, w, h);
    if (why.empty()) continue;
    absurd_[key] = why;
    // One warning a template: an equiv entry of an absurd one is left out without a word more.
    if (geometry == &entry) warnings_.push_back("the label template " + key + " (" + entry.file + ") is left out: " + why);
  }
}

std::optional<Stock> TemplateLibrary::build(const std::string& key, const Entry& entry) const {
  if (absurd_.count(key) != 0) return std::nullopt;
  // The geometry of an equiv entry is that of the part it names, of the same brand.
  const Entry* geometry = &entry;
  for (int step = 0; !geometry->equiv.empty(); ++step) {
    const auto it = entries_.find(stockKey(geometry->brand, geometry->equiv));
    if (it == entries_.end() || step == kLongestChain) return std::nullopt;
    geometry = &it->second;
  }
  if (geometry->shape != "rectangle" || geometry->layouts.empty()) return std::nullopt;
  if (geometry->labelWidth <= 0 || geometry->labelHeight <= 0) return std::nullopt;

  Stock s;
  s.name = key;
  s.description = entry.description.empty() ? geometry->description : entry.description;
  if (const auto paper = paperSizes_.find(geometry->paper); paper != paperSizes_.end()) {
    s.pageWidth = paper->second.first;
    s.pageHeight = paper->second.second;
  } else {
    s.pageWidth = geometry->width;
    s.pageHeight = geometry->height;
  }
  if (s.pageWidth <= 0 || s.pageHeight <= 0) return std::nullopt;
  s.labelWidth = geometry->labelWidth;
  s.labelHeight = geometry->labelHeight;
  s.corner = geometry->corner;
  s.margin = geometry->margin;
  for (const Entry::Layout& layout : geometry->layouts) {
    for (int row = 0; row < layout.down; ++row) {
      for (int col = 0; col < layout.across; ++col) {
        s.places.push_back({layout.x0 + col * layout.dx, layout.y0 + row * layout.dy});
      }
    }
  }
  if (s.places.empty()) return std::nullopt;
  sortPlaces(s.places);
  return s;
}

std::optional<Stock> TemplateLibrary::find(std::string_view name) const {
  const std::string key = stockKey(name);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  std::optional<Stock> stock = build(key, it->second);
  if (const auto absurd = absurd_.find(key); absurd != absurd_.end()) {
    throw StockError("the label template " + key + " (" + it->second.file + ") is left out: " + absurd->second);
  }
  if (!stock) {
    throw StockError("the label template " + key + " (" + it->second.file +
                     ") is not a rectangular label with a layout; address labels need one");
  }
  return stock;
}

std::vector<Stock> TemplateLibrary::all() const {
  std::vector<Stock> found;
  for (const auto& [key, entry] : entries_) {
    // Unusable entries are passed over silently here, so that one of them does not spoil the list.
    if (std::optional<Stock> stock = build(key, entry)) found.push_back(std::move(*stock));
  }
  return found;
}

}  // namespace emulator

namespace emulator {

Stock lookUpStock(std::string_view name, const std::string& folder) {
  const std::string key = stockKey(name);
  for (const Stock& stock : builtInStock()) {
    if (stock.name == key) return stock;
  }
  if (key.empty()) throw StockError(std::string("no stock named; ") + kListStockHint);
  const TemplateLibrary library = TemplateLibrary::load(folder);
  if (std::optional<Stock> stock = library.find(key)) return *stock;
  // The name may be that of a template in a file that was left out.
  std::string leftOut;
  for (const std::string& file : library.leftOutFiles()) leftOut += " (" + file + ")";
  throw StockError("unknown stock \"" + std::string(name) + "\"; " + kListStockHint + leftOut);
}

std::optional<Stock> stockOfPageSize(double width, double height, const std::string& folder) {
  std::optional<Stock> nearest;
  double nearestBy = kSameMediumSize;
  const auto consider = [&](const Stock& stock) {
    if (!stock.roll()) return;
    const double by = std::max(std::fabs(stock.pageWidth - width), std::fabs(stock.pageHeight - height));
    if (by > nearestBy || (nearest && by == nearestBy && stock.name >= nearest->name)) return;
    nearest = stock;
    nearestBy = by;
  };
  for (const Stock& stock : builtInStock()) consider(stock);
  if (nearest) return nearest;
  for (const Stock& stock : TemplateLibrary::load(folder).all()) consider(stock);
  return nearest;
}

}  // namespace emulator
