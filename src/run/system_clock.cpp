// The machine's clock (SystemClock), or SOURCE_DATE_EPOCH for runs that are
// reproduced byte for byte.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "run/platform.h"

namespace kavir {

DateTime SystemClock::now() {
  std::time_t t = std::time(nullptr);
  struct tm tmv;
  bool utc = false;
  if (const char* sde = std::getenv("SOURCE_DATE_EPOCH"); sde && *sde) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(sde, &end, 10);
    if (errno == 0 && end && *end == '\0' && v >= 0) {
      t = static_cast<std::time_t>(v);
      utc = true;
    }
  }
#ifdef _WIN32
  if (utc)
    ::gmtime_s(&tmv, &t);
  else
    ::localtime_s(&tmv, &t);
#else
  if (utc)
    ::gmtime_r(&t, &tmv);
  else
    ::localtime_r(&t, &tmv);
#endif
  DateTime d;
  d.year = tmv.tm_year + 1900;
  d.month = tmv.tm_mon + 1;
  d.day = tmv.tm_mday;
  d.hour = tmv.tm_hour;
  d.minute = tmv.tm_min;
  d.second = tmv.tm_sec;
  return d;
}

}  // namespace kavir
