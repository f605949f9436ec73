/*
 * Each parser accepts its text or gives nothing, without putting a default in place of a bad
 * value.
 */
#include "emulator/render_settings.h"

#include <charconv>
#include <cmath>

#include "emulator/stock.h"

namespace emulator {

namespace {

// An offset beyond this is no calibration but a mistake (a unit left out, say).
constexpr double kLargestOffset = 10;  // inches
constexpr int kHighestStart = 10'000;

}  // namespace

std::optional<std::pair<double, double>> parseOffset(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<double> x = parseLength(text.substr(0, comma), false);
  const std::optional<double> y = parseLength(text.substr(comma + 1), false);
  // The limit holds for both signs and on each axis, so an x of 0 with a y of -11 inches gives
  // nothing, not half a pair.
  if (!x || !y || std::fabs(*x) > kLargestOffset || std::fabs(*y) > kLargestOffset) return std::nullopt;
  return std::pair{*x, *y};
}

std::optional<int> parseStart(std::string_view text) {
  int n = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character it cannot use, so "12a" yields 12 and only the stop
  // test refuses it; a number too big for an int comes back as an error.
  if (text.empty() || error != std::errc{} || stop != text.data() + text.size() || n < 1 || n > kHighestStart) {
    return std::nullopt;
  }
  return n;
}

std::optional<PrinterModel> parseModel(std::string_view text) {
  if (text == "9-pin") return PrinterModel::kNinePin;
  if (text == "24-pin") return PrinterModel::kTwentyFourPin;
  return std::nullopt;
}

}  // namespace emulator
