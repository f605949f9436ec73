#include "bulk/line_templates.h"

#include "bulk/address/text_folding.h"
#include "console/quoted.h"

namespace bulk {

// The column a piece names, as the header names it, else the one column its folded name
// matches; why there is none otherwise.
std::string LineTemplate::findColumn(Piece& piece, const std::vector<std::string>& columns) {
  for (const std::string& column : columns) {
    if (column == piece.text && !column.empty()) {
      piece.known = true;
      return {};
    }
  }
  if (piece.folded.empty()) return "an empty column name \"{}\"";
  const std::string* found = nullptr;
  for (const std::string& column : columns) {
    if (foldedWord(column) != piece.folded || (found && *found == column)) continue;
    if (found) {
      return console::quoted(piece.text) + " may be the column " + console::quoted(*found) + " or " +
             console::quoted(column) + ": name it as the header does";
    }
    found = &column;
  }
  if (!found) return "the column " + console::quoted(piece.text) + " is not in the file";
  piece.text = *found;
  piece.known = true;
  return {};
}

LineTemplate::Parsed LineTemplate::parse(const std::string& text, const std::optional<std::vector<std::string>>& columns) {
  LineTemplate line;
  line.text_ = text;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = text.find('}', at);
    if (close < open) return {std::nullopt, "a \"}\" with no \"{\" before it"};
    if (open == std::string::npos) {
      line.pieces_.push_back(Piece{false, text.substr(at), {}});
      break;
    }
    if (open > at) line.pieces_.push_back(Piece{false, text.substr(at, open - at), {}});
    if (close == std::string::npos) return {std::nullopt, "a \"{\" that is never closed"};
    const std::string name = text.substr(open + 1, close - open - 1);
    Piece piece{true, name, foldedWord(name)};
    if (columns) {
      std::string error = findColumn(piece, *columns);
      if (!error.empty()) return {std::nullopt, std::move(error)};
    } else if (piece.folded.empty()) {
      return {std::nullopt, "an empty column name \"{}\""};
    }
    line.pieces_.push_back(std::move(piece));
    at = close + 1;
  }
  return {std::move(line), {}};
}

std::string LineTemplate::fill(const std::vector<std::pair<std::string, std::string>>& named) const {
  std::string out;
  for (const Piece& piece : pieces_) {
    if (!piece.column) {
      out += piece.text;
      continue;
    }
    for (const auto& [name, value] : named) {
      if (name == piece.text || (!piece.known && foldedWord(name) == piece.folded)) {
        out += value;
        break;
      }
    }
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> LineTemplate::columns() const {
  std::vector<std::string> names;
  for (const Piece& piece : pieces_) {
    if (piece.column) names.push_back(piece.text);
  }
  return names;
}

}  // namespace bulk
