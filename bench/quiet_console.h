// A console that shows nothing, for measuring the optimization without the
// cost of a display.
#pragma once

#include <string>
#include <string_view>

#include "run/platform.h"

namespace kavir {

class QuietConsole : public Console {
 public:
  void write_line(std::string_view) override {}
  bool read_line(std::string&) override { return false; }
  void message(std::string_view) override {}
  void progress(double) override {}
  void progress_end() override {}
  void beep() override {}
};

}  // namespace kavir
