/*
 * Reads the system clock: Today converts the current time to the local calendar, and NowInDays
 * divides whole seconds since the clock's epoch by 86400.
 */
#include "data/clock.h"

#include <chrono>
#include <ctime>

namespace chengheng {

CivilDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

double NowInDays() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return static_cast<double>(seconds) / 86400.0;
}

}  // namespace chengheng
