#pragma once
// A long import or print run shows how far it is on one line of standard error, written over
// in place, when standard error is a terminal. What is written meanwhile to the same terminal
// (a refused row, a printer error, the summary) clears that line first, so that it stands on
// lines of its own and the progress comes back below it.

#include <chrono>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace bulk {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `err` is the terminal's stream. Shows nothing at all unless `shown`.
  ProgressLine(std::ostream& err, bool shown, Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows the text `text` gives: at once the first time, then at most every tenth of a
  // second (`text` is asked only then), so that a run of 100,000 rows costs the terminal
  // little.
  void update(const std::function<std::string()>& text);

  // Takes the line away; the next update shows it again.
  void clear();

  // A stream to `target` that clears the progress line before anything goes out.
  class Output final : private std::streambuf, public std::ostream {
   public:
    Output(ProgressLine& progress, std::ostream& target);

   private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

    ProgressLine& progress_;
    std::ostream& target_;
  };

  // The stream for messages on `err` meanwhile.
  std::ostream& messages() { return messages_; }

 private:
  std::ostream& err_;
  bool shown_;
  Clock clock_;
  std::chrono::steady_clock::time_point due_{};
  bool first_ = true;
  std::size_t width_ = 0;  // of the text on the line now; 0 when there is none
  Output messages_;
};

}  // namespace bulk
