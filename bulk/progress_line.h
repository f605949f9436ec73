#pragma once
// A long import or print run shows how far it is on one line of standard error, written over
// in place, when standard error is a terminal. Messages that go to the same stream meanwhile
// (a refused row, a printer error) clear that line first, so that they stand on lines of
// their own and the progress comes back below them.

#include <chrono>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace bulk {

class ProgressLine final : private std::streambuf {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `err` is the terminal's stream. Shows nothing at all unless `shown`.
  ProgressLine(std::ostream& err, bool shown, Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows the text `text` gives: at once the first time, then at most every tenth of a
  // second (`text` is asked only then), so that a run of 100,000 rows costs the terminal
  // little.
  void update(const std::function<std::string()>& text);

  // Takes the line away; the next update shows it again.
  void clear();

  // The stream for messages meanwhile: what is written there goes to `err` after the
  // progress line is cleared.
  std::ostream& messages() { return messages_; }

 private:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

  std::ostream& err_;
  bool shown_;
  Clock clock_;
  std::chrono::steady_clock::time_point due_{};
  bool first_ = true;
  std::size_t width_ = 0;  // of the text on the line now; 0 when there is none
  std::ostream messages_;
};

}  // namespace bulk
