#pragma once
// The loudspeaker as the screen sees it (or the terminal bell standing in for it).

#include <chrono>

namespace console {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Start a tone; it ends by itself after `length`. Returns at once.
  virtual void startTone(int hertz, std::chrono::milliseconds length) = 0;
  // Cut off a tone still sounding.
  virtual void silence() = 0;
};

}  // namespace console
