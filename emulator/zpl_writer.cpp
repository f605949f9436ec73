#include "emulator/zpl_writer.h"

#include <algorithm>
#include <cstring>

namespace emulator {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// The repeat letters: G to Y count 1 to 19, g to z count 20 to 400 in steps of 20.
constexpr int kLongestSmallRepeat = 19;
constexpr int kLargeRepeatStep = 20;
constexpr int kLongestRepeat = 400;

// The letters that repeat the next hex digit `count` times (at most kLongestRepeat).
void appendRepeat(std::string& out, int count) {
  if (count >= kLargeRepeatStep) out += static_cast<char>('g' + count / kLargeRepeatStep - 1);
  if (count % kLargeRepeatStep != 0) out += static_cast<char>('G' + count % kLargeRepeatStep - 1);
}

// A run of one hex digit, in as few letters as it takes.
void appendRun(std::string& out, char digit, int count) {
  for (; count > kLongestRepeat; count -= kLongestRepeat) {
    appendRepeat(out, kLongestRepeat);
    out += digit;
  }
  // A digit alone is shorter than a repeat letter and the digit.
  if (count > 1) appendRepeat(out, count);
  out += digit;
}

// One row: the hex digits with their runs counted, the zeros or ones that end the row as ","
// or "!".
void appendRow(std::string& out, const std::uint8_t* row, std::size_t bytes) {
  std::string hex(bytes * 2, '0');
  for (std::size_t i = 0; i < bytes; ++i) {
    hex[2 * i] = kHexDigits[row[i] >> 4];
    hex[2 * i + 1] = kHexDigits[row[i] & 0xF];
  }
  std::size_t end = hex.size();
  const char last = hex.back();
  while (end > 0 && hex[end - 1] == last) --end;
  const bool filled = last == '0' || last == 'F';
  if (!filled) end = hex.size();
  for (std::size_t i = 0; i < end;) {
    std::size_t j = i;
    while (j < end && hex[j] == hex[i]) ++j;
    appendRun(out, hex[i], static_cast<int>(j - i));
    i = j;
  }
  if (filled) out += last == '0' ? ',' : '!';
}

}  // namespace

std::optional<ZplResolution> zplResolution(std::string_view dpi) {
  for (const ZplResolution& r : kZplResolutions) {
    if (dpi == std::to_string(r.dpi)) return r;
  }
  return std::nullopt;
}

std::string zplResolutionNames() {
  std::string names;
  constexpr std::size_t kCount = std::size(kZplResolutions);
  for (std::size_t i = 0; i < kCount; ++i) {
    if (i > 0) names += i + 1 == kCount ? " or " : ", ";
    names += std::to_string(kZplResolutions[i].dpi);
  }
  return names;
}

DotPicture::DotPicture(int w, int h)
    : width(w), height(h), bits(static_cast<std::size_t>(h) * ((static_cast<std::size_t>(w) + 7) / 8), 0) {}

std::string compressedRows(const DotPicture& picture) {
  std::string out;
  const std::size_t bytes = picture.rowBytes();
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.bits.data() + static_cast<std::size_t>(y) * bytes;
    if (y > 0 && std::memcmp(row, row - bytes, bytes) == 0) {
      out += ':';
    } else {
      appendRow(out, row, bytes);
    }
  }
  return out;
}

std::string zplFormat(const DotPicture& picture) {
  const std::string width = std::to_string(picture.width);
  const std::string total = std::to_string(picture.rowBytes() * static_cast<std::size_t>(picture.height));
  // The label home at its corner, so that the field's dots are the label's.
  return "^XA\n^PW" + width + "\n^LL" + std::to_string(picture.height) + "\n^LH0,0\n^FO0,0^GFA," + total + "," + total +
         "," + std::to_string(picture.rowBytes()) + "," + compressedRows(picture) + "^FS\n^XZ\n";
}

}  // namespace emulator
