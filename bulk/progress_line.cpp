#include "bulk/progress_line.h"

namespace bulk {

namespace {
constexpr std::chrono::milliseconds kEvery{100};
}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool shown, Clock clock)
    : err_(err), shown_(shown), clock_(std::move(clock)), messages_(*this, err) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::update(const std::function<std::string()>& text) {
  if (!shown_) return;
  const auto now = clock_();
  if (!first_ && now < due_) return;
  first_ = false;
  due_ = now + kEvery;
  const std::string line = text();
  // Blanks over what the last text had past this one's end, and the cursor back after it.
  const std::size_t blanks = width_ > line.size() ? width_ - line.size() : 0;
  err_ << '\r' << line << std::string(blanks, ' ') << std::string(blanks, '\b');
  err_.flush();
  width_ = line.size();
}

void ProgressLine::clear() {
  if (width_ == 0) return;
  err_ << '\r' << std::string(width_, ' ') << '\r';
  err_.flush();
  width_ = 0;
  first_ = true;
}

ProgressLine::Output::Output(ProgressLine& progress, std::ostream& target)
    : std::ostream(static_cast<std::streambuf*>(this)), progress_(progress), target_(target) {}

int ProgressLine::Output::overflow(int c) {
  progress_.clear();
  if (c != std::char_traits<char>::eof()) target_.put(static_cast<char>(c));
  return target_ ? std::char_traits<char>::not_eof(c) : std::char_traits<char>::eof();
}

std::streamsize ProgressLine::Output::xsputn(const char* s, std::streamsize n) {
  progress_.clear();
  target_.write(s, n);
  return target_ ? n : 0;
}

int ProgressLine::Output::sync() {
  target_.flush();
  return target_ ? 0 : -1;
}

}  // namespace bulk
