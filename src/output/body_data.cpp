#include "output/body_data.h"

#include <cstdio>

namespace kavir {

std::string date_text(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
  return buf;
}

std::string time_text(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string stamp_text(const DateTime& t) {
  return date_text(t) + "  um " + time_text(t) + " Uhr";
}

}  // namespace kavir
