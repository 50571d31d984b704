#include "ccx/matrix_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "ccx/import_error.h"

namespace kavir::ccx {
namespace {

namespace fs = std::filesystem;

// The matrix file is read in blocks of this size; a line never spans more.
constexpr size_t kBlock = size_t{16} << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_or_throw(const fs::path& path) {
  File f(std::fopen(path.string().c_str(), "rb"));
  if (!f) throw ImportError("cannot open " + path.string() + ": " + std::strerror(errno));
  return f;
}

[[noreturn]] void fail(const fs::path& path, long line, const std::string& what) {
  throw ImportError(path.string() + " line " + std::to_string(line) + ": " + what);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Past blanks and tabs.
const char* skip_blanks(const char* p, const char* end) {
  while (p < end && is_blank(*p)) ++p;
  return p;
}

// At the end of a line: past an optional '\r' onto the '\n' (or the end of
// the text). Null when something else follows.
const char* line_end(const char* p, const char* end) {
  p = skip_blanks(p, end);
  if (p < end && *p == '\r') ++p;
  if (p == end || *p == '\n') return p;
  return nullptr;
}

// The parser of "row col value" lines: each call takes text that ends with
// a whole line, adds its entries to out and counts the lines.
struct MatrixParser {
  const fs::path& path;
  MatrixFile& out;
  long line = 1;

  void parse(const char* p, const char* end) {
    const char* const expected = "expected \"row column value\"";
    while (p < end) {
      const char* q = skip_blanks(p, end);
      if (const char* e = line_end(q, end)) {  // a blank line
        p = e + 1;
        ++line;
        continue;
      }
      MatrixEntry m;
      auto r = std::from_chars(q, end, m.row);
      if (r.ec != std::errc() || r.ptr == end || !is_blank(*r.ptr)) fail(path, line, expected);
      q = skip_blanks(r.ptr, end);
      r = std::from_chars(q, end, m.col);
      if (r.ec != std::errc() || r.ptr == end || !is_blank(*r.ptr)) fail(path, line, expected);
      q = skip_blanks(r.ptr, end);
      if (q < end && *q == '+' && q + 1 < end && *(q + 1) != '-') ++q;
      const char* const value_start = q;
      r = std::from_chars(q, end, m.value);
      if (r.ec == std::errc::result_out_of_range) {
        const char* e = value_start;
        while (e < end && !is_blank(*e) && *e != '\r' && *e != '\n') ++e;
        fail(path, line, "value \"" + std::string(value_start, e) + "\" is out of range");
      }
      if (r.ec != std::errc()) fail(path, line, expected);
      const char* e = line_end(r.ptr, end);
      if (e == nullptr) fail(path, line, expected);
      if (!std::isfinite(m.value))
        fail(path, line, "value \"" + std::string(value_start, r.ptr) + "\" is not finite");
      if (m.row < 1 || m.col < 1)
        fail(path, line, "index " + std::to_string(m.row < 1 ? m.row : m.col) + " is below 1");
      if (m.row > m.col)
        fail(path, line,
             "entry (" + std::to_string(m.row) + ", " + std::to_string(m.col) +
                 ") lies below the diagonal: the file is not an upper triangle");
      if (m.col > out.order) out.order = m.col;
      out.entries.push_back(m);
      p = e + 1;
      ++line;
    }
  }
};

}  // namespace

MatrixFile read_matrix_file(const fs::path& path) {
  const File f = open_or_throw(path);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);

  MatrixFile out;
  MatrixParser parser{path, out};
  std::unique_ptr<char[]> buf(new char[kBlock]);
  size_t have = 0;  // the start of a line carried over from the block before
  std::uintmax_t consumed = 0;
  bool reserved = false;
  for (;;) {
    const size_t got = std::fread(buf.get() + have, 1, kBlock - have, f.get());
    if (got < kBlock - have && std::ferror(f.get()))
      throw ImportError("cannot read " + path.string() + ": " + std::strerror(errno));
    const size_t filled = have + got;
    const bool at_end = got == 0;
    // Parse whole lines only; the rest waits for the next block.
    size_t whole = filled;
    if (!at_end) {
      size_t nl = filled;  // the last '\n', filled when there is none
      for (size_t i = filled; i > 0; --i)
        if (buf[i - 1] == '\n') {
          nl = i - 1;
          break;
        }
      if (nl == filled) {
        if (filled == kBlock) fail(path, parser.line, "expected \"row column value\"");
        have = filled;
        continue;
      }
      whole = nl + 1;
    }
    parser.parse(buf.get(), buf.get() + whole);
    // ccx ends every line: a last line without its end is a file cut off,
    // whose last value may have lost digits ("3.48e-06" read as "3.48").
    if (at_end && whole > 0 && buf[whole - 1] != '\n')
      fail(path, parser.line - 1, "the line has no line end: the file is cut off");
    consumed += whole;
    if (!reserved && ec == std::error_code() && consumed > 0 && consumed < size) {
      // Room for all entries, estimated from the bytes per entry so far
      // (consumed > 0 guards the division).
      const double per_byte =
          static_cast<double>(out.entries.size()) / static_cast<double>(consumed);
      out.entries.reserve(static_cast<size_t>(per_byte * static_cast<double>(size) * 1.02) + 16);
      reserved = true;
    }
    if (at_end) break;
    have = filled - whole;
    std::memmove(buf.get(), buf.get() + whole, have);
  }
  if (out.entries.empty()) throw ImportError(path.string() + " holds no matrix entries");
  return out;
}

std::vector<DofId> read_dof_file(const fs::path& path) {
  const File f = open_or_throw(path);
  std::string text;
  char chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;)
    text.append(chunk, got);
  if (std::ferror(f.get()))
    throw ImportError("cannot read " + path.string() + ": " + std::strerror(errno));

  if (!text.empty() && text.back() != '\n') {
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    fail(path, lines, "the line has no line end: the file is cut off");
  }
  std::vector<DofId> out;
  // A node.direction may repeat: for a shell model CalculiX labels the rows
  // of the expanded nodes with the shell node they belong to. The importer
  // refuses a repeat only where it matters, on a master's rows.
  const char* p = text.data();
  const char* const end = p + text.size();
  for (long line = 1; p < end; ++line) {
    const char* q = skip_blanks(p, end);
    if (const char* e = line_end(q, end)) {  // a blank line
      p = e + 1;
      continue;
    }
    const char* const expected = "expected \"node.direction\" (direction 1, 2 or 3)";
    DofId d;
    auto r = std::from_chars(q, end, d.node);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '.') fail(path, line, expected);
    r = std::from_chars(r.ptr + 1, end, d.dir);
    if (r.ec != std::errc()) fail(path, line, expected);
    const char* e = line_end(r.ptr, end);
    if (e == nullptr || d.dir < 1 || d.dir > 3) fail(path, line, expected);
    if (d.node < 1) fail(path, line, "node " + std::to_string(d.node) + " is below 1");
    out.push_back(d);
    p = e + 1;
  }
  if (out.empty()) throw ImportError(path.string() + " lists no degrees of freedom");
  return out;
}

}  // namespace kavir::ccx
