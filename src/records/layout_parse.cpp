// The layout strings parsed into flat item lists: repeat counts and groups
// expanded, the reversion point of the last top-level group kept.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "layout.h"

namespace kavir {
namespace {

// Recursive-descent parser over the layout text. Blanks outside quoted text
// are ignored; letters are accepted in either case.
struct Parser {
  std::string_view t;
  size_t p = 0;
  std::string err;
  // Groups nest by recursion; a bound on the depth keeps a layout of
  // thousands of '(' from overflowing the stack. The program's own layouts
  // nest one deep.
  static constexpr int kMaxDepth = 16;
  int depth = 0;

  void skip_blanks() {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  }
  bool at_end() {
    skip_blanks();
    return p >= t.size();
  }
  char peek() {
    skip_blanks();
    return p < t.size() ? t[p] : '\0';
  }
  bool fail(const std::string& why) {
    if (err.empty()) err = why + " at position " + std::to_string(p + 1);
    return false;
  }
  // Reads an unsigned number; returns -1 when there are no digits.
  long long number() {
    skip_blanks();
    if (p >= t.size() || !std::isdigit(static_cast<unsigned char>(t[p]))) return -1;
    long long v = 0;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
      v = v * 10 + (t[p] - '0');
      if (v > 1000000) return -2;  // no field or repeat is that large
      ++p;
    }
    return v;
  }

  bool push(std::vector<LayoutItem>& out, const LayoutItem& it, long long count) {
    for (long long k = 0; k < count; ++k) {
      if (out.size() >= kMaxLayoutItems) return fail("layout too long");
      out.push_back(it);
    }
    return true;
  }

  // list := item { [','] item } up to the closing parenthesis.
  // top_level tracks the start of the last top-level group for reversion.
  bool list(std::vector<LayoutItem>& out, bool top_level, size_t* reversion) {
    bool first = true;
    while (true) {
      char c = peek();
      if (c == ')') return true;
      if (c == '\0') return fail("missing ')'");
      if (!first) {
        if (c == ',') {
          ++p;
          c = peek();
        } else if (c != '/' && !(out.size() && out.back().kind == LayoutItem::Kind::Slash)) {
          return fail("',' expected");
        }
      }
      if (!item(out, top_level, reversion)) return false;
      first = false;
    }
  }

  bool item(std::vector<LayoutItem>& out, bool top_level, size_t* reversion) {
    char c = peek();
    if (c == '/') {
      ++p;
      LayoutItem it;
      it.kind = LayoutItem::Kind::Slash;
      out.push_back(it);
      return true;
    }
    if (c == '\'' || c == '"') {
      char q = c;
      ++p;
      LayoutItem it;
      it.kind = LayoutItem::Kind::Literal;
      while (true) {
        if (p >= t.size()) return fail("unterminated quoted text");
        if (t[p] == q) {
          if (p + 1 < t.size() && t[p + 1] == q) {  // doubled quote stands for one
            it.literal.push_back(q);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        it.literal.push_back(t[p++]);
      }
      out.push_back(it);
      return true;
    }
    long long n = number();
    if (n == -2) return fail("number too large");
    if (n == 0) return fail("zero repeat or width");
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
    if (c == '(') {
      ++p;
      size_t start = out.size();
      std::vector<LayoutItem> group;
      if (depth >= kMaxDepth) return fail("groups nested too deeply");
      ++depth;
      const bool listed = list(group, false, nullptr);
      --depth;
      if (!listed) return false;
      ++p;  // ')'
      long long count = n < 0 ? 1 : n;
      if (group.empty()) return fail("empty group");
      if (top_level && reversion) *reversion = start;
      for (long long k = 0; k < count; ++k) {
        for (const auto& g : group)
          if (!push(out, g, 1)) return false;
      }
      return true;
    }
    if (c == 'X') {
      ++p;
      LayoutItem it;
      it.kind = LayoutItem::Kind::Skip;
      it.width = n < 0 ? 1 : static_cast<int>(n);
      out.push_back(it);
      return true;
    }
    if (c != 'I' && c != 'F' && c != 'E' && c != 'A') return fail("unknown item");
    ++p;
    long long count = n < 0 ? 1 : n;
    LayoutItem it;
    long long w = number();
    if (w == -2) return fail("number too large");
    if (c == 'A') {
      it.kind = LayoutItem::Kind::Text;
      if (w == 0) return fail("zero width");
      it.width = w < 0 ? -1 : static_cast<int>(w);
      return push(out, it, count);
    }
    if (w <= 0) return fail("width expected");
    it.width = static_cast<int>(w);
    if (c == 'I') {
      it.kind = LayoutItem::Kind::Int;
      return push(out, it, count);
    }
    it.kind = c == 'F' ? LayoutItem::Kind::Fixed : LayoutItem::Kind::Exp;
    if (peek() != '.') return fail("'.d' expected");
    ++p;
    long long d = number();
    if (d < 0) return fail("decimals expected");
    if (d > 60) return fail("too many decimals");
    it.decimals = static_cast<int>(d);
    return push(out, it, count);
  }
};

}  // namespace

bool parse_layout(std::string_view text, Layout& out, std::string* error) {
  Parser ps;
  ps.t = text;
  out = Layout{};
  out.source = std::string(text);
  bool ok = true;
  if (ps.peek() != '(') {
    ok = ps.fail("'(' expected");
  } else {
    ++ps.p;
    ok = ps.list(out.items, true, &out.reversion);
    if (ok) {
      ++ps.p;
      if (!ps.at_end()) ok = ps.fail("text after ')'");
    }
    // The columns of all items together, each line's and the lines' of one
    // pass through the layout.
    size_t columns = 0;
    for (const LayoutItem& it : out.items) {
      columns += it.kind == LayoutItem::Kind::Literal ? it.literal.size()
                 : it.width > 0                       ? static_cast<size_t>(it.width)
                                                      : 0;
    }
    if (ok && columns > kMaxLayoutColumns) ok = ps.fail("layout wider than 100000 columns");
  }
  if (!ok) {
    if (error) *error = ps.err;
    out.items.clear();
    out.reversion = 0;
    return false;
  }
  return true;
}

Layout must_parse(std::string_view text) {
  Layout l;
  std::string err;
  if (!parse_layout(text, l, &err)) {
    std::fprintf(stderr, "kavir: internal layout \"%.*s\" is malformed: %s\n",
                 static_cast<int>(text.size()), text.data(), err.c_str());
    std::abort();
  }
  return l;
}

}  // namespace kavir
