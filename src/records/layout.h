// Record layouts: fixed-column lines described by layout strings such as
// "(10I4,5E8.0)" or "(/,' ( Rueckkehrcode : ',I6,'  )')".
//
// A layout is parsed once into a flat list of items (repeat counts and groups
// expanded) and then used to write lines from values or to read values from a
// line. Every reader and writer of the program goes through this one
// implementation.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavir {

struct LayoutItem {
  enum class Kind { Int, Fixed, Exp, Text, Skip, Slash, Literal };
  Kind kind = Kind::Literal;
  int width = 0;     // Iw, Fw.d, Ew.d, Aw, nX; -1 for A without width
  int decimals = 0;  // d of Fw.d and Ew.d
  std::string literal;

  bool is_data() const {
    return kind == Kind::Int || kind == Kind::Fixed || kind == Kind::Exp || kind == Kind::Text;
  }
};

struct Layout {
  std::vector<LayoutItem> items;
  // Where writing goes on when values remain after the last item: the start of
  // the last top-level group (or of the whole list), as Fortran does.
  size_t reversion = 0;
  std::string source;
};

// Parses a layout string. Returns false (and a reason in *error) for anything
// that is not a well-formed layout; a layout whose expansion would exceed
// kMaxLayoutItems items, or whose items together span more than
// kMaxLayoutColumns columns, is refused as well (the program's own layouts
// span a few hundred columns; a wider one could only make lines of hundreds
// of megabytes).
constexpr size_t kMaxLayoutItems = 20000;
constexpr size_t kMaxLayoutColumns = 100000;
bool parse_layout(std::string_view text, Layout& out, std::string* error = nullptr);

// For the program's own layout constants: parses or aborts with a message
// (a malformed constant is a programming error, found by any test run).
Layout must_parse(std::string_view text);

// One value of a line, written or read.
struct Field {
  enum class Kind { Int, Real, Text };
  Kind kind = Kind::Int;
  long long i = 0;
  double r = 0.0;
  std::string s;

  Field() = default;
  Field(int v) : kind(Kind::Int), i(v) {}
  Field(long long v) : kind(Kind::Int), i(v) {}
  Field(double v) : kind(Kind::Real), r(v) {}
  Field(const char* v) : kind(Kind::Text), s(v) {}
  Field(std::string_view v) : kind(Kind::Text), s(v) {}
  Field(const std::string& v) : kind(Kind::Text), s(v) {}
};

// The numeric fields that one write_layout call wrote as asterisks: how
// many, and where the first of them is.
struct Asterisks {
  int fields = 0;
  size_t value = 0;  // index of its value among the values handed over
  size_t line = 0;   // index of its line among the lines written
};

// Writes the values with the layout. Returns the lines produced ("/" ends a
// line; values left over after the last item start a new line at the
// reversion point). Writing stops at the first data item without a value.
// A number too wide for its field, or not finite, is written as asterisks of
// the field's width; when asterisks is given, such fields are counted there
// (from zero).
std::vector<std::string> write_layout(const Layout& layout, const std::vector<Field>& values,
                                      Asterisks* asterisks = nullptr);

// Single-line convenience: the lines of write_layout joined by '\n'.
std::string format_line(const Layout& layout, const std::vector<Field>& values);

// Field formatting used by write_layout, exposed for tests and free-format.
std::string format_int(long long v, int width);
std::string format_fixed(double v, int width, int decimals);
std::string format_exp(double v, int width, int decimals);

enum class ReadResult { Ok, Unreadable, End };

// Source of lines for reading: returns false at the end of the file.
using LineSource = std::function<bool(std::string&)>;

// Reads one record: takes a line from the source and reads every data item of
// the layout from it (a "/" takes a further line). A short line reads as if
// padded with blanks, columns beyond the layout are ignored, a blank numeric
// field reads as 0. A field that does not hold a number of its kind makes the
// record Unreadable; the line is consumed all the same. End when the source
// has no line left.
ReadResult read_record(const Layout& layout, const LineSource& source, std::vector<Field>& out);

// Reads from one given line (a "/" in the layout reads the rest as blank).
ReadResult read_line(const Layout& layout, std::string_view line, std::vector<Field>& out);

// Field readers used by read_record. They return false when the field text
// does not hold a number of the kind (letters, a point in an integer field,
// an embedded blank, NaN, Inf, or a value out of the range of a double).
bool read_int_field(std::string_view field, long long& value);
bool read_real_field(std::string_view field, int decimals, double& value);

}  // namespace kavir
