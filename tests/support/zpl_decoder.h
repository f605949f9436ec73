#pragma once
// Reading ZPL back, as a Zebra printer reads it, for the tests: the formats of a stream, each
// one's print width and label length, and the dots of its graphic fields. Written from the
// ZPL rules alone (hex two characters a byte, 1 bits black; G-Y repeat the next hex character
// 1-19 times and g-z 20-400 times in steps of 20, the letters adding up; "," fills the rest of
// the row with 0 and "!" with 1; ":" repeats the row above), sharing nothing with the writer:
// the graphic fields (^GFA) of TAGWELL's formats and the stored graphics (~DG) of CUPS' driver.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zpl_reading {

// A picture of dots, rows from the top; true is black.
struct Dots {
  int width = 0;  // in dots: the field's bytes a row times 8
  std::vector<std::vector<bool>> rows;
  bool black(int x, int y) const {
    return y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < width && rows[y][x];
  }
  std::size_t blackCount() const {
    std::size_t n = 0;
    for (const auto& row : rows) {
      for (const bool dot : row) n += dot ? 1 : 0;
    }
    return n;
  }
};

// One format, ^XA to ^XZ.
struct Format {
  int printWidth = -1;   // ^PW; -1 when not given
  int labelLength = -1;  // ^LL
  int fieldX = 0;        // the ^FO of its graphic field
  int fieldY = 0;
  std::optional<Dots> graphic;  // nothing when it held none, or a broken one
  std::string fault;            // why the graphic field could not be read; empty when it could
};

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The rows of hex characters the compressed data stands for; empty with `fault` set when the
// data does not make whole rows of `rowBytes` bytes, `total` bytes in all.
inline std::vector<std::string> expandedRows(std::string_view data, std::size_t rowBytes, std::size_t total,
                                             std::string& fault) {
  const std::size_t rowHex = rowBytes * 2;
  std::vector<std::string> rows;
  std::string row;
  std::size_t repeat = 0;
  const auto endRow = [&] {
    rows.push_back(row);
    row.clear();
  };
  for (const char c : data) {
    if (c == '\n' || c == '\r') continue;
    if (c >= 'G' && c <= 'Y') {
      repeat += static_cast<std::size_t>(c - 'G' + 1);
    } else if (c >= 'g' && c <= 'z') {
      repeat += static_cast<std::size_t>(c - 'g' + 1) * 20;
    } else if (c == ',' || c == '!') {
      row.append(rowHex - row.size(), c == ',' ? '0' : 'F');
      endRow();
    } else if (c == ':') {
      if (!row.empty() || rows.empty()) {
        fault = "a ':' that is not at the start of a row after another";
        return {};
      }
      rows.push_back(rows.back());
    } else if (hexValue(c) >= 0) {
      for (std::size_t i = 0; i < (repeat == 0 ? 1 : repeat); ++i) {
        row += c;
        if (row.size() == rowHex) endRow();
      }
      repeat = 0;
    } else {
      fault = std::string("the character '") + c + "' in the data";
      return {};
    }
    if (row.size() > rowHex) {
      fault = "a row longer than the bytes a row";
      return {};
    }
  }
  if (!row.empty() || repeat != 0) fault = "data that ends in the middle of a row";
  if (rows.size() * rowBytes != total) fault = "data of another size than the field's bytes";
  return fault.empty() ? rows : std::vector<std::string>{};
}

// The number after `command` up to the next ',' or '^'; nothing when there is none.
inline std::optional<long> numberAfter(std::string_view text, std::string_view command) {
  const std::size_t at = text.find(command);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string digits(text.substr(at + command.size(), text.find_first_of(",^\n", at + command.size()) -
                                                                 (at + command.size())));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stol(digits);
}

// The dots of hex rows.
inline Dots dotsOf(const std::vector<std::string>& hexRows, std::size_t rowBytes) {
  Dots dots;
  dots.width = static_cast<int>(rowBytes * 8);
  for (const std::string& hex : hexRows) {
    std::vector<bool> row(rowBytes * 8);
    for (std::size_t i = 0; i < hex.size(); ++i) {
      const int v = hexValue(hex[i]);
      for (int bit = 0; bit < 4; ++bit) row[i * 4 + bit] = ((v >> (3 - bit)) & 1) != 0;
    }
    dots.rows.push_back(std::move(row));
  }
  return dots;
}

// `count` numbers, each ended by a comma, at the start of `rest`, which moves past them.
inline bool readNumbers(std::string_view& rest, long* numbers, int count) {
  for (int i = 0; i < count; ++i) {
    const std::size_t comma = rest.find(',');
    if (comma == 0 || comma == std::string_view::npos) return false;
    const std::string digits(rest.substr(0, comma));
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    numbers[i] = std::stol(digits);
    rest = rest.substr(comma + 1);
  }
  return true;
}

inline void readGraphic(std::string_view format, Format& out) {
  const std::size_t at = format.find("^GFA,");
  if (at == std::string_view::npos) return;
  std::string_view rest = format.substr(at + 5);
  long numbers[3] = {};
  if (!readNumbers(rest, numbers, 3)) {
    out.fault = "a ^GFA without its three numbers";
    return;
  }
  const std::string_view data = rest.substr(0, rest.find('^'));
  const auto rowBytes = static_cast<std::size_t>(numbers[2]);
  if (numbers[0] != numbers[1] || rowBytes == 0) {
    out.fault = "a ^GFA whose byte counts disagree";
    return;
  }
  const std::vector<std::string> hexRows = expandedRows(data, rowBytes, static_cast<std::size_t>(numbers[1]), out.fault);
  if (!out.fault.empty()) return;
  if (const std::size_t fo = format.find("^FO"); fo != std::string_view::npos) {
    std::sscanf(std::string(format.substr(fo + 3, 24)).c_str(), "%d,%d", &out.fieldX, &out.fieldY);
  }
  out.graphic = dotsOf(hexRows, rowBytes);
}

// A graphic stored with ~DG (~DGNAME,TOTAL,ROWBYTES,DATA) and printed by the format after it,
// as CUPS' own Zebra driver sends each page: turned upside down when that format says ^POI
// (the print orientation inverted).
struct StoredGraphic {
  Dots dots;
  bool inverted = false;
};

// The stored graphics of a stream, in order; a broken one ends the reading with `fault` set.
inline std::vector<StoredGraphic> storedGraphicsOf(std::string_view zpl, std::string& fault) {
  std::vector<StoredGraphic> graphics;
  for (std::size_t at = zpl.find("~DG"); at != std::string_view::npos; at = zpl.find("~DG", at + 3)) {
    std::string_view rest = zpl.substr(at + 3);
    rest = rest.substr(rest.find(',') + 1);  // past the name
    long numbers[2] = {};
    if (!readNumbers(rest, numbers, 2) || numbers[1] == 0) {
      fault = "a ~DG without its sizes";
      return graphics;
    }
    const std::size_t end = rest.find_first_of("^~");
    const auto rowBytes = static_cast<std::size_t>(numbers[1]);
    const std::vector<std::string> hexRows =
        expandedRows(rest.substr(0, end), rowBytes, static_cast<std::size_t>(numbers[0]), fault);
    if (!fault.empty()) return graphics;
    const std::string_view after = rest.substr(end);
    const std::string_view format = after.substr(0, after.find("^XZ"));
    graphics.push_back({dotsOf(hexRows, rowBytes), format.find("^POI") != std::string_view::npos});
  }
  return graphics;
}

// The formats of a stream, in order; what lies outside ^XA ... ^XZ is not read.
inline std::vector<Format> formatsOf(std::string_view zpl) {
  std::vector<Format> formats;
  for (std::size_t at = zpl.find("^XA"); at != std::string_view::npos; at = zpl.find("^XA", at + 3)) {
    const std::size_t end = zpl.find("^XZ", at);
    if (end == std::string_view::npos) break;
    const std::string_view format = zpl.substr(at, end - at);
    Format f;
    f.printWidth = static_cast<int>(numberAfter(format, "^PW").value_or(-1));
    f.labelLength = static_cast<int>(numberAfter(format, "^LL").value_or(-1));
    readGraphic(format, f);
    formats.push_back(std::move(f));
    at = end;
  }
  return formats;
}

}  // namespace zpl_reading
