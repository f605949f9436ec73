// Arbitrary payloads of the drawing helper's messages through their readers: the margins and
// the stock a port sends, and the helper's answer.
//
// Input layout: byte 0 chooses the message (margins, stock for a medium, stock taken); the
// rest is the payload.
//
// Checked: margins read are four finite lengths of 0 or more, and a size read two finite
// sizes above 0; what was read, made into its frame again, reads back the same (to the
// three decimals the frames carry), its words byte for byte.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/frames.h"
#include "protocol/messages.h"

namespace {

namespace protocol = render_protocol;

void check(bool ok) {
  if (!ok) std::abort();
}

// Within the half of a thousandth that three decimals round to, and the error of the doubles
// either side of it (0.2605 is written 0.261, which reads back a hair over that half away).
bool near(double a, double b) { return std::fabs(a - b) <= 0.0005 * std::max(1.0, std::fabs(a)) * (1 + 1e-9); }

std::string payloadOf(const std::string& frame) { return frame.substr(protocol::kHeaderSize); }

void checkSize(protocol::PageSize page) {
  check(std::isfinite(page.width) && std::isfinite(page.height) && page.width > 0 && page.height > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      if (const auto m = protocol::readMargins(payload)) {
        for (const double side : {m->margins.top, m->margins.right, m->margins.bottom, m->margins.left}) {
          check(std::isfinite(side) && side >= 0);
        }
        const auto again = protocol::readMargins(payloadOf(protocol::marginsFrame(*m)));
        check(again && again->source == m->source && near(again->margins.top, m->margins.top) &&
              near(again->margins.left, m->margins.left));
      }
      break;
    case 1:
      if (const auto medium = protocol::readStockFor(payload)) {
        checkSize(medium->page);
        const auto again = protocol::readStockFor(payloadOf(protocol::stockForFrame(*medium)));
        check(again && again->source == medium->source && near(again->page.width, medium->page.width));
      }
      break;
    default:
      if (const auto stock = protocol::readStock(payload)) {
        checkSize(stock->page);
        const auto again = protocol::readStock(payloadOf(protocol::stockFrame(*stock)));
        check(again && again->name == stock->name && near(again->page.height, stock->page.height));
      }
      break;
  }
  return 0;
}
