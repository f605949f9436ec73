#pragma once
// Reading a PDF back with poppler-utils, readers that share nothing with the program's own
// drawing: pdfinfo for the pages and their size, pdftotext for the text where it stands,
// pdffonts for the fonts embedded.

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace poppler {

struct CommandRun {
  int status = -1;
  std::string output;
};

inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline CommandRun run(const std::string& command) {
  CommandRun result;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct Info {
  int pages = 0;
  std::string pageSize;  // as pdfinfo gives it: "252 x 72 pts"
  std::string subject;   // of the document information
  std::string keywords;  // of the document information
};

// Nothing when pdfinfo does not take the file as a PDF.
inline std::optional<Info> info(const std::string& path) {
  const CommandRun r = run("pdfinfo " + shellQuoted(path));
  if (r.status != 0) return std::nullopt;
  Info info;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (line.starts_with("Pages:")) info.pages = std::stoi(value);
    if (line.starts_with("Page size:")) info.pageSize = value.substr(0, value.find(" pts") + 4);
    if (line.starts_with("Subject:")) info.subject = value;
    if (line.starts_with("Keywords:")) info.keywords = value;
  }
  return info;
}

// The text of each page as laid out (-layout), pages split at the form feed.
inline std::vector<std::string> pageTexts(const std::string& path) {
  const CommandRun r = run("pdftotext -layout " + shellQuoted(path) + " -");
  std::vector<std::string> pages;
  std::string page;
  for (const char c : r.output) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  return pages;
}

// The lines of a page's text, with trailing spaces removed.
inline std::vector<std::string> linesOf(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

struct Font {
  std::string name;  // without the subset tag
  bool embedded = false;
};

inline std::vector<Font> fonts(const std::string& path) {
  const CommandRun r = run("pdffonts " + shellQuoted(path));
  std::vector<Font> found;
  std::istringstream lines(r.output);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.size() > 7 && name[6] == '+') name = name.substr(7);
    // The "emb" column comes third from the end of the yes/no columns.
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    const bool embedded = fields.size() >= 5 && fields[fields.size() - 5] == "yes";
    found.push_back({name, embedded});
  }
  return found;
}

}  // namespace poppler

namespace poppler {

// A word as pdftotext -bbox places it, in points from the page's top left.
struct Word {
  int page = 0;  // from 0
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

inline std::vector<Word> words(const std::string& path) {
  const CommandRun r = run("pdftotext -bbox " + shellQuoted(path) + " -");
  std::vector<Word> found;
  int page = -1;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    const std::size_t at = line.find("<word ");
    if (at == std::string::npos) continue;
    Word w;
    w.page = page;
    if (std::sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.xMin, &w.yMin,
                    &w.xMax, &w.yMax) != 4) {
      continue;
    }
    const std::size_t open = line.find('>', at);
    const std::size_t close = line.find("</word>", open);
    w.text = line.substr(open + 1, close - open - 1);
    found.push_back(w);
  }
  return found;
}

}  // namespace poppler
