#pragma once
// Real tones on a Linux virtual console (KDMKTONE). Elsewhere (a pty, an emulator) the
// terminal back end rings the terminal's bell instead.

#include <chrono>
#include <optional>

namespace console {

class ConsoleTone {
 public:
  // A tone maker for `fd` when it is a Linux virtual console, else nothing. Being one does not
  // prove that a speaker is present.
  static std::optional<ConsoleTone> detect(int fd);

  int fd() const { return fd_; }
  // Whether the console took the tone (it refuses one to a user who does not own it).
  bool start(int hertz, std::chrono::milliseconds length) const;
  void stop() const;

 private:
  explicit ConsoleTone(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace console
