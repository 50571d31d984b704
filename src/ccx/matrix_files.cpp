#include "ccx/matrix_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>

#include "ccx/import_error.h"

namespace kavir::ccx {
namespace {

// A line longer than this is no line of ccx's (a binary file given by
// mistake): the reading stops there instead of holding the file as one line.
constexpr size_t kMaxLine = size_t{16} << 20;

// Room for the entries is made once this many lines are read, from their
// bytes per entry and the size of the file.
constexpr long kReserveAfter = 1 << 16;

const char* const kExpectedEntry = "expected \"row column value\"";
const char* const kExpectedDof = "expected \"node.direction\" (direction 1, 2 or 3)";

std::string at_line(const std::string& file, long line) {
  return file + " line " + std::to_string(line) + ": ";
}

[[noreturn]] void fail(const std::string& file, long line, const std::string& what) {
  throw ImportError(at_line(file, line) + what);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Past blanks and tabs.
const char* skip_blanks(const char* p, const char* end) {
  while (p < end && is_blank(*p)) ++p;
  return p;
}

// True when only blanks and tabs follow (the reader has taken off the line
// end and the "\r" of a CR LF).
bool at_end(const char* p, const char* end) {
  return skip_blanks(p, end) == end;
}

std::unique_ptr<LineReader> open_or_throw(Disk& disk, const std::string& file) {
  std::string error;
  std::unique_ptr<LineReader> in = disk.open_existing(file, &error, kMaxLine);
  if (!in) throw ImportError("cannot open " + file + ": " + error);
  return in;
}

// What the reading of a file's lines learned: how many there were, their
// bytes with one "\n" each, and whether the last one had its line end.
struct LinesRead {
  long lines = 0;
  unsigned long long bytes = 0;
  bool last_ended = true;

  void add(const std::string& text, const LineReader& in) {
    ++lines;
    bytes += text.size() + 1;
    last_ended = in.line_ended();
  }
};

// After the last line: throws when the reader stopped before the end (a
// line over the bound reads as a malformed line, as it is one) or when the
// last line has no line end. ccx ends every line: a last line without its
// end is a file cut off, whose last value may have lost digits ("3.48e-06"
// read as "3.48").
void after_last_line(const LineReader& in, const std::string& file, const LinesRead& read,
                     const char* expected) {
  const std::string error = in.error();
  if (error.rfind("a line longer than", 0) == 0) fail(file, read.lines + 1, expected);
  if (!error.empty()) throw ImportError("cannot read " + file + ": " + error);
  if (!read.last_ended) fail(file, read.lines, "the line has no line end: the file is cut off");
}

// The significant digits of a number's text: those of its mantissa from the
// first that is not zero ("1.0823639601140e+07": 14).
int mantissa_digits(const char* p, const char* end) {
  int digits = 0;
  bool leading = true;
  for (; p < end && *p != 'e' && *p != 'E' && *p != 'd' && *p != 'D'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (leading && *p == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

// One line "row col value" (or a blank line) into out.
void parse_entry(const std::string& text, const std::string& file, long line, MatrixFile& out) {
  const char* const end = text.data() + text.size();
  const char* q = skip_blanks(text.data(), end);
  if (q == end) return;  // a blank line
  MatrixEntry m;
  auto r = std::from_chars(q, end, m.row);
  if (r.ec != std::errc() || r.ptr == end || !is_blank(*r.ptr)) fail(file, line, kExpectedEntry);
  q = skip_blanks(r.ptr, end);
  r = std::from_chars(q, end, m.col);
  if (r.ec != std::errc() || r.ptr == end || !is_blank(*r.ptr)) fail(file, line, kExpectedEntry);
  q = skip_blanks(r.ptr, end);
  if (q < end && *q == '+' && q + 1 < end && *(q + 1) != '-') ++q;
  const char* const value_start = q;
  r = std::from_chars(q, end, m.value);
  if (r.ec == std::errc::result_out_of_range) {
    const char* e = value_start;
    while (e < end && !is_blank(*e) && *e != '\r') ++e;
    fail(file, line, "value \"" + std::string(value_start, e) + "\" is out of range");
  }
  if (r.ec != std::errc() || !at_end(r.ptr, end)) fail(file, line, kExpectedEntry);
  if (!std::isfinite(m.value))
    fail(file, line, "value \"" + std::string(value_start, r.ptr) + "\" is not finite");
  if (m.row < 1 || m.col < 1)
    fail(file, line, "index " + std::to_string(m.row < 1 ? m.row : m.col) + " is below 1");
  if (m.row > m.col)
    fail(file, line,
         "entry (" + std::to_string(m.row) + ", " + std::to_string(m.col) +
             ") lies below the diagonal: the file is not an upper triangle");
  if (m.col > out.order) out.order = m.col;
  if (m.value != 0.0) out.digits = std::min(out.digits, mantissa_digits(value_start, r.ptr));
  out.entries.push_back(m);
}

// One line "node.direction" (or a blank line) into out; what is wrong with
// it ("" when nothing).
std::string parse_dof(const std::string& text, std::vector<DofId>& out) {
  const char* const end = text.data() + text.size();
  const char* q = skip_blanks(text.data(), end);
  if (q == end) return "";  // a blank line
  DofId d;
  auto r = std::from_chars(q, end, d.node);
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != '.') return kExpectedDof;
  r = std::from_chars(r.ptr + 1, end, d.dir);
  if (r.ec != std::errc() || !at_end(r.ptr, end) || d.dir < 1 || d.dir > 3) return kExpectedDof;
  if (d.node < 1) return "node " + std::to_string(d.node) + " is below 1";
  out.push_back(d);
  return "";
}

}  // namespace

MatrixFile read_matrix_file(Disk& disk, const std::string& file) {
  const std::unique_ptr<LineReader> in = open_or_throw(disk, file);
  FileFacts facts;
  const bool sized = disk.facts(file, facts);

  MatrixFile out;
  LinesRead read;
  std::string text;
  while (in->read_line(text)) {
    read.add(text, *in);
    parse_entry(text, file, read.lines, out);
    if (read.lines == kReserveAfter && sized && read.bytes < facts.size) {
      // Room for all entries, estimated from the bytes per entry so far
      // (read.bytes > 0: every line counts its "\n").
      const double per_byte =
          static_cast<double>(out.entries.size()) / static_cast<double>(read.bytes);
      out.entries.reserve(static_cast<size_t>(per_byte * static_cast<double>(facts.size) * 1.02) +
                          16);
    }
  }
  after_last_line(*in, file, read, kExpectedEntry);
  if (out.entries.empty()) throw ImportError(file + " holds no matrix entries");
  return out;
}

std::vector<DofId> read_dof_file(Disk& disk, const std::string& file) {
  const std::unique_ptr<LineReader> in = open_or_throw(disk, file);

  // A node.direction may repeat: for a shell model CalculiX labels the rows
  // of the expanded nodes with the shell node they belong to. The importer
  // refuses a repeat only where it matters, on a master's rows.
  std::vector<DofId> out;
  // The first malformed line, told once the file is known not to be cut off
  // (a cut-off file explains a malformed line).
  std::string fault;
  LinesRead read;
  std::string text;
  while (in->read_line(text)) {
    read.add(text, *in);
    if (!fault.empty()) continue;
    const std::string what = parse_dof(text, out);
    if (!what.empty()) fault = at_line(file, read.lines) + what;
  }
  after_last_line(*in, file, read, kExpectedDof);
  if (!fault.empty()) throw ImportError(fault);
  if (out.empty()) throw ImportError(file + " lists no degrees of freedom");
  return out;
}

}  // namespace kavir::ccx
