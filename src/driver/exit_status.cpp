#include "driver/exit_status.h"

#include <string_view>

namespace kavir {

int exit_status(int return_code) {
  if (return_code == 0) return 0;
  if (return_code == 100 || return_code == -100) return 3;
  return return_code < 0 ? 2 : 1;
}

bool exit_status_wanted(const char* value) {
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace kavir
