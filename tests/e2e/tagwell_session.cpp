/*
 * Runs the program under test in a pseudo-terminal and describes the screens it should show.
 * `start` must come first, since the waiting and typing helpers work on the session it stores.
 * Those helpers go in step with the program: each waits until a question is on screen with the
 * cursor at its answer, then sends text and a carriage return. The expected screens are built
 * separately, from the same prompt and title constants.
 */
#include "tests/e2e/tagwell_session.h"

#include <ctime>

namespace e2e {

std::string labelFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  // Rounds up to whole blocks: five one-letter lines give 5 * 3 + 1 = 16 bytes, so 128. An exact
  // multiple of 128 gets no padding.
  bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
  return bytes;
}

std::vector<std::string> TagwellTest::environment(const StartOptions& options) const {
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "TERM=xterm-256color", "LANG=C.UTF-8"};
  if (!options.printerUnset) {
    env.push_back("TAGWELL_LPT1=" + (options.printer.empty() ? printerFile() : options.printer));
  }
  // An extra setting of a name already given (TERM, say) takes its place.
  for (const std::string& extra : options.extraEnvironment) {
    // The name keeps its "=", so that "TERM=" does not also remove an entry such as
    // "TERMINFO=...".
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name); });
    env.push_back(extra);
  }
  return env;
}

PtySession& TagwellTest::start(StartOptions options) {
  // The printer stands ready, an empty file, as a printer waiting for paper to come.
  if (!dir.read("LPT1.PRN")) dir.write("LPT1.PRN", "");
  Launch launch;
  launch.argv = {TAGWELL_BINARY};
  launch.env = environment(options);
  launch.directory = dir.path();
  launch.rows = options.rows;
  launch.columns = options.columns;
  launch.in = options.in;
  launch.out = options.out;
  launch.err = options.err;
  // A second start replaces the stored session, so a reference returned by an earlier call must
  // not be used afterwards.
  session_ = std::make_unique<PtySession>(std::move(launch));
  return *session_;
}

void TagwellTest::seed() const {
  dir.write("SEED.TGW", labelFileBytes({"a", "b", "c", "d", "e"}));
}

std::string TagwellTest::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

ExpectedScreen TagwellTest::mainScreen(const std::vector<std::string>& entries, int rows,
                                       int columns) {
  ExpectedScreen screen(rows, columns);
  screen.put(1, 1, kTitle).put(1, 65, "DATE:" + today());
  screen.put(2, 1, kHint1).put(3, 1, kHint2).put(12, 1, kListHeading);
  // Entry 7 goes to row 14 + 7 / 6 = 15, column 1 + 13 * 1 = 14. A twelve-character entry leaves
  // one blank before the next.
  for (std::size_t i = 0; i < entries.size(); ++i)
    screen.put(14 + static_cast<int>(i / 6), 1 + 13 * static_cast<int>(i % 6), entries[i]);
  return screen;
}

ExpectedScreen& TagwellTest::showLabel(ExpectedScreen& screen, const Label& label,
                                       std::string_view fileName) {
  screen.put(5, 1, "LINE 1:" + label.line1).put(6, 1, "LINE 2:" + label.line2);
  screen.put(7, 1, "LINE 3:" + label.line3).put(8, 1, "LINE 4:" + label.line4);
  screen.put(5, 40, "5. PHONE #:" + label.phone);
  screen.put(8, 43, "FILE NAME:" + std::string(fileName));
  return screen;
}

testing::AssertionResult TagwellTest::atQuestion(std::string_view prompt) {
  PtySession& s = session();
  const std::string row = padded(prompt);
  // Counted in decoded characters, not bytes: the ten of "EDIT Y/N?:" put the cursor in column 11.
  const Position place{10, static_cast<int>(fromUtf8(prompt).size()) + 1};
  return s.waitFor(
      [&] { return s.row(10) == row && s.cursor() == place && s.cursorVisible(); },
      "\"" + std::string(prompt) + "\" alone on row 10, the cursor visible after it");
}

testing::AssertionResult TagwellTest::answer(std::string_view prompt, std::string_view text) {
  if (auto waiting = atQuestion(prompt); !waiting) return waiting;
  session().send(std::string(text) + "\r");
  return testing::AssertionSuccess();
}

testing::AssertionResult TagwellTest::typeNewLabel(const Label& label) {
  PtySession& s = session();
  if (auto chosen = answer(kMenuPrompt, "N"); !chosen) return chosen;
  struct Field {
    const std::string& text;
    Position answerAt;
    std::string_view prompt;
  };
  const Field fields[] = {{label.line1, {5, 8}, "LINE 1:"},     {label.line2, {6, 8}, "LINE 2:"},
                          {label.line3, {7, 8}, "LINE 3:"},     {label.line4, {8, 8}, "LINE 4:"},
                          {label.phone, {5, 51}, "5. PHONE #:"}};
  for (const Field& field : fields) {
    // The prompt ends just before its answer: for the phone, 51 - 11 = column 40, where
    // `showLabel` also puts it.
    const int at = field.answerAt.column - static_cast<int>(field.prompt.size());
    auto asked = s.waitFor(
        [&] {
          return s.cursor() == field.answerAt && s.cursorVisible() &&
                 fromUtf8(s.row(field.answerAt.row)).substr(at - 1, field.prompt.size()) ==
                     fromUtf8(field.prompt);
        },
        "the question \"" + std::string(field.prompt) + "\" waiting");
    if (!asked) return asked;
    s.send(field.text + "\r");
  }
  return atQuestion(kEditPrompt);
}

}  // namespace e2e
