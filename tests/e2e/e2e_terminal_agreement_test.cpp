// One whole session (the main screen, the printer codes, a label typed past column 80, its
// editing, saving and the listing) under terminal descriptions with automatic margins and no
// late wrap, straight into libvterm and through tmux, shows the same cells at every step as
// under xterm-256color. In a window larger than 80 by 25, under every terminal type, it shows
// them in the window's top-left corner with the rest of the window blank, whether the window
// starts empty or full of the shell's earlier output, scrolled into its scroll-back.

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

// What the user sees at one point of the session.
struct Seen {
  std::vector<std::string> rows;
  Position cursor;
  bool cursorVisible = false;
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const PtySession& s) {
  Seen result{{}, s.cursor(), s.cursorVisible()};
  for (int n = 1; n <= s.rows(); ++n) result.rows.push_back(s.row(n));
  return result;
}

std::string differences(const Seen& want, const Seen& got) {
  std::string out;
  for (std::size_t n = 0; n < want.rows.size() && n < got.rows.size(); ++n) {
    if (want.rows[n] != got.rows[n]) {
      out += "row " + std::to_string(n + 1) + "\n  xterm-256color |" + want.rows[n] + "|\n  this terminal  |" +
             got.rows[n] + "|\n";
    }
  }
  if (want.cursor != got.cursor || want.cursorVisible != got.cursorVisible) {
    out += "cursor: xterm-256color at row " + std::to_string(want.cursor.row) + ", column " +
           std::to_string(want.cursor.column) + (want.cursorVisible ? " shown" : " hidden") + "; this terminal at row " +
           std::to_string(got.cursor.row) + ", column " + std::to_string(got.cursor.column) +
           (got.cursorVisible ? " shown" : " hidden") + "\n";
  }
  return out;
}

// The keys of each step, sent at once as a quick typist's; the screen is looked at when the
// program has shown what they led to.
struct Step {
  const char* what;
  std::string keys;
};

std::string longLine() {
  std::string text = "Attn: Accounts Payable, Northwestern Regional Distribution Center; Building 7, ";
  text += "Dock 12 (rear entrance)";
  return text;  // 102 characters: from column 8 of row 5 past column 80 into row 6
}

std::string stepsLeft(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "\x1b[D";
  return keys;
}

const std::vector<Step>& wholeSession() {
  static const std::vector<Step> steps = {
      {"main screen", ""},
      {"printer codes", "P\r"},
      {"a printer code sent", "2\r"},
      {"back to the main screen", "6\r"},
      {"a new label", "N\r"},
      {"line 1 typed past column 80", longLine()},
      {"line 1 edited: steps left, a character out and one in", "\x1b[D\x1b[D\x1b[D\x7f\x12Z\x0e"},
      {"a character put in near the start of line 1 pushes one on into row 6", stepsLeft(90) + "\x12#\x0e"},
      {"the other fields", "\r12 Main St.\rSpringfield, IL 62701\rUSA\r555-1234\r"},
      {"editing line 3", "Y\r3\r"},
      {"line 3 typed again, shorter", "Peoria\r"},
      {"print and save questions", "N\rN\rY\r"},
      {"saved; the listing", "LONG\r"},
      {"the label opened again", "O\rLONG\r"},
      {"back to the main screen", "N\rN\rN\rN\r"},
  };
  return steps;
}

struct Way {
  const char* name;
  const char* term;
  bool throughTmux;
  int rows = 25;
  int columns = 80;
  // The window full of earlier output, which has scrolled lines into its scroll-back, with
  // the cursor on its last row.
  bool scrollBack = false;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

// What the 80 by 25 reference shows, in the top-left corner of a window of `rows` by
// `columns`, the rest of it blank.
Seen inWindow(Seen seen, int rows, int columns) {
  for (std::string& row : seen.rows) row += std::string(static_cast<std::size_t>(columns - 80), ' ');
  seen.rows.resize(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' '));
  return seen;
}

// The shell's output before the program starts: enough lines to scroll the window.
std::string earlierOutput(int rows) {
  std::string lines;
  for (int i = 1; i <= rows + 20; ++i) lines += "$ ls -l archive-" + std::to_string(i) + ".txt\r\n";
  return lines;
}

class TerminalAgreementTest : public TagwellTest, public testing::WithParamInterface<Way> {
 protected:
  // A fresh folder with one label file, the printer a file in it.
  struct Run {
    TempDirectory folder;
    std::unique_ptr<PtySession> session;
    bool throughTmux = false;
    // tmux's server outlives the client the session ran; it ends with the run, and the
    // program in its pane with it.
    ~Run() {
      if (!throughTmux) return;
      const pid_t pid = fork();
      if (pid == 0) {
        const std::string socket = folder.file("tmux.socket");
        execl("/usr/bin/tmux", "tmux", "-S", socket.c_str(), "kill-server", static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid > 0) waitpid(pid, nullptr, 0);
    }
  };

  std::unique_ptr<Run> startRun(const Way& way) {
    auto run = std::make_unique<Run>();
    run->folder.write("SEED.TGW", labelFileBytes({"a", "b", "c", "d", "e"}));
    run->folder.write("LPT1.PRN", "");
    Launch launch;
    launch.env = {"PATH=/usr/bin:/bin", "HOME=" + run->folder.path(), "LANG=C.UTF-8",
                  "TAGWELL_LPT1=" + run->folder.file("LPT1.PRN")};
    launch.directory = run->folder.path();
    launch.rows = way.rows;
    launch.columns = way.columns;
    std::string program = std::string("exec env TERM=") + way.term + " " + TAGWELL_BINARY;
    run->throughTmux = way.throughTmux;
    if (way.throughTmux) {
      // tmux itself draws on an xterm-256color terminal; the program draws on tmux's pane,
      // the size of the window without a status line, its description the one under test.
      // The earlier output is the pane's own, in the pane's scroll-back.
      if (way.scrollBack) {
        run->folder.write("earlier.txt", earlierOutput(way.rows));
        program = "cat earlier.txt; " + program;
      }
      run->folder.write("tmux.conf", "set -g status off\nset -g escape-time 0\n");
      launch.env.push_back("TERM=xterm-256color");
      launch.argv = {"/usr/bin/tmux", "-S", run->folder.file("tmux.socket"), "-f", run->folder.file("tmux.conf"),
                     "new-session", "-x", std::to_string(way.columns), "-y", std::to_string(way.rows),
                     "-c", run->folder.path(), program};
    } else {
      launch.env.push_back(std::string("TERM=") + way.term);
      launch.argv = {TAGWELL_BINARY};
    }
    run->session = std::make_unique<PtySession>(std::move(launch));
    // Shown before anything the program writes is read.
    if (way.scrollBack && !way.throughTmux) run->session->preload(earlierOutput(way.rows));
    return run;
  }

  // The program has shown everything of the step: the cursor is shown and nothing more has
  // come for a while.
  static Seen settle(PtySession& s) {
    s.waitFor([&] { return s.cursorVisible(); }, "the cursor shown", 5s);
    for (;;) {
      const std::size_t before = s.bytesReceived();
      s.waitFor([&] { return s.bytesReceived() != before; }, "more output", 300ms);
      if (s.bytesReceived() == before) return seen(s);
    }
  }
};

TEST_P(TerminalAgreementTest, EveryStepShowsTheSameCells) {
  // The session as xterm-256color shows it, straight into libvterm.
  std::vector<Seen> reference;
  {
    auto run = startRun(Way{"reference", "xterm-256color", false});
    for (const Step& step : wholeSession()) {
      run->session->step(step.what);
      run->session->send(step.keys);
      reference.push_back(settle(*run->session));
    }
    ASSERT_EQ(reference.front().rows[9].substr(0, kMenuPrompt.size()), kMenuPrompt) << run->session->picture();
    ASSERT_NE(reference[5].rows[5].find("Dock 12"), std::string::npos) << "line 1 goes on in row 6";
  }

  const Way& way = GetParam();
  auto run = startRun(way);
  PtySession& s = *run->session;
  for (std::size_t i = 0; i < wholeSession().size(); ++i) {
    const Step& step = wholeSession()[i];
    const Seen want = inWindow(reference[i], way.rows, way.columns);
    s.step(step.what);
    s.send(step.keys);
    // Usually the same cells come at once; a picture that never becomes the reference is
    // reported as it last stood.
    s.waitFor([&] { return seen(s) == want; }, "the same screen as under xterm-256color", 3s);
    const Seen got = settle(s);
    ASSERT_EQ(differences(want, got), "") << "[step: " << step.what << "]\n" << s.picture();
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalAgreementTest,
                         testing::Values(Way{"ansi", "ansi", false}, Way{"cons25", "cons25", false},
                                         Way{"ansiInTmux", "ansi", true}, Way{"cons25InTmux", "cons25", true}),
                         caseName<Way>);

// Each terminal type the end-to-end tests use, in a larger window, empty and with earlier
// output in its scroll-back. Before the window's size was taken into account, a glyph in the
// grid's last column was taken to have moved the cursor to the next row, which in a wider
// window it had not: the printer codes kept the main screen's row 2 (on 200 by 60 under
// xterm-256color, and on 132 by 43 under rxvt with the scroll-back in use).
INSTANTIATE_TEST_SUITE_P(
    Windows, TerminalAgreementTest,
    testing::Values(Way{"xterm200x60", "xterm-256color", false, 60, 200, false},
                    Way{"xterm200x60ScrollBack", "xterm-256color", false, 60, 200, true},
                    Way{"rxvt132x43ScrollBack", "rxvt", false, 43, 132, true},
                    Way{"rxvt132x43", "rxvt", false, 43, 132, false},
                    Way{"screen132x43", "screen", false, 43, 132, false},
                    Way{"screen100x30ScrollBack", "screen", false, 30, 100, true},
                    Way{"linux100x30", "linux", false, 30, 100, false},
                    Way{"linux81x26ScrollBack", "linux", false, 26, 81, true},
                    Way{"vt100Taller80x43", "vt100", false, 43, 80, false},
                    Way{"vt100132x43ScrollBack", "vt100", false, 43, 132, true},
                    Way{"ansi132x43", "ansi", false, 43, 132, false},
                    Way{"ansi100x30ScrollBack", "ansi", false, 30, 100, true},
                    Way{"cons25100x30", "cons25", false, 30, 100, false},
                    Way{"cons25Wider81x25ScrollBack", "cons25", false, 25, 81, true},
                    Way{"ansiInTmux132x43ScrollBack", "ansi", true, 43, 132, true},
                    Way{"cons25InTmux200x60", "cons25", true, 60, 200, false}),
    caseName<Way>);

}  // namespace
}  // namespace e2e
