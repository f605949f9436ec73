#pragma once
// A label line written as a mail merge writes it: text with the file's columns in braces,
// "{Home City} {Home State}  {Home ZipCode}". A column is named as the header names it, its
// letter case, blanks and punctuation not counting.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bulk {

class LineTemplate {
 public:
  struct Parsed;
  // The template, its columns looked up among `columns` (nothing: any name is taken, and a
  // column a contact lacks gives an empty text). An error names what is wrong: a brace not
  // closed, an empty name, a column the file does not have.
  static Parsed parse(const std::string& text, const std::optional<std::vector<std::string>>& columns);

  // The line for a contact's fields by name; trimmed of blanks at both ends.
  std::string fill(const std::vector<std::pair<std::string, std::string>>& named) const;

  const std::string& text() const { return text_; }

 private:
  struct Piece {
    bool column = false;
    std::string text;  // the literal text, or the column's name as the file gives it
    std::string folded;
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

struct LineTemplate::Parsed {
  std::optional<LineTemplate> line;
  std::string error;
};

}  // namespace bulk
