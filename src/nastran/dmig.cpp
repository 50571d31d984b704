#include "nastran/dmig.h"

#include <algorithm>
#include <limits>

#include "nastran/import_error.h"
#include "nastran/numbers.h"

namespace kavir::nastran {
namespace {

// "BEGIN SUPER 10" or "the main bulk data", for messages.
std::string section(int super) {
  return super > 0 ? "BEGIN SUPER " + std::to_string(super) : std::string("the main bulk data");
}

struct DmigReader {
  std::vector<DmigMatrix>& matrices;
  const FileList* files = nullptr;
  const Card* card = nullptr;
  std::string name;  // of the card at hand, upper case

  [[noreturn]] void fail(size_t field, const std::string& what) const {
    fail_at((*files)[static_cast<size_t>(card->file)], card->line_of(field),
            "DMIG " + name + ": " + what);
  }

  std::string quoted(size_t field) const {
    std::string q(1, '"');
    q.append(card->field(field));
    q += '"';
    return q;
  }

  int integer(size_t field, const char* what) const {
    int v = 0;
    if (!parse_int(card->field(field), v))
      fail(field, std::string(what) + " " + quoted(field) + " is not an integer");
    return v;
  }

  int grid(size_t field, const char* what) const {
    const int g = integer(field, what);
    if (g < 1) fail(field, std::string(what) + " " + std::to_string(g) + " is below 1");
    return g;
  }

  uint8_t component(size_t field, int grid, const char* what) const {
    const std::string_view f = card->field(field);
    int c = 0;
    if (!f.empty() && !parse_int(f, c))
      fail(field, std::string(what) + " component " + quoted(field) + " is not an integer");
    if (c == 0)
      fail(field, std::string(what) + " " + std::to_string(grid) + " has component " +
                      (f.empty() ? "blank" : "0") +
                      ": a scalar or extra point, which has no place in the model; only grids "
                      "with components 1 to 6 can be read");
    if (c < 1 || c > 6)
      fail(field, std::string(what) + " " + std::to_string(grid) + " has component " +
                      std::to_string(c) + ": components run from 1 to 6");
    return static_cast<uint8_t>(c);
  }

  void header(DmigMatrix& m) {
    if (m.have_header)
      fail(0, "a second header card (the first at " +
                  at_line((*files)[static_cast<size_t>(m.file)], m.line) + ")");
    m.have_header = true;
    m.super = card->super;
    m.file = card->file;
    m.line = card->first_line();
    m.ifo = integer(3, "IFO");
    if (m.ifo != 6 && m.ifo != 1)
      fail(3, "form IFO " + std::to_string(m.ifo) +
                  ": a stiffness or mass matrix must be symmetric (IFO 6) or square (IFO 1)");
    const int tin = integer(4, "TIN");
    if (tin == 3 || tin == 4) fail(4, "TIN " + std::to_string(tin) + ": a complex matrix");
    if (tin != 1 && tin != 2)
      fail(4, "TIN " + std::to_string(tin) + " is not a real matrix type (1 or 2)");
  }

  void column(DmigMatrix& m) {
    const int col_grid = grid(2, "column grid");
    const uint8_t col_comp = component(3, col_grid, "column grid");
    if (!card->field(4).empty())
      fail(4, "field 5 of a column card must be blank, not " + quoted(4));
    // The entries stand in groups of four fields from field 6 on: row grid,
    // component, value, and a blank field (the imaginary part of complex
    // matrices).
    const size_t n = card->size();
    for (size_t g = 5; g < n; g += 4) {
      const std::string_view gf = card->field(g), cf = card->field(g + 1), vf = card->field(g + 2),
                             bf = card->field(g + 3);
      if (gf.empty()) {
        if (!cf.empty() || !vf.empty() || !bf.empty())
          fail(g, "an entry without its row grid (column " + std::to_string(col_grid) + "-" +
                      std::to_string(col_comp) + ")");
        continue;
      }
      DmigEntry e;
      e.col_grid = col_grid;
      e.col_comp = col_comp;
      e.row_grid = grid(g, "row grid");
      if (vf.empty())
        fail(g, "the entry for row grid " + std::to_string(e.row_grid) + " of column " +
                    std::to_string(col_grid) + "-" + std::to_string(col_comp) +
                    " is cut short: " + (cf.empty() ? "no component and no value" : "no value"));
      e.row_comp = component(g + 1, e.row_grid, "row grid");
      int last = 0, digits = 0;
      switch (parse_real(vf, e.value, &last, &digits)) {
        case RealParse::kOk:
          break;
        case RealParse::kNotFinite:
          fail(g + 2, "value " + quoted(g + 2) + " (row " + std::to_string(e.row_grid) + "-" +
                          std::to_string(e.row_comp) + ", column " + std::to_string(col_grid) +
                          "-" + std::to_string(col_comp) + ") is not a finite number");
        case RealParse::kMalformed:
          fail(g + 2, "value " + quoted(g + 2) + " is not a real number");
      }
      if (!bf.empty())
        fail(g + 3, "a second value " + quoted(g + 3) + " (an imaginary part) in a real matrix");
      // A writer that rounds fills its field; a value of fewer than four
      // digits ("5.", "-2.+4") is taken as exact, its last digit as far down
      // as the field can say.
      if (digits < 4) last = kExactDigit;
      e.last_digit = static_cast<int16_t>(std::clamp(last, kExactDigit, 30000));
      e.line = card->line_of(g);
      e.file = static_cast<uint16_t>(card->file);
      m.entries.push_back(e);
    }
  }

  void operator()(const Card& c, const FileList& f) {
    if (c.name != "DMIG") return;
    card = &c;
    files = &f;
    if (f.size() > std::numeric_limits<uint16_t>::max())
      fail(0, "more files included than can be told apart");
    const std::string_view n = c.field(1);
    name.assign(n);
    for (char& ch : name)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (DmigMatrix& m : matrices) {
      if (m.name != name) continue;
      if (c.field(2) == "0") {
        header(m);
      } else {
        // One matrix of a name per file: a superelement's column cards
        // never complete another section's matrix.
        if (m.have_header && c.super != m.super)
          fail(0, "column cards in " + section(c.super) + ", its header card in " +
                      section(m.super) + " (at " +
                      at_line((*files)[static_cast<size_t>(m.file)], m.line) +
                      "); only one matrix of a name is read");
        column(m);
      }
    }
  }
};

}  // namespace

DmigSet read_dmig(Disk& disk, const std::string& punch, const std::vector<std::string>& names) {
  DmigSet set;
  for (const std::string& n : names) {
    DmigMatrix m;
    for (const char ch : n) m.name.push_back(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    set.matrices.push_back(std::move(m));
  }
  DmigReader reader{set.matrices, nullptr, nullptr, {}};
  set.files = read_cards(disk, punch, std::ref(reader), &set.output_lines);
  for (const DmigMatrix& m : set.matrices) {
    if (!m.have_header && m.entries.empty())
      throw ImportError(punch + ": no DMIG matrix " + m.name + " in the file");
    if (!m.have_header)
      fail_at(set.files[m.entries.front().file], m.entries.front().line,
              "DMIG " + m.name + ": column cards without the header card (field 3 \"0\")");
  }
  return set;
}

std::vector<DmigHeader> dmig_headers(Disk& disk, const std::string& punch) {
  std::vector<DmigHeader> out;
  read_cards(disk, punch, [&out](const Card& c, const FileList&) {
    if (c.name != "DMIG" || c.field(2) != "0") return;
    DmigHeader h;
    for (const char ch : c.field(1)) h.name.push_back(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    h.super = c.super;
    out.push_back(std::move(h));
  });
  return out;
}

}  // namespace kavir::nastran
