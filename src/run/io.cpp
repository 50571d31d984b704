#include "run/io.h"

namespace kavir {
namespace {

class ScreenWriter : public LineWriter {
 public:
  explicit ScreenWriter(Console& c) : c_(c) {}
  void write_line(std::string_view line) override { c_.write_line(line); }
  bool close(std::string*) override { return true; }

 private:
  Console& c_;
};

}  // namespace

Io::Io(Platform& p) : platform(p), screen_(std::make_unique<ScreenWriter>(p.console)) {}

Io::~Io() {
  for (int u = 0; u < 10; ++u)
    if (out[u]) close_out(u);
}

bool Io::open_existing(int unit, const Text120& name, std::string* error) {
  in[unit].reset();
  std::string why;
  in[unit] = platform.disk.open_existing(std::string(name.trimmed()), &why);
  if (!in[unit] && error) *error = why;
  return in[unit] != nullptr;
}

bool Io::create(int unit, const Text120& name, std::string* error) {
  if (out[unit]) close_out(unit);
  std::string why;
  out_name[unit] = std::string(name.trimmed());
  out[unit] = platform.disk.create(out_name[unit], &why);
  if (!out[unit] && error) *error = why;
  return out[unit] != nullptr;
}

void Io::close_in(int unit) {
  in[unit].reset();
}

bool Io::close_out(int unit) {
  if (!out[unit]) return true;
  std::string why;
  const bool ok = out[unit]->close(&why);
  if (!ok) platform.console.message("cannot write " + out_name[unit] + ": " + why);
  out[unit].reset();
  return ok;
}

LineWriter& Io::listing(const CommonArea& C) {
  if (C.LISTUNIT == kUnitListing && out[kUnitListing]) return *out[kUnitListing];
  return *screen_;
}

LineWriter& Io::screen() {
  return *screen_;
}

bool Io::next_line(int unit, std::string& line) {
  if (!in[unit]) return false;
  return in[unit]->read_line(line);
}

}  // namespace kavir
