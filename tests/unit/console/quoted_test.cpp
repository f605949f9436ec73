// Outside text as messages show it: nothing in it can reach a terminal as a command.

#include <gtest/gtest.h>

#include <string>

#include "console/quoted.h"

namespace {

struct QuoteCase {
  const char* name;
  std::string value;
  std::string quoted;
};

TEST(Quoted, ControlsAreWrittenOut) {
  // Literals such as "\x9b" "2J" are split because a hex escape would swallow the 2 as a further
  // digit, and the NUL case passes its length because a plain literal would end at the NUL.
  // Well-formed UTF-8 stays, except that the C1 control c2 9b is written out byte by byte.
  const QuoteCase cases[] = {
      {"plain", "xterm-256color", "\"xterm-256color\""},
      {"empty", "", "\"\""},
      {"retitle", "x\x1b]2;PWNED\a", "\"x\\x1b]2;PWNED\\x07\""},
      {"line ends and delete", "a\r\nb\x7f", "\"a\\x0d\\x0ab\\x7f\""},
      {"NUL inside", std::string("a\0b", 3), "\"a\\x00b\""},
      {"quotation mark and backslash", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"UTF-8 stays readable", "caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"8-bit CSI", "\x9b" "2J", "\"\\x9b2J\""},
      {"C1 CSI as UTF-8", "\xc2\x9b" "2J", "\"\\xc2\\x9b2J\""},
      {"broken UTF-8", "\xc3(\xff", "\"\\xc3(\\xff\""},
  };
  for (const auto& c : cases) EXPECT_EQ(console::quoted(c.value), c.quoted) << c.name;
}

// Unlike quoted(), escapedControls() adds no quotation marks and leaves those inside alone.
TEST(Quoted, WholeMessagesKeepTheirQuotationMarks) {
  EXPECT_EQ(console::escapedControls("cannot open \"LPT1.PRN\": \x1b[31mdenied"),
            "cannot open \"LPT1.PRN\": \\x1b[31mdenied");
  EXPECT_EQ(console::escapedControls("caf\xc3\xa9 \xc2\x85"), "caf\xc3\xa9 \\xc2\\x85");
}

}  // namespace
