#pragma once
// The list format of a number, as the screen prints it, without the space printed after it:
// " 2.5", "-3", " 1E+07".

#include <cstdint>

#include "console/text.h"

namespace console {

Text numberText(float value);
Text numberText(std::int16_t value);

}  // namespace console
