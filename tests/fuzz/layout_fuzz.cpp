// Fuzz target: the layout parser, writer and reader on arbitrary layouts and
// lines. The input is split at the first newline: layout text, then the line
// to read (and the values to write are taken from what was read).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/free_format.h"
#include "records/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string_view layout_text = in.substr(0, nl);
  std::string_view line = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);

  kavir::Layout layout;
  if (!kavir::parse_layout(layout_text, layout)) {
    if (!layout.items.empty()) std::abort();  // a refused layout holds nothing
    return 0;
  }
  std::vector<kavir::Field> values;
  if (kavir::read_line(layout, line, values) == kavir::ReadResult::Ok) {
    for (const auto& v : values)
      if (v.kind == kavir::Field::Kind::Real && !std::isfinite(v.r)) std::abort();
    // Write what was read, once with the values and once with a value too many.
    auto lines = kavir::write_layout(layout, values);
    values.emplace_back(1.0);
    lines = kavir::write_layout(layout, values);
    for (const auto& v : values) {
      if (v.kind != kavir::Field::Kind::Real) continue;
      for (const std::string& t :
           {kavir::format_fixed(v.r, 12, 4), kavir::format_exp(v.r, 12, 4), kavir::free_real(v.r)})
        if (t.find_first_of("naifNAIF") != std::string::npos) std::abort();
    }
    kavir::FreeLine f;
    for (const auto& v : values) {
      if (v.kind == kavir::Field::Kind::Real) f.num(v.r);
      if (v.kind == kavir::Field::Kind::Int) f.num(v.i);
      if (v.kind == kavir::Field::Kind::Text) f.text(v.s);
    }
    (void)f.str();
  }
  return 0;
}
