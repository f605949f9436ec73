#pragma once
// A label line written as a mail merge writes it: text with the file's columns in braces,
// "{Home City} {Home State}  {Home ZipCode}", "{ship-address-1}", "{Order #}". A column is
// named as the header names it; where no column is named so, its letter case, blanks and
// punctuation do not count, as long as that leaves one column.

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
  // The names of the columns it takes.
  std::vector<std::string> columns() const;

 private:
  struct Piece {
    bool column = false;
    std::string text;  // the literal text, or the column's name as the file gives it
    std::string folded;
    bool known = false;  // the file's column, named as it names it
  };
  static std::string findColumn(Piece& piece, const std::vector<std::string>& columns);

  std::string text_;
  std::vector<Piece> pieces_;
};

struct LineTemplate::Parsed {
  std::optional<LineTemplate> line;
  std::string error;
};

}  // namespace bulk
