#include "tests/e2e/pty_session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

Launch recording(Launch launch) {
  launch.recordRows = true;
  return launch;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(row " << p.row << ", column " << p.column << ")";
}

PtySession::PtySession(Launch launch) : program_(recording(std::move(launch))) {}

testing::AssertionResult PtySession::failure(std::string_view what) const {
  return testing::AssertionFailure() << "[step: " << step_ << "] gave up waiting for " << what
                                     << "\n" << picture();
}

testing::AssertionResult PtySession::waitFor(const std::function<bool()>& done,
                                             std::string_view what,
                                             std::chrono::milliseconds timeout) {
  if (program_.waitFor(done, timeout)) return testing::AssertionSuccess();
  if (program_.running()) return failure(what);
  return failure(std::string(what) + " (the program ended: " + program_.endText() + ")");
}

testing::AssertionResult PtySession::waitForRow(int n, std::string_view text,
                                                std::chrono::milliseconds timeout) {
  const std::string want = padded(text, columns());
  return waitFor([&] { return row(n) == want; },
                 "row " + std::to_string(n) + " to read \"" + std::string(text) + "\"", timeout);
}

testing::AssertionResult PtySession::waitForCursor(Position p, std::chrono::milliseconds timeout) {
  std::ostringstream what;
  what << "the cursor at " << p;
  return waitFor([&] { return cursor() == p; }, what.str(), timeout);
}

ProcessEnd PtySession::waitExit(std::chrono::milliseconds timeout) {
  // Still running (or output still coming after the deadline): report what was seen.
  ProcessEnd seen{program_.waitExit(timeout)};
  program_.kill();
  return seen;
}

// Longer text is returned whole, not cut, so waitForRow cannot match a text wider than the screen.
std::string padded(std::string_view text, int columns) {
  std::u32string chars = fromUtf8(text);
  if (static_cast<int>(chars.size()) < columns) chars.append(columns - chars.size(), U' ');
  return toUtf8(chars);
}

// --- Expected screens ---

ExpectedScreen::ExpectedScreen(int rows, int columns)
    : rows_(rows, std::u32string(columns, U' ')) {}

ExpectedScreen& ExpectedScreen::put(int row, int column, std::string_view utf8) {
  std::u32string& line = rows_.at(row - 1);
  std::u32string chars = fromUtf8(utf8);
  // The checked at() throws std::out_of_range when a text runs past the right edge, so a misplaced
  // expectation fails instead of wrapping.
  for (std::size_t i = 0; i < chars.size(); ++i) line.at(column - 1 + i) = chars[i];
  return *this;
}

std::string ExpectedScreen::row(int n) const { return toUtf8(rows_.at(n - 1)); }

namespace {

std::string differences(const PtySession& session, const ExpectedScreen& expected) {
  std::ostringstream out;
  for (int n = 1; n <= expected.rows(); ++n) {
    if (session.row(n) != expected.row(n)) {
      out << "row " << n << "\n  expected |" << expected.row(n) << "|\n  actual   |"
          << session.row(n) << "|\n";
    }
  }
  return out.str();
}

}  // namespace

// Looks once at what has been rendered and reads no new output, so the test has to wait for the
// program first.
testing::AssertionResult screenMatches(const PtySession& session, const ExpectedScreen& expected) {
  std::string diff = differences(session, expected);
  if (diff.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "[step: " << session.currentStep()
                                     << "] the screen differs:\n" << diff << session.picture();
}

testing::AssertionResult waitForScreen(PtySession& session, const ExpectedScreen& expected,
                                       std::optional<Position> cursor,
                                       std::chrono::milliseconds timeout) {
  auto done = [&] {
    return (!cursor || session.cursor() == *cursor) && differences(session, expected).empty();
  };
  // The report from waitFor is dropped in favour of one that also lists the differing rows.
  if (session.waitFor(done, "the expected screen", timeout)) return testing::AssertionSuccess();
  std::ostringstream want;
  if (cursor) want << " with the cursor at " << *cursor;
  return testing::AssertionFailure()
         << "[step: " << session.currentStep() << "] gave up waiting for the expected screen"
         << want.str() << ":\n"
         << differences(session, expected) << session.picture();
}

// --- Temporary directories ---

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tagwell-e2e-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) fail("mkdtemp");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // A destructor must not throw, so errors in removing the tree are ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::optional<std::string> TempDirectory::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // An empty file sets the fail bit on `content`, but str() still gives an empty string, so it
  // stays distinct from the nullopt of a file that cannot be opened.
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> TempDirectory::names() const {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    result.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no fixed order; sorting lets a test compare the whole
  // list.
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace e2e
