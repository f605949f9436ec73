#include "console/terminal/console_tone.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <tuple>

namespace console {

namespace {
// The PC timer's input clock; the tone's period is counted in its ticks.
constexpr long kTimerHertz = 1193182;
}  // namespace

std::optional<ConsoleTone> ConsoleTone::detect(int fd) {
  char type = 0;
  if (::ioctl(fd, KDGKBTYPE, &type) != 0) return std::nullopt;
  return ConsoleTone(fd);
}

bool ConsoleTone::start(int hertz, std::chrono::milliseconds length) const {
  if (hertz <= 0) return false;
  const long period = std::clamp(kTimerHertz / hertz, 1L, 0xFFFFL);
  const long ms = std::clamp(static_cast<long>(length.count()), 0L, 0xFFFFL);
  return ::ioctl(fd_, KDMKTONE, (ms << 16) | period) == 0;
}

void ConsoleTone::stop() const { std::ignore = ::ioctl(fd_, KDMKTONE, 0); }

}  // namespace console
