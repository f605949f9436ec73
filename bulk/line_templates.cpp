#include "bulk/line_templates.h"

#include "bulk/address/text_folding.h"
#include "console/quoted.h"

namespace bulk {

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
    if (piece.folded.empty()) return {std::nullopt, "an empty column name \"{}\""};
    if (columns) {
      bool found = false;
      for (const std::string& column : *columns) {
        if (foldedWord(column) == piece.folded) {
          piece.text = column;
          found = true;
          break;
        }
      }
      if (!found) return {std::nullopt, "the column " + console::quoted(name) + " is not in the file"};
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
      if (name == piece.text || (piece.text != name && foldedWord(name) == piece.folded)) {
        out += value;
        break;
      }
    }
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace bulk
