#pragma once
// The settings of the emulated printer as the user writes them, for the command's options and
// the printer ports' environment alike: the stock's name, the calibration offset, the label to
// start at and the printer model.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "emulator/interpreter.h"

namespace emulator {

// "X,Y": two lengths with their units ("1.5mm,-0.02in"), in inches.
std::optional<std::pair<double, double>> parseOffset(std::string_view text);
// A whole number from 1; whether it is a label of the stock is checked with the stock.
std::optional<int> parseStart(std::string_view text);
// "9-pin" or "24-pin".
std::optional<PrinterModel> parseModel(std::string_view text);

}  // namespace emulator
