#include "bulk/progress_line.h"

namespace bulk {

namespace {
constexpr std::chrono::milliseconds kEvery{100};
}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool shown, Clock clock)
    : err_(err), shown_(shown), clock_(std::move(clock)), messages_(this) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::update(const std::function<std::string()>& text) {
  if (!shown_) return;
  const auto now = clock_();
  if (!first_ && now < due_) return;
  first_ = false;
  due_ = now + kEvery;
  const std::string line = text();
  // Blanks over what the last text had past this one's end.
  const std::size_t blanks = width_ > line.size() ? width_ - line.size() : 0;
  err_ << '\r' << line << std::string(blanks, ' ');
  if (blanks > 0) err_ << std::string(blanks, '\b');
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

int ProgressLine::overflow(int c) {
  clear();
  if (c != traits_type::eof()) err_.put(static_cast<char>(c));
  return err_ ? traits_type::not_eof(c) : traits_type::eof();
}

std::streamsize ProgressLine::xsputn(const char* s, std::streamsize n) {
  clear();
  err_.write(s, n);
  return err_ ? n : 0;
}

int ProgressLine::sync() {
  err_.flush();
  return err_ ? 0 : -1;
}

}  // namespace bulk
