// The commands beside the interactive program, run as the real binary: each one's help and
// refused arguments, import from standard input, print against the interactive program's own
// print run, and a printer that is missing.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"
#include "tests/support/needs.h"
#include "tests/support/non_regular_files.h"
#include "tests/unit/bulk/workbook_parts.h"

namespace e2e {
namespace {

// Runs the tagwell binary as a child process with pipes on its three standard streams and checks
// its exit status, both outputs and the files left in the test's directory. The fixture's run()
// starts the child in that directory with a constructed environment, feeds it the whole input,
// gathers both outputs until they close, then reaps it. Commands therefore share nothing but the
// directory: one call's files are what a later one reads. The print test also drives the
// interactive program in a pty session first, to have bytes to compare with.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class BulkCommandsTest : public TagwellTest {
 protected:
  // Where set, the program run instead of tagwell, and the descriptor it gets as its standard
  // input instead of the pipe that carries `input` (kClosed: none, standard input closed).
  static constexpr int kClosed = -2;
  const char* binary = TAGWELL_BINARY;
  int standardInput = -1;
  // The file-size limit of the command's files (RLIMIT_FSIZE) in bytes; negative for none.
  long fileSizeLimit = -1;

  // Runs `tagwell ARGUMENTS` in the test's directory, `input` on its standard input, with the
  // environment the interactive sessions get (the printer is `printer`, or LPT1.PRN there).
  // With `outputGone`, standard output is a pipe whose reader has closed it, and SIGPIPE is
  // ignored as a shell may leave it: every write there fails.
  Outcome run(const std::vector<std::string>& arguments, const std::string& input = "",
              const StartOptions& options = {}, bool outputGone = false) {
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const std::vector<std::string> env = environment(options);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(standardInput >= 0 ? standardInput : in[0], 0);
      if (standardInput == kClosed) ::close(0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      if (outputGone) {
        int gone[2];
        if (::pipe(gone) != 0) ::_exit(127);
        ::close(gone[0]);
        ::dup2(gone[1], 1);
        ::close(gone[1]);
        std::signal(SIGPIPE, SIG_IGN);
      }
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      if (fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
      }
      std::vector<char*> argv{const_cast<char*>(binary)};
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      ::execve(binary, argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The input is small enough for the pipe; it is written whole before the outputs are read.
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    Outcome outcome;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.out, &outcome.err};
    for (int open = 2; open > 0;) {
      if (::poll(fds, 2, 60'000) <= 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        std::array<char, 4096> buffer;
        const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
        if (n > 0) {
          texts[i]->append(buffer.data(), static_cast<std::size_t>(n));
        } else {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
  }
};

TEST_F(BulkCommandsTest, EachCommandHasItsOwnHelp) {
  for (const char* command : {"import", "export", "print"}) {
    SCOPED_TRACE(command);
    const Outcome outcome = run({command, "--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind(std::string("Usage: tagwell ") + command, 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  // The program's own help names the commands.
  EXPECT_NE(run({"--help"}).out.find("tagwell import|export|print"), std::string::npos);
}

// -h is --help, and --version is the program's, on every command; an answer that cannot be
// written is a failure that says so.
TEST_F(BulkCommandsTest, EachCommandAnswersHelpAndVersionAndSaysWhenTheyCannotBeWritten) {
  const std::string version = run({"--version"}).out;
  ASSERT_EQ(version.rfind("tagwell ", 0), 0u) << version;
  for (const char* command : {"import", "export", "print"}) {
    SCOPED_TRACE(command);
    const Outcome help = run({command, "--help"});
    EXPECT_EQ(run({command, "-h"}).out, help.out);
    const Outcome versionAnswer = run({command, "--version"});
    EXPECT_EQ(versionAnswer.status, 0);
    EXPECT_EQ(versionAnswer.out, version);
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(option);
      const Outcome gone = run({command, option}, "", {}, true);
      EXPECT_EQ(gone.status, 1);
      EXPECT_EQ(gone.err, std::string("tagwell ") + command + ": write error: Broken pipe\n");
    }
  }
  const Outcome gone = run({"-h"}, "", {}, true);
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "tagwell: write error: Broken pipe\n");
  // The labels themselves, as export writes them, say why too.
  dir.write("A.TGW", labelFileBytes({"a", "b", "c", "d", "e"}));
  const Outcome exported = run({"export"}, "", {}, true);
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "tagwell export: the output cannot be written: Broken pipe\n");
}

// Each exit status the manual lists for a command, once.
TEST_F(BulkCommandsTest, EachCommandEndsWithTheStatusesItsManualLists) {
  dir.write("A.TGW", labelFileBytes({"a", "b", "c", "d", "e"}));
  StartOptions none;
  none.printer = "none";
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    StartOptions options;
    int status;
    long fileSizeLimit = -1;
  } cases[] = {
      {{"import", "-"}, "name,line1\nANN,a\n", {}, 0},
      {{"import", "-"}, "name,line1\nBOB,b\xe2\x98\x83\nCAL,c\n", {}, 1},   // a row refused (☃)
      {{"import", "-"}, "name,line1\n", {}, 1},                              // no rows
      {{"import", "-"}, "Name,Phone\nAnn,1\n", {}, 1},                       // no postal address
      {{"import", "--keep-empty", "-"}, "Name,City\nAnn,Oslo\nBo,\n", {}, 1},  // one written without
      {{"import", "-"}, "name,line1\nDIR,d\n", {}, 1, 0},                    // a save that failed
      {{"import", "NOSUCH.csv"}, "", {}, 2},                                  // a file that cannot be read
      {{"import", "--bogus", "-"}, "", {}, 2},                                // a bad option
      {{"export", "A.TGW"}, "", {}, 0},
      {{"export", "A.TGW", "NOSUCH.TGW"}, "", {}, 1},                         // a file left out
      {{"export", "--bogus"}, "", {}, 2},
      {{"print", "A.TGW"}, "", {}, 0},
      {{"print", "A.TGW"}, "", none, 1},                                      // a printer error
      {{"print", "A.TGW", "NOSUCH.TGW"}, "", {}, 2},                          // nothing is printed
      {{"print", "--bogus", "A.TGW"}, "", {}, 2},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown + c.input);
    fileSizeLimit = c.fileSizeLimit;
    const Outcome outcome = run(c.arguments, c.input, c.options);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err.empty(), c.status == 0) << outcome.err;
  }
}

TEST_F(BulkCommandsTest, BadArgumentsAreRefusedWithTheCommandsUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"import"},
      {"import", "a.csv", "b.csv"},
      {"import", "--bogus", "a.csv"},
      {"import", "--header", "a.csv"},
      {"import", "--delimiter", "::", "a.csv"},
      {"import", "--address", "office", "a.csv"},
      {"import", "--home-country", "Narnia", "a.csv"},
      {"import", "--line1"},
      {"export", "--raw=yes"},
      {"export", "--bogus"},
      {"print"},
      {"print", "--copies", "0", "A.TGW"},
      {"print", "--copies", "two", "A.TGW"},
      {"print", "--code", "9", "A.TGW"},
      {"print", "--port", "LPT4", "A.TGW"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& a : arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    // One line that says what is wrong, then where to look.
    const std::string tryHelp = "Try 'tagwell " + arguments[0] + " --help' for more information.\n";
    EXPECT_EQ(outcome.err.rfind("tagwell " + arguments[0] + ": ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - tryHelp.size() - 1) << outcome.err;
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - tryHelp.size()), tryHelp) << outcome.err;
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// What the import leaves out, and what it writes in closest forms, as the command tells it.
TEST_F(BulkCommandsTest, ImportLeavesOutWhatMakesNoMailableLabelAndSaysSo) {
  const std::string csv = "Name,Street,City,Phone\nAnna \xC5\x81\xC4\x85ka,1 Elm,Oslo,1\nBo,,,2\n"
                          "ANNA LAKA,1 elm,OSLO,3\n";
  const Outcome plain = run({"import", "-"}, csv);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "2 labels written (1 under a numbered name), 0 rows refused, 1 label has letters written in "
                       "their closest form, 1 contact without a postal address left out (Bo)\n");
  EXPECT_EQ(dir.read("ANNALAKA.TGW"), labelFileBytes({"Anna Laka", "1 Elm", "Oslo", "", "1"}));
  for (const std::string& name : dir.names()) std::filesystem::remove(dir.file(name));

  const Outcome strict = run({"import", "--strict", "--unique", "-"}, csv);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "1 label written, 1 row refused (1 with a character outside the PC character set), 1 contact "
                        "without a postal address left out (Bo)\n");
  EXPECT_EQ(strict.err, "tagwell import: row 2 refused: line1 holds \"\xC5\x81\" (U+0141), which the PC character "
                        "set lacks; without --strict its closest form is written\n");
  for (const std::string& name : dir.names()) std::filesystem::remove(dir.file(name));

  const Outcome unique = run({"import", "--unique", "--keep-empty", "-"}, csv);
  EXPECT_EQ(unique.status, 1);
  EXPECT_EQ(unique.out, "2 labels written, 0 rows refused, 1 label has letters written in their closest form, 1 "
                        "label without a postal address written by --keep-empty (Bo), 1 contact left out by --unique "
                        "as the same as one before (ANNA LAKA)\n");
  EXPECT_EQ(unique.err, "tagwell import: 1 label written without a postal address (--keep-empty): Bo\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ANNALAKA.TGW", "BO.TGW"}));
}

TEST_F(BulkCommandsTest, ImportReadsStandardInputAndExportWritesStandardOutput) {
  const Outcome imported = run({"import", "-"}, "line1,tel\r\nSmith,555\r\nJones,\xE2\x98\x83\r\n");
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(imported.out, "1 label written, 1 row refused (1 with a character outside the PC character set)\n");
  EXPECT_EQ(imported.err, "tagwell import: row 3 refused: phone holds \"\xE2\x98\x83\" (U+2603), which the PC "
                          "character set lacks and has no close form of\n");
  EXPECT_EQ(dir.read("SMITH.TGW"), labelFileBytes({"Smith", "", "", "", "555"}));

  const Outcome exported = run({"export"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.out, "file,line1,line2,line3,line4,phone\r\nSMITH,Smith,,,,555\r\n");

  const Outcome unreadable = run({"import", "missing.csv"});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_EQ(unreadable.err, "tagwell import: \"missing.csv\" cannot be read: No such file or directory\n");
}

// Standard input is a pipe, read once: its encoding is found from its first piece, and the
// options reach the import as typed.
TEST_F(BulkCommandsTest, ImportFromAPipeFindsTheEncodingAndTakesTheOptions) {
  const Outcome latin = run({"import", "--home-country", "DE", "-"}, "Name;Stra\xDF" "e;PLZ;Ort;Land\r\n"
                                                                       "J\xF6rg;Weg 1;8001;Z\xFCrich;Schweiz\r\n");
  EXPECT_EQ(latin.status, 0) << latin.err;
  EXPECT_EQ(latin.out, "1 label written, 0 rows refused; read as Windows-1252, as it is not UTF-8\n");
  EXPECT_EQ(dir.read("JORG.TGW"), labelFileBytes({"J\x94rg", "Weg 1", "8001 Z\x81rich", "SCHWEIZ", ""}));

  std::string unicode = "\xFF\xFE";
  for (const char c : std::string("Name\tCity\r\nAnn\tOslo\r\n")) unicode += std::string{c, '\0'};
  const Outcome tabs = run({"import", "--dry-run", "--delimiter", "tab", "-"}, unicode);
  EXPECT_EQ(tabs.status, 0) << tabs.err;
  EXPECT_EQ(tabs.out,
            "the label's lines come from:\n  addressee: \"Name\"\n  locality: \"City\"\nrow 2: ANN.TGW\n  Ann\n  Oslo\n  \n  \n"
            "  phone: \n1 label would be written, 0 rows refused\n");
  EXPECT_FALSE(dir.read("ANN.TGW"));

  const Outcome refused = run({"import", "--home-country", "XX", "-"}, "");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.rfind("tagwell import: --home-country takes a country's ISO code", 0), 0u) << refused.err;
}

// Export's control bytes go to a pipe as they are, and to a terminal escaped, so that a label
// file cannot run escape sequences in the terminal that shows it.
TEST_F(BulkCommandsTest, ExportEscapesControlBytesOnATerminalOnly) {
  dir.write("ESC.TGW", labelFileBytes({"a\x1b]2;owned\x07", "", "", "", ""}));
  EXPECT_EQ(run({"export"}).out, "file,line1,line2,line3,line4,phone\r\nESC,a\x1b]2;owned\x07,,,,\r\n");

  int terminal = -1, side = -1;
  ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  termios settings{};
  ::tcgetattr(side, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(side, TCSANOW, &settings);
  const std::vector<std::string> env = environment({});
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(side, 1);
    ::close(terminal);
    ::close(side);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(TAGWELL_BINARY), const_cast<char*>("export"), nullptr};
    ::execve(TAGWELL_BINARY, argv, envp.data());
    ::_exit(127);
  }
  ::close(side);
  std::string shown;
  std::array<char, 4096> buffer;
  for (ssize_t n; (n = ::read(terminal, buffer.data(), buffer.size())) > 0;) shown.append(buffer.data(), static_cast<std::size_t>(n));
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown, "file,line1,line2,line3,line4,phone\r\nESC,a\\x1b]2;owned\\x07,,,,\r\n");
}

// An input that never ends, under a memory limit: a message and exit 2, no abort.
TEST_F(BulkCommandsTest, EndlessImportUnderAMemoryLimitEndsWithAMessage) {
  for (const char* unit : {"a", "a,"}) {
    SCOPED_TRACE(unit);
    int in[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(err), 0);
    const std::vector<std::string> env = environment({});
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit memory{256u << 20, 256u << 20};
      ::setrlimit(RLIMIT_AS, &memory);
      ::dup2(in[0], 0);
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], err[0], err[1]}) ::close(fd);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      std::vector<char*> envp;
      for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(TAGWELL_BINARY), const_cast<char*>("import"), const_cast<char*>("--columns"),
                      const_cast<char*>("line1,line2"), const_cast<char*>("-"), nullptr};
      ::execve(TAGWELL_BINARY, argv, envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    std::string block;
    while (block.size() < 65536) block += unit;
    // Written until the command stops reading: far more than the memory it may take.
    for (std::size_t written = 0; written < (std::size_t{1} << 31);) {
      const ssize_t n = ::write(in[1], block.data(), block.size());
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    std::string message;
    std::array<char, 4096> buffer;
    for (ssize_t n; (n = ::read(err[0], buffer.data(), buffer.size())) > 0;) message.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(message,
              "tagwell import: row 1: the row is too large for an address list (a field over 1 MB, a row over 4 MB or "
              "over 4096 fields); the import stops here\n");
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// The same label printed from the program and by `tagwell print` reaches the printer as the
// same bytes: after a printer code, so the first line starts at column 1 and its 80 bytes no
// longer fit; two copies.
TEST_F(BulkCommandsTest, PrintSendsTheBytesOfTheProgramsOwnPrintRun) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "P"));
  const Position choiceAnswer{22, 46};
  ASSERT_TRUE(s.waitForCursor(choiceAnswer));
  s.send("1\r");
  // Waiting for the three bytes of the code makes sure it has reached the printer file before the
  // next choice is sent; the cursor alone returns to the same place and would not prove that.
  ASSERT_TRUE(s.waitFor([&] { return dir.read("LPT1.PRN").value_or("").size() == 3; }, "the code on the printer"));
  ASSERT_TRUE(s.waitForCursor(choiceAnswer));
  s.send("6\r");
  const Label label{std::string(80, 'W'), "Line two", "", "Line four", "555-1234"};
  ASSERT_TRUE(typeNewLabel(label));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "2"));
  // After the copies the program asks its edit and print questions again, so both need an N before
  // the save question comes.
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "N"));
  ASSERT_TRUE(answer(kSavePrompt, "Y"));
  ASSERT_TRUE(s.waitForCursor({10, 23}));
  s.send("SAME\r");
  ASSERT_TRUE(answer(kMenuPrompt, "E"));
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  const std::string interactive = dir.read("LPT1.PRN").value_or("");
  ASSERT_EQ(interactive.substr(0, 5), "\x1b" "E\x07\r\n");

  StartOptions options;
  // A printer file of its own keeps this output apart from the interactive run's, so the two can
  // be compared from the first byte, code and both copies included.
  options.printer = dir.file("COMMAND.PRN");
  const Outcome printed = run({"print", "--code", "1", "--copies", "2", "SAME.TGW"}, "", options);
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(dir.read("COMMAND.PRN"), interactive);
}

TEST_F(BulkCommandsTest, PrintToAMissingPortOrOfAnUnreadableFile) {
  dir.write("A.TGW", labelFileBytes({"a", "b", "c", "d", "e"}));
  StartOptions none;
  none.printer = "none";
  const Outcome missingPort = run({"print", "A.TGW"}, "", none);
  EXPECT_EQ(missingPort.status, 1);
  EXPECT_EQ(missingPort.err,
            "tagwell print: LPT1: error 68 Device Unavailable while printing A.TGW\n"
            "tagwell print: no label was sent in full\n");

  const Outcome missingFile = run({"print", "A.TGW", "NOSUCH.TGW"});
  EXPECT_EQ(missingFile.status, 2);
  EXPECT_EQ(missingFile.err,
            "tagwell print: NOSUCH.TGW: error 53 File not found: No such file or directory\n"
            "tagwell print: nothing was printed\n");
  EXPECT_FALSE(dir.read("LPT1.PRN"));

  StartOptions second;
  second.extraEnvironment = {"TAGWELL_LPT2=" + dir.file("SECOND.PRN")};
  EXPECT_EQ(run({"print", "--port", "LPT2", "A"}, "", second).status, 0);
  EXPECT_EQ(dir.read("SECOND.PRN"), "a\r\nb\r\nc\r\nd\r\n\r\n\r\n");
}

// A Zebra printer on the network that takes one label and closes the connection: the job of
// many labels ends with a sentence naming the port, the printer and what was sent, and exit 1,
// well within the printer time-out. The printer's small buffer and the job's size (more than
// the system's buffers hold) make the end come while labels are still being sent.
TEST_F(BulkCommandsTest, PrintToAZebraThatClosesTheConnectionEndsWithASentence) {
  dir.write("A.TGW", labelFileBytes({"JOHN Q PUBLIC", "1234 ELM STREET", "SPRINGFIELD IL 62701", "USA", ""}));
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 4096;
  ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string taken;
  std::thread printer([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char buffer[512];
    ssize_t n = 0;
    while (taken.find("^XZ") == std::string::npos && (n = ::recv(connection, buffer, sizeof buffer, 0)) > 0) {
      taken.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(connection);
  });
  StartOptions options;
  const std::string destination = "socket://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  options.printer = "zpl:" + destination;
  options.extraEnvironment = {"TAGWELL_LPT_TIMEOUT=5", std::string("TAGWELL_RENDER=") + TAGWELL_RENDER_BINARY};
  const auto began = std::chrono::steady_clock::now();
  const Outcome printed = run({"print", "--copies", "2000", "A.TGW"}, "", options);
  const auto took = std::chrono::steady_clock::now() - began;
  printer.join();
  ::close(listener);
  EXPECT_EQ(printed.status, 1);
  EXPECT_TRUE(printed.err.starts_with("tagwell print: LPT1: error 25 Device Fault at the end of the print job: "))
      << printed.err;
  // How many went before the system saw the end of the connection varies; that some did
  // does not.
  EXPECT_THAT(printed.err, testing::ContainsRegex(destination +
                                                  " failed after ([0-9]+ labels of the job were|1 label of the job was) "
                                                  "sent to it whole: the printer closed the connection or failed\n$"));
  EXPECT_EQ(printed.err.back(), '\n');
  EXPECT_NE(taken.find("^XA"), std::string::npos) << "the label the printer took came whole";
  EXPECT_LT(took, std::chrono::seconds(60));
}

// Printing into the file LPT1 prints to when no printer is set names that file once the
// labels are in it, counting every copy; --quiet, a printer that is set, or another port
// leave standard error empty.
TEST_F(BulkCommandsTest, PrintNamesTheDefaultFileItPrintedTo) {
  dir.write("A.TGW", labelFileBytes({"a", "b", "c", "d", "e"}));
  dir.write("B.TGW", labelFileBytes({"f", "g", "h", "i", "j"}));
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool printerSet;
    std::string err;
    const char* file;  // where the labels went
  };
  const Case cases[] = {
      {"two labels, two copies", {"print", "--copies", "2", "A.TGW", "B.TGW"}, false,
       "tagwell print: printed 4 labels to LPT1.PRN\n", "LPT1.PRN"},
      {"one label", {"print", "A.TGW"}, false, "tagwell print: printed 1 label to LPT1.PRN\n", "LPT1.PRN"},
      {"quiet", {"print", "-q", "A.TGW"}, false, "", "LPT1.PRN"},
      {"long quiet", {"print", "A.TGW", "--quiet"}, false, "", "LPT1.PRN"},
      {"a printer set", {"print", "A.TGW"}, true, "", "SET.PRN"},
      {"the second port", {"print", "--port", "LPT2", "A.TGW"}, false, "", "SECOND.PRN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"LPT1.PRN", "SET.PRN", "SECOND.PRN"}) std::filesystem::remove(dir.file(file));
    StartOptions options;
    options.printerUnset = !c.printerSet;
    if (c.printerSet) options.printer = dir.file("SET.PRN");
    options.extraEnvironment = {"TAGWELL_LPT2=" + dir.file("SECOND.PRN")};
    const Outcome printed = run(c.arguments, "", options);
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.err, c.err);
    EXPECT_NE(dir.read(c.file).value_or("").find("a\r\nb\r\n"), std::string::npos);
  }
}

// `print --all` takes the label files in the order the main screen lists them, and `print -`
// the names on standard input: both send what naming the same files in that order sends.
TEST_F(BulkCommandsTest, PrintAllAndNamesFromStandardInputMatchPrintingByName) {
  const std::vector<std::string> stems = {"KAPPA", "ALPHA", "ZULU", "MIKE", "BRAVO", "ECHO"};
  for (const std::string& stem : stems) dir.write(stem + ".TGW", labelFileBytes({stem, "2 " + stem, "", "", ""}));
  dir.write("NOTE.TXT", "not a label\r\n");

  PtySession& s = start();
  ASSERT_TRUE(atMainMenu());
  std::vector<std::string> listed;
  for (int row = 12; row <= 24; ++row) {
    const std::string text = s.row(row);
    for (std::size_t at = text.find(".TGW"); at != std::string::npos; at = text.find(".TGW", at + 1)) {
      const std::string name = text.substr(at - 8, 8);
      listed.push_back(name.substr(0, name.find(' ')) + ".TGW");
    }
  }
  ASSERT_TRUE(answer(kMenuPrompt, "E"));
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  ASSERT_EQ(listed.size(), stems.size());

  auto printedBy = [&](std::vector<std::string> arguments, const std::string& input, const std::string& file) {
    StartOptions options;
    options.printer = dir.file(file);
    arguments.insert(arguments.begin(), {"print", "--copies", "2"});
    const Outcome outcome = run(arguments, input, options);
    EXPECT_EQ(outcome.status, 0) << file << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "") << file;
    return dir.read(file).value_or("");
  };
  std::vector<std::string> byName = listed;
  const std::string named = printedBy(byName, "", "NAMED.PRN");
  for (const std::string& stem : stems) EXPECT_NE(named.find("2 " + stem + "\r\n"), std::string::npos) << stem;

  EXPECT_EQ(printedBy({"--all"}, "", "ALL.PRN"), named);
  std::string list;
  for (const std::string& name : listed) list += name.substr(0, name.size() - 4) + "\r\n\n";
  EXPECT_EQ(printedBy({"-"}, list, "STDIN.PRN"), named);
  // A name before the list and after it, in the places given.
  std::vector<std::string> middle(listed.begin() + 1, listed.end() - 1);
  std::string middleList;
  for (const std::string& name : middle) middleList += name + "\n";
  EXPECT_EQ(printedBy({listed.front(), "-", listed.back()}, middleList, "MIXED.PRN"), named);
}

TEST_F(BulkCommandsTest, PrintAllOrAListThatFindsNothing) {
  const Outcome none = run({"print", "--all"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "tagwell print: there is no label file here\n");
  const Outcome empty = run({"print", "-"}, "\n\n");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "tagwell print: no label file was named\n");
  const Outcome both = run({"print", "--all", "A.TGW"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err.substr(0, both.err.find('\n')),
            "tagwell print: --all prints every label file: name none beside it");
  EXPECT_FALSE(dir.read("LPT1.PRN"));
}

// A misspelt option is named as it was typed, wherever it stands.
TEST_F(BulkCommandsTest, AMisspeltOptionIsNamed) {
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Case cases[] = {
      {{"import", "-dash.csv"},
       "tagwell import: unrecognized option \"-d\" in \"-dash.csv\" (write ./-dash.csv for a file of that name)"},
      {{"import", "-q", "-x"}, "tagwell import: unrecognized option \"-x\""},
      {{"import", "-qx", "a.csv"}, "tagwell import: unrecognized option \"-x\" in \"-qx\" (write ./-qx for a file of that name)"},
      {{"import", "a.csv", "--colums=a,b"}, "tagwell import: unrecognized option \"--colums\""},
      {{"import", "--quiet=yes", "a.csv"}, "tagwell import: option \"--quiet\" takes no argument"},
      {{"import", "a.csv", "--columns"}, "tagwell import: option \"--columns\" needs an argument"},
      {{"export", "-z"}, "tagwell export: unrecognized option \"-z\""},
      {{"print", "--co", "A"}, "tagwell print: option \"--co\" is ambiguous: --copies, --code"},
      {{"print", "A.TGW", "-n"}, "tagwell print: option \"-n\" needs an argument"},
      {{"print", "-qz", "A.TGW"}, "tagwell print: unrecognized option \"-z\" in \"-qz\" (write ./-qz for a file of that name)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.problem;
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), c.problem);
  }
}

// A vCard file is read as one by its name, or by its first bytes whatever its name and from a
// pipe; the options of a CSV file are refused for it.
TEST_F(BulkCommandsTest, AVCardIsToldByItsNameOrItsFirstBytes) {
  const std::string cards =
      "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL;TYPE=CELL:555-0100\r\n"
      "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62704;USA\r\nEND:VCARD\r\n";
  const std::string label = labelFileBytes({"Ann Lee", "1 Main St", "Springfield, IL 62704", "", "555-0100"});
  struct Case {
    const char* file;  // written with the cards; none: they come on standard input
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"cards.vcf", {"import", "--home-country", "US", "cards.vcf"}},
      {"contacts.txt", {"import", "--home-country", "US", "contacts.txt"}},
      {nullptr, {"import", "--home-country", "US", "-"}},
  };
  for (const Case& c : cases) {
    for (const std::string& name : dir.names()) std::remove(dir.file(name).c_str());
    if (c.file) dir.write(c.file, cards);
    const Outcome outcome = run(c.arguments, c.file ? "" : cards);
    EXPECT_EQ(outcome.status, 0) << c.arguments.back() << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "1 label written, 0 rows refused\n") << c.arguments.back();
    EXPECT_EQ(dir.read("ANNLEE.TGW"), label) << c.arguments.back();
  }
  const Outcome csvOption = run({"import", "--delimiter", ";", "-"}, cards);
  EXPECT_EQ(csvOption.status, 2);
  EXPECT_EQ(csvOption.err.substr(0, csvOption.err.find('\n')),
            "tagwell import: --columns, --header and --delimiter are for CSV files; standard input holds vCards");
}

// An LDIF file is read as one by its name, or by its first line whatever its name and from a
// pipe; the options of a CSV file are refused for it; a record that cannot be read ends the
// import with 2 after the labels before it.
TEST_F(BulkCommandsTest, AnLdifFileIsToldByItsNameOrItsFirstLine) {
  const std::string records =
      "dn: cn=Ann Lee\r\nobjectclass: mozillaAbPersonAlpha\r\ncn: Ann Lee\r\nmobile: 555-0100\r\n"
      "mozillaHomeStreet: 1 Main St\r\nmozillaHomeLocalityName: Springfield\r\nmozillaHomeState: IL\r\n"
      "mozillaHomePostalCode: 62704\r\nmozillaHomeCountryName: USA\r\n\r\n";
  const std::string label = labelFileBytes({"Ann Lee", "1 Main St", "Springfield, IL 62704", "", "555-0100"});
  struct Case {
    const char* file;  // written with the records; none: they come on standard input
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"book.ldif", {"import", "--home-country", "US", "book.ldif"}},
      {"contacts.txt", {"import", "--home-country", "US", "contacts.txt"}},
      {nullptr, {"import", "--home-country", "US", "-"}},
  };
  for (const Case& c : cases) {
    for (const std::string& name : dir.names()) std::remove(dir.file(name).c_str());
    if (c.file) dir.write(c.file, records);
    const Outcome outcome = run(c.arguments, c.file ? "" : records);
    EXPECT_EQ(outcome.status, 0) << c.arguments.back() << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "1 label written, 0 rows refused\n") << c.arguments.back();
    EXPECT_EQ(dir.read("ANNLEE.TGW"), label) << c.arguments.back();
  }
  const Outcome csvOption = run({"import", "--encoding", "UTF-8", "-"}, records);
  EXPECT_EQ(csvOption.status, 2);
  EXPECT_EQ(csvOption.err.substr(0, csvOption.err.find('\n')),
            "tagwell import: --columns, --header, --delimiter and --encoding are for CSV files; standard input holds "
            "LDIF records, which are UTF-8");

  for (const std::string& name : dir.names()) std::remove(dir.file(name).c_str());
  dir.write("bad.ldif", records + "dn: cn=Bad\r\nsn:: @@\r\n");
  const Outcome bad = run({"import", "--home-country", "US", "bad.ldif"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "tagwell import: \"bad.ldif\", record 2 (dn \"cn=Bad\"), line 12: the value of sn is marked "
                     "base64 (\"::\") but is not base64; the import stops here\n");
  EXPECT_EQ(dir.read("ANNLEE.TGW"), label);
}

// A workbook named or piped in is read as its sheet; a file that is no address list is named as
// what it is; the options that do not go with the kind found are refused.
TEST_F(BulkCommandsTest, AWorkbookIsReadAndAFileOfAnotherKindIsNamedAsWhatItIs) {
  std::ifstream in(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/sheets/contacts.xlsx", std::ios::binary);
  const std::string book(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(book.empty());
  const std::string label = labelFileBytes({"Lukas Meier", "Meier Treuhand AG", "Bahnhofstrasse 1", "8001 Z\x81rich, SWITZERLAND", ""});
  dir.write("contacts.xlsx", book);
  for (const std::string& source : {std::string("contacts.xlsx"), std::string("-")}) {
    const Outcome outcome =
        run({"import", "--home-country", "US", "--sheet", "Work", source}, source == "-" ? book : "");
    EXPECT_EQ(outcome.status, 0) << source << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "1 label written, 0 rows refused; sheet \"Work\" of an Excel workbook (.xlsx)\n") << source;
    EXPECT_EQ(dir.read("LUKASMEI.TGW"), label) << source;
    std::remove(dir.file("LUKASMEI.TGW").c_str());
  }
  const struct {
    const char* file;
    std::string bytes;
    std::vector<std::string> options;
    std::string err;
  } refused[] = {
      {"agenda.txt", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", {},
       "tagwell import: \"agenda.txt\" is a calendar (iCalendar), not an address list; nothing was imported"},
      {"list.csv", "%PDF-1.7\n%...", {}, "tagwell import: \"list.csv\" is a PDF document, not an address list; "
                                         "nothing was imported"},
      {"list.gz", "\x1F\x8B\x08\x00", {}, "tagwell import: \"list.gz\" is a gzip archive, not an address list; "
                                           "nothing was imported"},
      {"list.zip", "", {}, "tagwell import: \"list.zip\": a ZIP archive that holds no spreadsheet (.xlsx or .ods), "
                           "not an address list; nothing was imported"},
      {"list.csv", "Name,City\r\nAda,Boston\r\n", {"--sheet", "Home"},
       "tagwell import: --sheet is for workbooks (.xlsx, .ods, .xls); \"list.csv\" holds CSV"},
      {"contacts.xlsx", book, {"--delimiter", ";"},
       "tagwell import: --delimiter and --encoding are for CSV files; \"contacts.xlsx\" is a workbook"},
      {"contacts.xlsx", book, {"--sheet", "Office"},
       "tagwell import: \"contacts.xlsx\": it has no sheet \"Office\"; its sheets are \"Home\", \"Work\"; "
       "nothing was imported"},
  };
  for (const auto& c : refused) {
    dir.write(c.file, std::string_view(c.file) == "list.zip" ? bulk_testing::zipped({{"list.csv", "Name,City\n"}}) : c.bytes);
    std::vector<std::string> arguments{"import"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(c.file);
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 2) << c.file;
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), c.err) << c.file;
    for (const std::string& name : dir.names()) EXPECT_FALSE(name.ends_with(".TGW")) << c.file << ": " << name;
  }
  const Outcome formats = run({"import", "--formats"});
  EXPECT_EQ(formats.status, 0);
  EXPECT_NE(formats.out.find("- Excel workbooks (.xlsx) and OpenDocument spreadsheets (.ods)"), std::string::npos)
      << formats.out;
}

// Every kind of input that is not a regular file, named and on standard input: a read error
// ends the command with the input's name and the system's reason, never an abort or an input
// taken for empty; a device that reads as empty is read so; a label file's name taken by one
// is said.
TEST_F(BulkCommandsTest, InputsThatAreNotRegularFilesEndWithTheirReason) {
  const std::string node = dir.file("NODE.TGW");
  struct Kind {
    testing_support::NonRegular kind;
    std::string importSays;  // after the input's name
    int importStatus;
    const char* labelError;  // as the interactive program numbers it, with the system's reason
  };
  const std::string noHeader =
      ": there is no header row; name the columns in it, or give them with --columns; nothing was imported\n";
  const Kind kinds[] = {
      {testing_support::NonRegular::Folder, " cannot be read: Is a directory; nothing was imported\n", 2,
       "error 53 File not found: Is a directory"},
      {testing_support::NonRegular::NullDevice, noHeader, 2, "error 53 File not found: not a regular file"},
      {testing_support::NonRegular::Socket, " cannot be read: No such device or address\n", 2,
       "error 71 Disk not Ready: No such device or address"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(nameOf(kind.kind));
    std::filesystem::remove_all(node);
    if (!testing_support::makeNonRegular(node, kind.kind)) {
      TAGWELL_NEEDS("cannot make a " << nameOf(kind.kind) << " in a temporary folder");
    }
    const Outcome named = run({"import", "NODE.TGW"});
    EXPECT_EQ(named.status, kind.importStatus);
    EXPECT_EQ(named.err, "tagwell import: \"NODE.TGW\"" + kind.importSays);
    // A label file's name taken by it: neither read nor waited on.
    const Outcome exported = run({"export", "NODE"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err,
              std::string("tagwell export: NODE.TGW: ") + kind.labelError + "; left out\n");
    const Outcome printed = run({"print", "NODE"});
    EXPECT_EQ(printed.status, 2);
    EXPECT_EQ(printed.err,
              std::string("tagwell print: NODE.TGW: ") + kind.labelError + "\ntagwell print: nothing was printed\n");
  }

  // On standard input: a folder, a /proc file that cannot be read, and a null device.
  std::filesystem::remove_all(node);
  ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
  struct Input {
    const char* path;
    std::string importSays;  // after "standard input"
    std::string printSays;   // after "tagwell print: "
  };
  const Input inputs[] = {
      {"NODE.TGW", " cannot be read: Is a directory; nothing was imported\n",
       "standard input cannot be read: Is a directory\n"},
      {"/proc/self/mem", " cannot be read: Input/output error; nothing was imported\n",
       "standard input cannot be read: Input/output error\n"},
      {"/dev/null", noHeader, "no label file was named\n"},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.path);
    // Opened here, so that /proc/self is this test, whose memory at 0 cannot be read.
    const std::string path = input.path[0] == '/' ? input.path : node;
    standardInput = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(standardInput, 0);
    const Outcome imported = run({"import", "-"});
    EXPECT_EQ(imported.status, 2);
    EXPECT_EQ(imported.err, "tagwell import: standard input" + input.importSays);
    const Outcome printed = run({"print", "-"});
    EXPECT_EQ(printed.status, 2);
    EXPECT_EQ(printed.err.substr(0, printed.err.find('\n') + 1), "tagwell print: " + input.printSays);
    ::close(standardInput);
    standardInput = -1;
  }
  // A closed standard input is said as such, not read as the first file the command opens.
  standardInput = kClosed;
  EXPECT_EQ(run({"import", "-"}).err,
            "tagwell import: standard input cannot be read: Bad file descriptor; nothing was imported\n");
  EXPECT_EQ(run({"print", "-"}).err, "tagwell print: standard input cannot be read: Bad file descriptor\n"
                                     "tagwell print: nothing was printed\n");
  standardInput = -1;
  // The drawing helper's command names its input and the reason too.
  binary = TAGWELL_RENDER_BINARY;
  for (const char* path : {"NODE.TGW", "/proc/self/mem"}) {
    SCOPED_TRACE(path);
    const Outcome drawn = run({"-o", dir.file("out.pdf"), path});
    EXPECT_EQ(drawn.status, 1);
    EXPECT_EQ(drawn.err.rfind(std::string("tagwell-render: cannot read ") + path + ": ", 0), 0u) << drawn.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
}

// A named FIFO is read as the stream it is, the import waiting for its writer.
TEST_F(BulkCommandsTest, ImportReadsANamedPipe) {
  const std::string fifo = dir.file("list.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // Opened once the import has opened it for reading; a test that went wrong does not wait.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0);
    const std::string rows = "line1,phone\r\nAnn,555\r\n";
    EXPECT_EQ(::write(fd, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    ::close(fd);
  });
  const Outcome imported = run({"import", "list.csv"});
  writer.join();
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "1 label written, 0 rows refused\n");
  EXPECT_EQ(dir.read("ANN.TGW"), labelFileBytes({"Ann", "", "", "", "555"}));
}

}  // namespace
}  // namespace e2e
