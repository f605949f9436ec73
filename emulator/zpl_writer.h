#pragma once
// ZPL for Zebra label printers: each label a format of its own (^XA ... ^XZ) that holds the
// label's picture at the printer's dots as one graphic field, its hex compressed as ZPL
// compresses it (the repeat letters G-Y and g-z, "," and "!" for the rest of a row, ":" for a
// row like the one above). The picture is drawn by the renderer (Renderer::writeZpl).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

// A Zebra printhead's resolution: the dots an inch it is sold as, and the dots a millimetre
// it prints at, which every length of ZPL counts in.
struct ZplResolution {
  int dpi = 0;
  int dotsPerMm = 0;
  double dotsPerInch() const { return dotsPerMm * 25.4; }
};

// The printheads there are, the first the default.
inline constexpr ZplResolution kZplResolutions[] = {{203, 8}, {300, 12}, {600, 24}};
inline constexpr ZplResolution kDefaultZplResolution = kZplResolutions[0];

// The resolution of "203", "300" or "600"; nothing for any other text.
std::optional<ZplResolution> zplResolution(std::string_view dpi);
// "203, 300 or 600", for the refusal of another.
std::string zplResolutionNames();

// A picture of one bit a dot, 1 black: rows from the top, each row's bytes from the left, the
// leftmost dot in the top bit.
struct DotPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;
  DotPicture(int width, int height);
  std::size_t rowBytes() const { return (static_cast<std::size_t>(width) + 7) / 8; }
  void setBlack(int x, int y) {
    bits[static_cast<std::size_t>(y) * rowBytes() + static_cast<std::size_t>(x) / 8] |=
        static_cast<std::uint8_t>(0x80u >> (x % 8));
  }
};

// The graphic field's data: each row as hex, compressed.
std::string compressedRows(const DotPicture& picture);

// The whole format of one label: its print width and length, the picture at its top left.
std::string zplFormat(const DotPicture& picture);

}  // namespace emulator
