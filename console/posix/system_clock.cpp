/*
 * Answers the Clock interface from the host's steady clock and its local calendar.
 */
#include "console/posix/system_clock.h"

#include <ctime>
#include <thread>

namespace console {

Clock::TimePoint SystemClock::now() { return std::chrono::steady_clock::now(); }

void SystemClock::sleepUntil(TimePoint when) { std::this_thread::sleep_until(when); }

Date SystemClock::today() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace console
