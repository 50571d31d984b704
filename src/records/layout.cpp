// Lines written from values and values read from lines by a parsed layout.
#include "layout.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "records/number_text.h"

namespace kavir {
namespace {

std::string stars(int width) {
  return std::string(static_cast<size_t>(width), '*');
}

// Removes the leading zero of "0.xxx" or "-0.xxx" (Fortran drops it when the
// field has no room for it).
void drop_leading_zero(std::string& s) {
  if (s.rfind("0.", 0) == 0)
    s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0)
    s.erase(1, 1);
}

std::string right_align(std::string s, int width) {
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

std::string_view trim(std::string_view f) {
  size_t a = 0, b = f.size();
  while (a < b && f[a] == ' ') ++a;
  while (b > a && f[b - 1] == ' ') --b;
  return f.substr(a, b - a);
}

// The columns pos .. pos + width - 1 of the line as far as the line has
// them: a numeric field reads the same with or without the blanks a short
// line lacks, so it needs no padded copy.
std::string_view numeric_field(std::string_view line, size_t pos, int width) {
  if (pos >= line.size()) return {};
  return line.substr(pos, std::min(line.size() - pos, static_cast<size_t>(width)));
}

std::string field_of(std::string_view line, size_t pos, int width) {
  std::string f(static_cast<size_t>(width), ' ');
  if (pos < line.size()) {
    size_t n = std::min(line.size() - pos, static_cast<size_t>(width));
    f.replace(0, n, line.substr(pos, n));
  }
  return f;
}

}  // namespace

std::string format_int(long long v, int width) {
  return right_align(std::to_string(v), width);
}

std::string format_fixed(double v, int width, int decimals) {
  if (!std::isfinite(v)) return stars(width);
  if (std::fabs(v) >= 1e300) return stars(width);
  // to_chars with a precision writes what printf's %.*f writes (exactly
  // rounded), without its locale and stream overhead: the MBS files hold
  // tens of thousands of numbers.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return stars(width);
  std::string s(buf, r.ptr);
  // A value that rounds to zero is written without a minus sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  if (static_cast<int>(s.size()) > width) drop_leading_zero(s);
  return right_align(s, width);
}

std::string format_exp(double v, int width, int decimals) {
  if (!std::isfinite(v)) return stars(width);
  int exp10 = 0;
  std::string digits;
  if (v == 0.0 || decimals == 0) {
    digits.assign(static_cast<size_t>(decimals), '0');
    if (v != 0.0) {  // Ew.0: only the exponent carries information
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.0E", v);
      exp10 = std::atoi(std::strchr(buf, 'E') + 1) + 1;
    }
  } else {
    char buf[128];
    // d significant digits: d.ddd...e+xx, then shifted to 0.ddd...E+(xx+1)
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v),
                                 std::chars_format::scientific, decimals - 1);
    if (r.ec != std::errc()) return stars(width);
    *r.ptr = '\0';
    const char* e = std::strchr(buf, 'e');
    for (const char* q = buf; q < e; ++q)
      if (*q != '.') digits.push_back(*q);
    exp10 = std::atoi(e + 1) + 1;
  }
  std::string s = (v < 0 ? "-0." : "0.") + digits;
  int ae = exp10 < 0 ? -exp10 : exp10;
  char eb[16];
  if (ae <= 99)
    std::snprintf(eb, sizeof eb, "E%c%02d", exp10 < 0 ? '-' : '+', ae);
  else if (ae <= 999)
    std::snprintf(eb, sizeof eb, "%c%03d", exp10 < 0 ? '-' : '+', ae);  // Fortran drops the E
  else
    return stars(width);
  s += eb;
  if (static_cast<int>(s.size()) > width) drop_leading_zero(s);
  return right_align(s, width);
}

std::vector<std::string> write_layout(const Layout& layout, const std::vector<Field>& values,
                                      Asterisks* asterisks) {
  if (asterisks) *asterisks = Asterisks{};
  std::vector<std::string> lines;
  std::string line;
  size_t pending_blanks = 0;  // nX only positions: blanks appear when something follows
  size_t vi = 0;
  auto put = [&](const std::string& s) {
    line.append(pending_blanks, ' ');
    pending_blanks = 0;
    line += s;
  };
  // A numeric field: no number is written with a leading asterisk, so a
  // field that begins with one is a field of asterisks. The value of the
  // field is the one before vi.
  auto put_number = [&](const std::string& s) {
    if (asterisks && !s.empty() && s[0] == '*' && asterisks->fields++ == 0) {
      asterisks->value = vi - 1;
      asterisks->line = lines.size();
    }
    put(s);
  };
  const auto& items = layout.items;
  if (items.empty()) return {std::string()};
  size_t k = 0;
  // Values left over are written from the reversion point on; a reversion
  // segment without data items could never take them, so writing ends there.
  bool any_data = false;
  for (size_t j = layout.reversion; j < items.size(); ++j)
    any_data = any_data || items[j].is_data();
  while (true) {
    if (k >= items.size()) {
      // End of the list: the line is complete. Go on at the reversion point
      // only when values remain (and the layout has data items to take them).
      lines.push_back(line);
      line.clear();
      pending_blanks = 0;
      if (vi >= values.size() || !any_data) return lines;
      k = layout.reversion;
      continue;
    }
    const LayoutItem& it = items[k];
    if (it.is_data() && vi >= values.size()) {
      lines.push_back(line);
      return lines;
    }
    switch (it.kind) {
      case LayoutItem::Kind::Slash:
        lines.push_back(line);
        line.clear();
        pending_blanks = 0;
        break;
      case LayoutItem::Kind::Literal:
        put(it.literal);
        break;
      case LayoutItem::Kind::Skip:
        pending_blanks += static_cast<size_t>(it.width);
        break;
      case LayoutItem::Kind::Int: {
        const Field& f = values[vi++];
        if (f.kind == Field::Kind::Int)
          put_number(format_int(f.i, it.width));
        else if (f.kind == Field::Kind::Real && std::isfinite(f.r) && std::fabs(f.r) < 9e18)
          put_number(format_int(std::llround(f.r), it.width));
        else
          put_number(stars(it.width));
        break;
      }
      case LayoutItem::Kind::Fixed:
      case LayoutItem::Kind::Exp: {
        const Field& f = values[vi++];
        double v = f.kind == Field::Kind::Real  ? f.r
                   : f.kind == Field::Kind::Int ? static_cast<double>(f.i)
                                                : std::numeric_limits<double>::quiet_NaN();
        put_number(it.kind == LayoutItem::Kind::Fixed ? format_fixed(v, it.width, it.decimals)
                                                      : format_exp(v, it.width, it.decimals));
        break;
      }
      case LayoutItem::Kind::Text: {
        const Field& f = values[vi++];
        std::string s = f.kind == Field::Kind::Text ? f.s : std::string();
        if (it.width >= 0) {
          if (static_cast<int>(s.size()) > it.width)
            s.resize(static_cast<size_t>(it.width));
          else
            s.insert(0, static_cast<size_t>(it.width) - s.size(), ' ');
        }
        put(s);
        break;
      }
    }
    ++k;
  }
}

std::string format_line(const Layout& layout, const std::vector<Field>& values) {
  std::string s;
  auto lines = write_layout(layout, values);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += '\n';
    s += lines[i];
  }
  return s;
}

bool read_int_field(std::string_view field, long long& value) {
  const std::string_view f = trim(field);
  value = 0;
  if (f.empty()) return true;  // a blank field reads as 0
  return scan_int(f, value) == NumberScan::kOk;
}

bool read_real_field(std::string_view field, int decimals, double& value) {
  const std::string_view f = trim(field);
  value = 0.0;
  if (f.empty()) return true;  // a blank field reads as 0
  // The common case first: a field that from_chars reads as it stands (an
  // optional minus, a digit or point first, so no NaN or Inf; a point or no
  // implied decimals; an exponent, if any, with E or e) and reads to its
  // end. Anything else, an error included, goes the full way below.
  {
    const size_t lead = f[0] == '-' ? 1 : 0;
    const char c0 = lead < f.size() ? f[lead] : ' ';
    if ((c0 == '.' || (c0 >= '0' && c0 <= '9')) &&
        (decimals == 0 || f.find('.') != std::string_view::npos)) {
      double v = 0.0;
      const char* end = f.data() + f.size();
      const std::from_chars_result r =
          std::from_chars(f.data(), end, v, std::chars_format::general);
      if (r.ec == std::errc() && r.ptr == end && std::isfinite(v)) {
        value = v;
        return true;
      }
    }
  }
  NumberSyntax syntax;
  syntax.implied_decimals = decimals;
  // Below the range of a double the field reads as 0; above it, or as
  // anything but a number, the record is unreadable.
  const NumberScan r = scan_real(f, value, syntax);
  return r == NumberScan::kOk || r == NumberScan::kUnderflow;
}

ReadResult read_record(const Layout& layout, const LineSource& source, std::vector<Field>& out) {
  out.clear();
  // One line buffer for every record read: its capacity stays, so a line
  // costs no allocation. (A source that reads records itself gets a buffer
  // of its own.)
  static thread_local int depth = 0;
  static thread_local std::string shared;
  std::string own;
  std::string& line = depth == 0 ? shared : own;
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  } guard(depth);
  if (!source(line)) return ReadResult::End;
  size_t pos = 0;
  bool ok = true;
  for (const auto& it : layout.items) {
    switch (it.kind) {
      case LayoutItem::Kind::Slash:
        if (!source(line)) return ReadResult::End;
        pos = 0;
        break;
      case LayoutItem::Kind::Skip:
        pos += static_cast<size_t>(it.width);
        break;
      case LayoutItem::Kind::Literal:
        pos += it.literal.size();
        break;
      case LayoutItem::Kind::Int: {
        long long v = 0;
        if (!read_int_field(numeric_field(line, pos, it.width), v)) ok = false;
        out.emplace_back(v);
        pos += static_cast<size_t>(it.width);
        break;
      }
      case LayoutItem::Kind::Fixed:
      case LayoutItem::Kind::Exp: {
        double v = 0.0;
        if (!read_real_field(numeric_field(line, pos, it.width), it.decimals, v)) ok = false;
        out.emplace_back(v);
        pos += static_cast<size_t>(it.width);
        break;
      }
      case LayoutItem::Kind::Text: {
        if (it.width < 0) {  // A without width: the rest of the line
          out.emplace_back(std::string_view(pos < line.size() ? line.substr(pos) : std::string()));
          pos = std::max(pos, line.size());
        } else {
          out.emplace_back(field_of(line, pos, it.width));
          pos += static_cast<size_t>(it.width);
        }
        break;
      }
    }
  }
  if (!ok) {
    out.clear();
    return ReadResult::Unreadable;
  }
  return ReadResult::Ok;
}

ReadResult read_line(const Layout& layout, std::string_view line, std::vector<Field>& out) {
  bool given = false;
  LineSource src = [&](std::string& l) {
    if (given) {
      l.clear();
      return true;
    }
    given = true;
    l.assign(line);
    return true;
  };
  return read_record(layout, src, out);
}

}  // namespace kavir
