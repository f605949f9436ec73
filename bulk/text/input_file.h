#pragma once
// An input read straight from its descriptor: a named file, or standard input. A read that
// fails is raised as a ReadError that names the input and gives the system's reason, never
// taken for the input's end; the streams the readers use let it through (their badbit raises
// it again), so that a folder, a device that fails or a file gone while read ends the command
// with a message instead of an abort or a shortened input.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace bulk {

// The input cannot be read: "NAME cannot be read: REASON", the reason the system gave.
struct ReadError : std::runtime_error {
  ReadError(const std::string& shown, int err);
  int err;
};

class InputFile final : public std::streambuf {
 public:
  // `shown` names the input in messages, as it is to be shown.
  explicit InputFile(std::string shown) : shown_(std::move(shown)) {}
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading; 0, or the errno of the failure.
  int open(const std::string& path);
  // Reads standard input, which stays open.
  void useStandardInput();
  // A read that a signal cut short ends the input where `stopped` says so (a request to end
  // the command came); otherwise it is made again.
  void stopWhen(std::function<bool()> stopped) { stopped_ = std::move(stopped); }
  // Reads nothing: every read fails with `err` (a standard input that was closed).
  void failWith(int err) { failure_ = err; }

  // A regular file, whose reading never waits; its size then.
  bool regular() const { return regular_; }
  double size() const { return size_; }
  // How far into the input the reading is.
  std::size_t position() const { return position_ - static_cast<std::size_t>(egptr() - gptr()); }
  const std::string& shown() const { return shown_; }

 private:
  int underflow() override;
  void inspect();

  std::string shown_;
  int fd_ = -1;
  bool owned_ = false;
  bool regular_ = false;
  double size_ = 0;
  int failure_ = 0;
  std::size_t position_ = 0;  // bytes given out, up to the end of the buffer
  std::string buffer_;
  std::function<bool()> stopped_;
};

}  // namespace bulk
