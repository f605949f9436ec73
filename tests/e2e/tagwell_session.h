#pragma once
// The TAGWELL program in a pseudo-terminal, started in a fresh directory of its own, with
// the texts and places of its screens that the tests compare against.

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace e2e {

inline constexpr std::string_view kTitle = "TAGWELL  (Make sure CAPS are on)";
inline constexpr std::string_view kHint1 = "Commas and semi-colons are now accepted on input.";
inline constexpr std::string_view kHint2 = "Select P to select type of print on labels.";
inline constexpr std::string_view kListHeading = "LABEL FILES ON DISK:";
inline constexpr std::string_view kMenuPrompt =
    "(O)ld File, (N)ew File, (P)rinter Codes, or (E)xit :";
inline constexpr std::string_view kEditPrompt = "EDIT Y/N?:";
inline constexpr std::string_view kFieldNumberPrompt = "LINE # TO EDIT?:";
inline constexpr std::string_view kPrintPrompt = "PRINT LABELS? Y/N:";
inline constexpr std::string_view kCopiesPrompt = "NUMBER OF COPIES:";
inline constexpr std::string_view kSavePrompt = "SAVE LABEL ON DISK Y/N:";
inline constexpr std::string_view kDeletePrompt = "DELETE THIS LABEL FILE Y/N:";
inline constexpr std::string_view kRedo = "?Redo from start";

inline constexpr Position kMenuAnswer{10, 53};
inline constexpr Position kEditAnswer{10, 11};

// A label's five fields as typed and shown (UTF-8).
struct Label {
  std::string line1, line2, line3, line4, phone;
};

// An address with the comma and semicolon the main screen says are accepted.
inline const Label kSampleLabel{"Smith, John; Jr.", "12 Main St.", "Springfield, IL 62701",
                                "USA", "555-1234"};
// The listing entry of the label file that `seed()` puts on disk.
inline const std::string kSeedEntry = "SEED    .TGW";

// The five lines of a label file, each ended by 13, 10, then 26 and zero bytes to a whole
// block of 128.
std::string labelFileBytes(const std::vector<std::string>& lines);

// A parameterised test's name from the `name` text of its case.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

struct StartOptions {
  int rows = 25;
  int columns = 80;
  Stream in, out, err;
  std::string printer;  // TAGWELL_LPT1; empty: the file LPT1.PRN in the directory
  bool printerUnset = false;  // TAGWELL_LPT1 not set at all: the program's own default
  std::vector<std::string> extraEnvironment;  // "NAME=value" added to the environment
};

class TagwellTest : public testing::Test {
 protected:
  TempDirectory dir;

  // Starts the program in `dir` with TERM=xterm-256color, LANG=C.UTF-8 and the printer
  // going to LPT1.PRN there.
  PtySession& start(StartOptions options = {});
  // One label file, SEED.TGW, on disk: the main screen lists it instead of failing with
  // error 53, so the main menu is asked without the error's pause.
  void seed() const;
  PtySession& session() { return *session_; }
  std::vector<std::string> environment(const StartOptions& options) const;
  std::string printerFile() const { return dir.file("LPT1.PRN"); }

  // Today's date as the program shows it, MM-DD-YYYY.
  static std::string today();
  // The main screen as drawn, the file entries listed from row 14, six to a row.
  static ExpectedScreen mainScreen(const std::vector<std::string>& entries = {}, int rows = 25,
                                   int columns = 80);
  // `screen` with the label's fields and the file name shown at their places.
  static ExpectedScreen& showLabel(ExpectedScreen& screen, const Label& label,
                                   std::string_view fileName = "");

  // Waits for `prompt` alone on row 10 with the cursor after it, visible.
  testing::AssertionResult atQuestion(std::string_view prompt);
  testing::AssertionResult atMainMenu() { return atQuestion(kMenuPrompt); }
  // Once `prompt` waits on row 10, types `text` and Enter.
  testing::AssertionResult answer(std::string_view prompt, std::string_view text);
  // From the main menu: "N", the five fields, up to the edit question.
  testing::AssertionResult typeNewLabel(const Label& label);

 private:
  std::unique_ptr<PtySession> session_;
};

}  // namespace e2e
